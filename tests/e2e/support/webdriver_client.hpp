#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace ordavin::e2e {

using Json = nlohmann::json;

// WebKitWebDriver on a free port, started in the constructor and stopped in the destructor.
class WebDriver {
 public:
  WebDriver();

  // One W3C WebDriver call; the value of the answer, or its error message.
  [[nodiscard]] std::expected<Json, std::string> call(const std::string& method,
                                                      const std::string& path,
                                                      const Json& body = nullptr) const;

 private:
  int m_port;
  testing::ChildProcess m_process;
};

// A WebDriver session driving the program: created with the program as its browser, deleted
// (which ends the program) in the destructor.
class Session {
 public:
  Session(const WebDriver& driver, const std::filesystem::path& binary,
          const std::vector<std::string>& args);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Session(Session&&) = delete;
  Session& operator=(Session&&) = delete;
  ~Session();

  [[nodiscard]] std::expected<Json, std::string> call(const std::string& method,
                                                      const std::string& path,
                                                      const Json& body = nullptr) const;
  // Runs a script's body; `arguments` are the script's arguments.
  [[nodiscard]] std::expected<Json, std::string> execute(
      const std::string& script, const Json& arguments = Json::array()) const;
  // Runs an asynchronous script whose last argument is the callback that ends it.
  [[nodiscard]] std::expected<Json, std::string> execute_async(
      const std::string& script, const Json& arguments = Json::array()) const;

 private:
  const WebDriver& m_driver;
  std::string m_id;
};

// The value of a WebDriver answer; throws with `what` and the driver's message when it failed.
Json must(std::expected<Json, std::string> answer, const std::string& what);

}  // namespace ordavin::e2e
