// Load generator for the accounting server: seeds batches, then drives one endpoint at a time
// from several client threads for a fixed time and prints requests per second and latency
// percentiles.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Defaults for the optional arguments; bench_main overrides batches, seconds and clients from argv
// positions 4 to 6.
struct Settings {
  int port = 0;
  int batches = 5000;
  int seconds = 10;
  int clients = 8;
  std::string email;
  std::string password;
};

// Figures for one drive run; the percentiles are in milliseconds and errors counts the requests
// that failed their check.
struct Figures {
  double requests_per_second;
  double p50_ms;
  double p99_ms;
  long errors;
};

httplib::Headers bearer(const std::string& token) {
  return {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
}

// Any failure ends the whole process with status 1; otherwise the answer's access_token field is
// taken as the bearer token.
std::string login(const Settings& settings) {
  httplib::Client client("127.0.0.1", settings.port);
  const json body = {{"email", settings.email}, {"password", settings.password}};
  auto result = client.Post("/api/v1/auth/login", body.dump(), "application/json");
  if (!result || result->status != 200) {
    std::fprintf(stderr, "login failed\n");
    std::exit(1);
  }
  return json::parse(result->body)["access_token"];
}

// Only the code changes with n (B0, B1, ...), so each seeded batch differs from the others in that
// field alone.
json batch_body(int n) {
  return {{"code", "B" + std::to_string(n)},
          {"name", "Отходы упаковки из бумаги и картона незагрязнённые"},
          {"fkko_code", "4 05 122 02 60 5"},
          {"hazard_class", 5},
          {"volume", 1000},
          {"volume_unit", "t"},
          {"volume_tons", 1000},
          {"storage_deadline_hours", 48},
          {"source_department", "Механический цех"}};
}

// Sends `make_request` from every client thread until the time is up; each client keeps its
// connection open, as a busy desktop does between reads.
template <class MakeRequest>
Figures drive(const Settings& settings, MakeRequest make_request) {
  // Each client thread appends only to its own vector, so no lock is needed while the threads run.
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(settings.clients));
  std::atomic<long> errors = 0;
  // One deadline set before any thread starts, shared by all clients.
  const auto end = Clock::now() + std::chrono::seconds(settings.seconds);
  {
    // The jthreads join when this block ends, so the latencies are read only after every client
    // has stopped.
    std::vector<std::jthread> threads;
    threads.reserve(static_cast<std::size_t>(settings.clients));
    for (int c = 0; c < settings.clients; ++c) {
      threads.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", settings.port);
        client.set_keep_alive(true);
        long n = 0;
        // A request begun before the deadline is still timed and counted even when it ends after
        // it.
        while (Clock::now() < end) {
          const auto started = Clock::now();
          const bool ok = make_request(client, c, n++);
          latencies[static_cast<std::size_t>(c)].push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - started).count());
          // A failed request keeps its latency in the list, so the percentiles and the rate
          // include errors.
          if (!ok) ++errors;
        }
      });
    }
  }
  std::vector<double> all;
  for (const auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
  std::ranges::sort(all);
  // The index is truncated: with 1000 samples, p99 picks index 989 (0.99 × 999 = 989.01).
  auto percentile = [&](double p) {
    return all.empty() ? 0.0
                       : all[static_cast<std::size_t>(p * static_cast<double>(all.size() - 1))];
  };
  // The rate is every timed request, failures included, divided by the planned seconds rather than
  // the measured time.
  return {static_cast<double>(all.size()) / settings.seconds, percentile(0.5), percentile(0.99),
          errors.load()};
}

void print(const char* name, const Figures& figures, const Figures& baseline) {
  std::printf(
      "%-34s %9.0f req/s  p50 %7.2f ms  p99 %7.2f ms  errors %ld  (%.3f x health req/s, p99 %.1f x "
      "health p99)\n",
      name, figures.requests_per_second, figures.p50_ms, figures.p99_ms, figures.errors,
      figures.requests_per_second / baseline.requests_per_second, figures.p99_ms / baseline.p99_ms);
}

// The load run itself; main turns an exception that escapes it into a message.
int bench_main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: ordavin-server-loadgen PORT EMAIL PASSWORD [BATCHES] [SECONDS] [CLIENTS]\n"
                 "  EMAIL must be a user who may register batches and record operations\n");
    return 2;
  }
  Settings settings;
  settings.port = std::atoi(argv[1]);
  settings.email = argv[2];
  settings.password = argv[3];
  if (argc > 4) settings.batches = std::atoi(argv[4]);
  if (argc > 5) settings.seconds = std::atoi(argv[5]);
  if (argc > 6) settings.clients = std::atoi(argv[6]);
  // One login; every seeding and driving thread reuses this token.
  const std::string token = login(settings);

  // Seeding goes through the API too, from the same number of clients.
  std::atomic<int> next = 0;
  const auto seed_started = Clock::now();
  {
    std::vector<std::jthread> threads;
    threads.reserve(static_cast<std::size_t>(settings.clients));
    for (int c = 0; c < settings.clients; ++c) {
      threads.emplace_back([&] {
        httplib::Client client("127.0.0.1", settings.port);
        client.set_keep_alive(true);
        // next++ hands each batch number to exactly one thread, so the threads together post 0 to
        // batches − 1 once each.
        for (int n = next++; n < settings.batches; n = next++) {
          auto result = client.Post("/api/v1/accounting/batches", bearer(token),
                                    batch_body(n).dump(), "application/json");
          // Seeding expects 201 Created; any other answer ends the process.
          if (!result || result->status != 201) {
            std::fprintf(stderr, "seeding batch %d failed\n", n);
            std::exit(1);
          }
        }
      });
    }
  }
  const double seed_seconds = std::chrono::duration<double>(Clock::now() - seed_started).count();
  std::printf("seeded %d batches through POST accounting/batches in %.1f s (%.0f req/s)\n",
              settings.batches, seed_seconds, settings.batches / seed_seconds);

  httplib::Client probe("127.0.0.1", settings.port);
  auto organizations = probe.Get("/api/v1/core/organizations", bearer(token));
  // The operations run records against the id of the first organization in the list.
  const std::int64_t organization = json::parse(organizations->body)[0]["id"];
  // With decompression off, the gzip answer's body keeps its compressed bytes, which is the
  // on-the-wire size printed below.
  probe.set_decompress(false);
  auto with_encoding = [&](const char* encoding) {
    auto headers = bearer(token);
    headers.emplace("Accept-Encoding", encoding);
    return headers;
  };
  auto batches = probe.Get("/api/v1/accounting/batches", with_encoding("identity"));
  auto packed = probe.Get("/api/v1/accounting/batches", with_encoding("gzip"));
  std::vector<std::int64_t> ids;
  // These ids, taken from the identity listing, are the batches the operations run posts against.
  for (const auto& batch : json::parse(batches->body)) ids.push_back(batch["id"]);
  std::printf(
      "GET accounting/batches answers %zu batches: JSON %zu bytes, on the wire with gzip %zu "
      "bytes (%.1f%% of the JSON)\n",
      ids.size(), batches->body.size(), packed->body.size(),
      100.0 * static_cast<double>(packed->body.size()) / static_cast<double>(batches->body.size()));

  const auto headers = bearer(token);
  const Figures health = drive(settings, [&](httplib::Client& client, int, long) {
    auto result = client.Get("/api/v1/core/health");
    return result && result->status == 200;
  });
  // Each client takes the answer as it comes over the wire; decoding is the client's work.
  const auto plain_headers = with_encoding("identity");
  const auto gzip_headers = with_encoding("gzip");
  const Figures list = drive(settings, [&](httplib::Client& client, int, long) {
    // Set on every call because each client thread creates its own httplib client inside drive.
    client.set_decompress(false);
    auto result = client.Get("/api/v1/accounting/batches", plain_headers);
    return result && result->status == 200;
  });
  const Figures list_gzip = drive(settings, [&](httplib::Client& client, int, long) {
    client.set_decompress(false);
    auto result = client.Get("/api/v1/accounting/batches", gzip_headers);
    // An answer that comes back without gzip encoding counts as an error in this run.
    return result && result->status == 200 &&
           result->get_header_value("Content-Encoding") == "gzip";
  });
  const Figures operations = drive(settings, [&](httplib::Client& client, int c, long n) {
    // The index spreads clients across batches: with 5000 ids, client 1's first request (n = 0)
    // uses index 7919 % 5000 = 2919.
    const json body = {{"batch_id", ids[static_cast<std::size_t>((c * 7919L) + n) % ids.size()]},
                       {"operation_type", "processing"},
                       {"quantity_tons", 0.001},
                       {"organization_id", organization},
                       {"notes", ""}};
    auto result =
        client.Post("/api/v1/accounting/operations", headers, body.dump(), "application/json");
    return result && result->status == 201;
  });
  std::printf("%d clients, %d s per run\n", settings.clients, settings.seconds);
  print("GET core/health (baseline)", health, health);
  print("GET accounting/batches", list, health);
  print("GET accounting/batches (gzip)", list_gzip, health);
  print("POST accounting/operations", operations, health);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // An exception that escapes the run prints with the program's name and gives status 1.
  try {
    return bench_main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ordavin-server-loadgen: %s\n", error.what());
    return 1;
  }
}
