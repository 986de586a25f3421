/*
 * Parses the argument list into ServerOptions. Each option takes its value either as
 * "--flag=value" or as the next argument. `--listen` is split into host and port, with IPv6
 * brackets removed. Any other option is an error, and `--data` is required unless help was asked
 * for.
 */
#include "command_line.hpp"

#include <charconv>

namespace ordavin::server {

namespace {

std::expected<void, std::string> read_listen(const std::string& value, ServerOptions& options) {
  // The last colon splits host and port, so an IPv6 host keeps its own colons. For example,
  // "[::1]:8080" gives host "[::1]" and port 8080. A colon at position 0 means an empty host and
  // is refused.
  const auto colon = value.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    return std::unexpected("--listen expects HOST:PORT, got \"" + value + "\"");
  }
  const std::string port_text = value.substr(colon + 1);
  int port = -1;
  const auto [end, error] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // The port must use up all of its text, so "80x" and an empty port are refused, as is anything
  // above 65535.
  if (port_text.empty() || error != std::errc() || end != port_text.data() + port_text.size() ||
      port < 0 || port > 65535) {
    return std::unexpected("--listen: \"" + port_text + "\" is not a port number (0-65535)");
  }
  std::string host = value.substr(0, colon);
  // [::1]:8080 names an IPv6 address in brackets.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  options.host = host;
  options.port = port;
  return {};
}

}  // namespace

std::string usage_text() {
  return "Usage: ordavin-server --data DIR [--listen HOST:PORT] [--seed FILE]\n"
         "\n"
         "The Ordavin reference accounting server. The API lives under /api/v1.\n"
         "\n"
         "  --listen HOST:PORT  address to listen on (default 127.0.0.1:8080; port 0 picks a\n"
         "                      free port, which is printed on start)\n"
         "  --data DIR          data folder: the SQLite database and the uploaded files;\n"
         "                      created when missing\n"
         "  --seed FILE         JSON seed with users, departments, organizations, waste\n"
         "                      types and batches; loading it again changes nothing\n"
         "  --help              show this text\n";
}

std::expected<ServerOptions, std::string> parse_command_line(const std::vector<std::string>& args) {
  ServerOptions options;
  bool have_data = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> value;
    // Only options starting with "--" are split at their first '='; the value may itself contain
    // further '=' signs.
    if (const auto equals = flag.find('='); flag.starts_with("--") && equals != std::string::npos) {
      value = flag.substr(equals + 1);
      flag = flag.substr(0, equals);
    }
    // Help does not stop parsing, so a later unknown option is still an error.
    if (flag == "--help" || flag == "-h") {
      options.help = true;
      continue;
    }
    if (flag != "--listen" && flag != "--data" && flag != "--seed") {
      return std::unexpected("unknown option \"" + args[i] + "\"");
    }
    if (!value) {
      // The next argument is taken as the value even when it starts with "--": "--data --seed"
      // sets the data folder to "--seed".
      if (i + 1 >= args.size()) return std::unexpected(flag + " needs a value");
      value = args[++i];
    }
    // An empty value, as in "--data=", is refused.
    if (value->empty()) return std::unexpected(flag + " needs a value");
    if (flag == "--listen") {
      if (auto done = read_listen(*value, options); !done) return std::unexpected(done.error());
    } else if (flag == "--data") {
      options.data_dir = *value;
      have_data = true;
    } else {
      // A repeated option overwrites its earlier value, so the last one wins.
      options.seed_file = *value;
    }
  }
  // "--help" alone succeeds without a data folder.
  if (!options.help && !have_data) return std::unexpected("--data DIR is required");
  return options;
}

}  // namespace ordavin::server
