#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ordavin::server {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::filesystem::path data_dir;
  std::optional<std::filesystem::path> seed_file;
  bool help = false;
};

// Reads --listen HOST:PORT, --data DIR, --seed FILE and --help (also in the --flag=value form).
std::expected<ServerOptions, std::string> parse_command_line(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace ordavin::server
