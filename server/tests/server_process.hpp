#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/reference_server.hpp"
#include "support/temp_dir.hpp"

namespace ordavin::server::testing {

using ordavin::testing::ProcessResult;
using ordavin::testing::TempDir;

std::filesystem::path fixture(const std::string& name);

// The real ordavin-server binary, started on a free port of 127.0.0.1 with the test seed
// unless told otherwise. The destructor stops it with SIGTERM and waits for it.
class ServerProcess : public ordavin::testing::ReferenceServer {
 public:
  explicit ServerProcess(const std::filesystem::path& data_dir,
                         const std::optional<std::filesystem::path>& seed = fixture("seed.json"));
};

// Runs the server binary with the arguments and waits for it to end (for start-up failures).
ProcessResult run_server_binary(const std::vector<std::string>& args);

}  // namespace ordavin::server::testing
