/*
 * Finds the server binary and demo seed through build-time macros and runs the server as a child
 * process on loopback. start launches it with its data folder and optional seed, then polls its
 * standard output file for the listening line to learn the real port. stop and kill_hard end the
 * child and drop it, so start can launch it again.
 */
#include "support/reference_server.hpp"

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace ordavin::testing {

namespace fs = std::filesystem;

fs::path reference_server_binary() {
  return ORDAVIN_SERVER_BINARY;
}

fs::path demo_seed_file() {
  return ORDAVIN_DEMO_SEED;
}

ReferenceServer::ReferenceServer(fs::path data, std::optional<fs::path> seed, int port)
    : m_data(std::move(data)), m_seed(std::move(seed)), m_port(port) {}

std::string ReferenceServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(m_port) + "/api/v1";
}

void ReferenceServer::start() {
  // A second start while running does nothing.
  if (m_process) return;
  // The output files sit beside the data folder, so its parent must exist.
  fs::create_directories(m_data.parent_path());
  std::vector<std::string> args{reference_server_binary().string(), "--listen",
                                "127.0.0.1:" + std::to_string(m_port), "--data", m_data.string()};
  if (m_seed) {
    args.emplace_back("--seed");
    args.push_back(m_seed->string());
  }
  const OutputFiles output{.out = fs::path(m_data.string() + ".out"),
                           .err = fs::path(m_data.string() + ".log")};
  m_process = std::make_unique<ChildProcess>(args, output);
  // The server prints its address once it listens. The first start seeds the database (password
  // hashing, the catalog's waste types), well under a minute even under the sanitizers.
  const std::regex listening(R"(Listening on http://127\.0\.0\.1:(\d+)/api/v1)");
  // 600 tries 100 ms apart allow about a minute.
  for (int attempt = 0; attempt < 600; ++attempt) {
    std::smatch match;
    const std::string text = read_file(output.out);
    if (std::regex_search(text, match, listening)) {
      // With port 0 the server reports the port it took; storing it makes later starts reuse that
      // port.
      m_port = std::stoi(match[1]);
      return;
    }
    // The child ended before printing the line, so its error log is put in the exception.
    if (m_process->poll()) {
      m_process.reset();
      throw std::runtime_error("the server ended during start: " + read_file(output.err));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Resetting stops the child through its destructor before the exception leaves.
  m_process.reset();
  throw std::runtime_error("the server did not start: " + read_file(output.err));
}

int ReferenceServer::stop() {
  if (!m_process) return -1;
  const int code = m_process->stop();
  m_process.reset();
  return code;
}

void ReferenceServer::kill_hard() {
  if (!m_process) return;
  m_process->kill_hard();
  m_process.reset();
}

}  // namespace ordavin::testing
