#pragma once

#include <cstdio>
#include <exception>

namespace ordavin::bench {

// Runs a benchmark's body as its main: an exception that escapes it is printed with the
// program's name and ends the run with status 1, so a failed benchmark says why instead of
// terminating.
inline int guarded_main(int argc, char** argv, int (*body)(int, char**)) noexcept {
  try {
    return body(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
}

}  // namespace ordavin::bench
