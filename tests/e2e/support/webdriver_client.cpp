/*
 * A small W3C WebDriver client over libcurl. WebDriver starts WebKitWebDriver on a free local port
 * and polls /status until it reports ready; call sends one JSON request and unwraps the answer's
 * "value". Session creates a session whose browser binary is the program, prefixes its id to every
 * path and deletes it on destruction. Failures come back as an unexpected string rather than an
 * exception, except in the constructors, and must turns such a value into an exception.
 */
#include "e2e/support/webdriver_client.hpp"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

namespace ordavin::e2e {
namespace {

// These deleters let unique_ptr release the curl handle and header list on every path out of http,
// including the early error return.
struct CurlDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

// libcurl's write callback: each chunk is appended to the string given through CURLOPT_WRITEDATA,
// and returning the full byte count tells libcurl the chunk was taken; any other count aborts the
// transfer.
size_t append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// An HTTP exchange with the driver: the status and the body, or libcurl's error.
std::expected<std::pair<long, std::string>, std::string> http(const std::string& method,
                                                              const std::string& url,
                                                              const std::string& body) {
  // A fresh easy handle per request, so nothing carries over between calls.
  const std::unique_ptr<CURL, CurlDeleter> easy(curl_easy_init());
  std::string answer;
  const std::unique_ptr<curl_slist, SlistDeleter> headers(
      curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &append);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &answer);
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  // GET and DELETE go without a body; other methods send `body`, which libcurl reads from that
  // buffer during perform, so it must stay alive until then.
  if (method != "GET" && method != "DELETE") {
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.c_str());
  }
  const CURLcode code = curl_easy_perform(easy.get());
  // Only transport errors are unexpected here; an HTTP error status still comes back as a pair for
  // call to judge.
  if (code != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(code)));
  long status = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  return std::pair{status, std::move(answer)};
}

}  // namespace

WebDriver::WebDriver()
    : m_port(testing::free_port()),
      m_process({"WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(m_port)}) {
  // Wait until the driver answers; it binds its port shortly after starting.
  for (int attempt = 0; attempt < 200; ++attempt) {
    // A failed call or a missing "ready" counts as not ready; 200 tries 50 ms apart give about 10
    // s before throwing.
    if (auto status = call("GET", "/status"); status && status->value("ready", false)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("WebKitWebDriver did not become ready");
}

std::expected<Json, std::string> WebDriver::call(const std::string& method, const std::string& path,
                                                 const Json& body) const {
  const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + path;
  // A null body is sent as "{}", so a POST without arguments still carries a JSON object.
  auto answer = http(method, url, body.is_null() ? "{}" : body.dump());
  if (!answer) return std::unexpected(answer.error());
  // Parsing without exceptions turns a non-JSON reply into a discarded value instead of a throw.
  const Json parsed = Json::parse(answer->second, nullptr, false);
  if (parsed.is_discarded()) return std::unexpected("not JSON: " + answer->second);
  Json value = parsed.value("value", Json());
  // On a non-200 status the error is the driver's "message" when "value" is an object, else the
  // raw reply; for example a 404 whose value is {"error":"no such element","message":"m"} yields
  // "m".
  if (answer->first != 200) {
    return std::unexpected(value.is_object() ? value.value("message", answer->second)
                                             : answer->second);
  }
  return value;
}

Session::Session(const WebDriver& driver, const std::filesystem::path& binary,
                 const std::vector<std::string>& args)
    : m_driver(driver) {
  // These capabilities make the driver launch the given binary with `args` as its browser, which
  // is how each session runs the program.
  const Json capabilities = {
      {"capabilities",
       {{"alwaysMatch",
         {{"webkitgtk:browserOptions", {{"binary", binary.string()}, {"args", args}}}}}}}};
  auto created = driver.call("POST", "/session", capabilities);
  if (!created) throw std::runtime_error("new session failed: " + created.error());
  m_id = created->at("sessionId").get<std::string>();
}

Session::~Session() {
  // A destructor must not throw: a reply that cannot be read is only reported.
  try {
    (void)m_driver.call("DELETE", "/session/" + m_id);
  } catch (const std::exception& error) {
    std::cerr << "ending the WebDriver session failed: " << error.what() << '\n';
  }
}

std::expected<Json, std::string> Session::call(const std::string& method, const std::string& path,
                                               const Json& body) const {
  // Paths are relative to the session: "/execute/sync" goes out as "/session/<id>/execute/sync".
  return m_driver.call(method, "/session/" + m_id + path, body);
}

std::expected<Json, std::string> Session::execute(const std::string& script,
                                                  const Json& arguments) const {
  return call("POST", "/execute/sync", {{"script", script}, {"args", arguments}});
}

std::expected<Json, std::string> Session::execute_async(const std::string& script,
                                                        const Json& arguments) const {
  return call("POST", "/execute/async", {{"script", script}, {"args", arguments}});
}

// Taking the answer by value lets the Json be moved out rather than copied.
Json must(std::expected<Json, std::string> answer, const std::string& what) {
  if (!answer) throw std::runtime_error(what + ": " + answer.error());
  return *std::move(answer);
}

}  // namespace ordavin::e2e
