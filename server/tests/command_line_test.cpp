/*
 * Tests parse_command_line directly, then runs the built server binary as a child process through
 * run_server_binary. The parser tests check the defaults, both the "--flag value" and
 * "--flag=value" forms, and the error text for bad input. The binary tests check the help text,
 * and the non-zero exit with a stderr message when a flag, the data folder, the seed file or the
 * listening port is unusable. TempDir gives each binary test its own folder.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "server_process.hpp"

namespace ordavin::server {
namespace {

using testing::run_server_binary;
using testing::TempDir;

TEST(ParseCommandLine, ReadsEveryFlagInBothForms) {
  // --listen and --seed use the separate-value form and --data the equals form, so one call covers
  // both.
  const auto options =
      parse_command_line({"--listen", "0.0.0.0:9090", "--data=/srv/ordavin", "--seed", "s.json"});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->host, "0.0.0.0");
  EXPECT_EQ(options->port, 9090);
  EXPECT_EQ(options->data_dir, "/srv/ordavin");
  EXPECT_EQ(options->seed_file, std::filesystem::path("s.json"));
}

TEST(ParseCommandLine, DefaultsToLoopbackPort8080) {
  const auto options = parse_command_line({"--data", "d"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->host, "127.0.0.1");
  EXPECT_EQ(options->port, 8080);
  // The seed file stays empty unless --seed is given.
  EXPECT_FALSE(options->seed_file);
}

TEST(ParseCommandLine, RefusesBadInputWithAClearText) {
  // Port 70000 is above the 16-bit range and 80x has trailing letters; both give the same port
  // message.
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {.args = {"--data", "d", "--verbose"}, .says = "unknown option \"--verbose\""},
      {.args = {"--listen", "127.0.0.1:80x", "--data", "d"}, .says = "is not a port number"},
      {.args = {"--listen", "127.0.0.1:70000", "--data", "d"}, .says = "is not a port number"},
      {.args = {"--listen", "8080", "--data", "d"}, .says = "expects HOST:PORT"},
      {.args = {"--data"}, .says = "--data needs a value"},
      {.args = {"--seed", "s.json"}, .says = "--data DIR is required"},
  };
  // Each case must fail, and its error must contain the expected text rather than equal it.
  for (const auto& c : cases) {
    const auto options = parse_command_line(c.args);
    ASSERT_FALSE(options) << ::testing::PrintToString(c.args);
    EXPECT_NE(options.error().find(c.says), std::string::npos)
        << ::testing::PrintToString(c.args) << " gave: " << options.error();
  }
}

TEST(ServerBinary, HelpExplainsTheFlags) {
  const auto result = run_server_binary({"--help"});
  EXPECT_EQ(result.exit_code, 0);
  for (const char* flag : {"--listen HOST:PORT", "--data DIR", "--seed FILE", "/api/v1"}) {
    EXPECT_NE(result.out.find(flag), std::string::npos) << flag;
  }
}

TEST(ServerBinary, BadFlagEndsWithMessageAndNonZeroExit) {
  // --port is not a flag, since the port is given through --listen.
  const auto result = run_server_binary({"--port", "80"});
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.err.find("unknown option \"--port\""), std::string::npos) << result.err;
}

TEST(ServerBinary, UnusableDataFolderEndsWithMessage) {
  TempDir dir;
  const auto file = dir.path() / "plain-file";
  // A regular file at the data path makes that path unusable as a folder.
  std::ofstream(file) << "not a folder";
  const auto result = run_server_binary({"--listen", "127.0.0.1:0", "--data", file.string()});
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.err.find("data folder"), std::string::npos) << result.err;
}

TEST(ServerBinary, BrokenSeedEndsWithMessage) {
  TempDir dir;
  const auto seed = dir.path() / "seed.json";
  // The seed parses as JSON but names a role the server does not know.
  std::ofstream(seed)
      << R"({"users": [{"email": "a@b", "password": "x", "full_name": "A", "role": "boss"}]})";
  // The data folder is a fresh subfolder, so the seed is the only fault.
  const auto result = run_server_binary({"--listen", "127.0.0.1:0", "--data",
                                         (dir.path() / "data").string(), "--seed", seed.string()});
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.err.find("unknown role: boss"), std::string::npos) << result.err;
}

TEST(ServerBinary, PortInUseEndsWithMessage) {
  // Binding loopback to port 0 lets the kernel pick a free port, and getsockname then reads which
  // one. The socket keeps listening on that port while the server tries the same address.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(sock, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string taken = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  TempDir dir;
  const auto result =
      run_server_binary({"--listen", taken, "--data", (dir.path() / "data").string()});
  ::close(sock);
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.err.find("cannot listen on " + taken), std::string::npos) << result.err;
}

}  // namespace
}  // namespace ordavin::server
