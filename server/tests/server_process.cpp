/*
 * Ties the test helpers to the real server binary. Fixture paths are resolved under the build-time
 * ORDAVIN_SERVER_FIXTURES directory. ServerProcess starts the reference server in its constructor.
 * run_server_binary runs the binary with extra arguments until it exits.
 */
#include "server_process.hpp"

namespace ordavin::server::testing {

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(ORDAVIN_SERVER_FIXTURES) / name;
}

ServerProcess::ServerProcess(const std::filesystem::path& data_dir,
                             const std::optional<std::filesystem::path>& seed)
    : ReferenceServer(data_dir, seed) {
  start();
}

ProcessResult run_server_binary(const std::vector<std::string>& args) {
  std::vector<std::string> argv{ordavin::testing::reference_server_binary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return ordavin::testing::run_to_end(argv);
}

}  // namespace ordavin::server::testing
