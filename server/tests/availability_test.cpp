/*
 * Checks that the server keeps answering under connection pressure, each test starting its own
 * server in a temporary data folder. Raw connections are opened in bulk to hold idle sockets,
 * trickle a request head or body, or fill the connection cap, while an ordinary Api client checks
 * that core/health still answers 200.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>
#include <vector>

#include "api_client.hpp"
#include "http_server.hpp"

namespace ordavin::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Lets the test process hold more connections than the server's cap.
void raise_open_file_limit() {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  // Raises the soft limit up to the hard limit.
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
}

class Availability : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the data folder exists before the server starts and
  // the port is known before the client is made.
  Availability() : m_server(m_dir.path() / "data"), m_api(m_server.port()) {}

  std::vector<std::unique_ptr<RawConnection>> open(std::size_t count,
                                                   const std::string& first_bytes = "") {
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (std::size_t i = 0; i < count; ++i) {
      auto connection = std::make_unique<RawConnection>(m_server.port());
      EXPECT_TRUE(connection->connected());
      if (!first_bytes.empty()) {
        EXPECT_TRUE(connection->send(first_bytes));
      }
      connections.push_back(std::move(connection));
    }
    return connections;
  }

  TempDir m_dir;
  ServerProcess m_server;
  Api m_api;
};

TEST_F(Availability, SlowSendersAreCutOffWhileAFreshClientIsServed) {
  auto idle = open(200);
  // The header value is never ended, so the request head never completes.
  auto slow_heads = open(20, "GET /api/v1/core/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
  // The announced 4000-byte body starts with a single byte.
  auto slow_bodies = open(20,
                          "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/json\r\nContent-Length: 4000\r\n\r\n{");
  // Each slow sender adds one byte every two seconds until the server hangs up.
  const auto started = Clock::now();
  bool fresh_served = false;
  std::size_t heads_open = slow_heads.size();
  std::size_t bodies_open = slow_bodies.size();
  // Runs until every slow sender has been cut off, or for at most 60 seconds.
  while ((heads_open > 0 || bodies_open > 0) && Clock::now() - started < 60s) {
    if (!fresh_served) {
      const Reply health = m_api.get("core/health");
      ASSERT_EQ(health.status, 200) << "a fresh client is served while the others hold on";
      fresh_served = true;
    }
    std::this_thread::sleep_for(2s);
    heads_open = 0;
    bodies_open = 0;
    for (auto* group : {&slow_heads, &slow_bodies}) {
      for (auto& connection : *group) {
        // A connection the server closed is not counted and gets no more bytes.
        if (connection->closed_by_server()) continue;
        connection->send(group == &slow_heads ? "v" : " ");
        (group == &slow_heads ? heads_open : bodies_open) += 1;
      }
    }
  }
  EXPECT_EQ(heads_open, 0U) << "a request head trickled in is cut off at its deadline";
  EXPECT_EQ(bodies_open, 0U) << "a body below the minimum rate is cut off";
  EXPECT_FALSE(idle.front()->closed_by_server()) << "idle connections below the cap stay open";
  EXPECT_EQ(m_api.get("core/health").status, 200);
}

TEST_F(Availability, ANewConnectionPastTheCapClosesTheIdlestOne) {
  raise_open_file_limit();
  const std::size_t cap = HttpLimits{}.max_connections;
  // Opens exactly as many connections as the server's default cap, so the fresh client below is
  // one past it.
  auto idle = open(cap);
  // A request that was answered makes its connection busier than one that never sent anything.
  ASSERT_TRUE(idle.back()->send("GET /api/v1/core/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_EQ(m_api.get("core/health").status, 200) << "the fresh client past the cap is served";
  EXPECT_TRUE(idle.front()->closed_by_server(5s)) << "the connection idle for longest is closed";
  EXPECT_FALSE(idle.back()->closed_by_server()) << "a recently used connection stays open";
  EXPECT_EQ(m_api.get("core/health").status, 200);
}

}  // namespace
}  // namespace ordavin::server::testing
