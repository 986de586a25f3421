#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <semaphore>
#include <string>

#include "access_rights.hpp"
#include "api_answer.hpp"
#include "file_store.hpp"
#include "sqlite_db.hpp"

namespace ordavin::server {

struct SessionUser {
  std::int64_t id;
  std::string email;
  std::string full_name;
  Role role;
};

// What every handler shares: storage and limits.
struct ServerContext {
  ConnectionPool& pool;
  FileStore& files;
  // Argon2id takes 64 MiB per check; a few at a time keep a burst of logins from exhausting
  // memory.
  std::counting_semaphore<4> password_checks{4};
};

// One request on its way through the pipeline: the signed-in user, a database connection for
// the whole request, and the Idempotency-Key of a write.
class Call {
 public:
  Call(const httplib::Request& request, Connection& db, ServerContext& context,
       std::optional<SessionUser> user, std::string idempotency_key)
      : request(request),
        db(db),
        context(context),
        user(std::move(user)),
        m_idempotency_key(std::move(idempotency_key)) {}

  const httplib::Request& request;
  Connection& db;
  ServerContext& context;
  const std::optional<SessionUser> user;

  struct Written {
    Outcome outcome;
    bool replayed;  // the answer is the remembered one of an earlier request with the same key
  };

  // Runs `work` in one write transaction. Under an Idempotency-Key, an answer remembered for
  // the same user and key is returned instead of running `work`, and a new success is
  // remembered in the same transaction as its effect.
  Written write(const std::function<Outcome()>& work);

  // Runs `work` in one read transaction, so that it sees one consistent state.
  Outcome read(const std::function<Outcome()>& work);

  // The numeric id captured by the route pattern at `index`, or nothing when it overflows.
  std::optional<std::int64_t> path_id(std::size_t index) const;

 private:
  std::string m_idempotency_key;
};

using Handler = std::function<Outcome(Call&)>;

// Registers routes under /api/v1 and runs each request through authentication, the role
// check, idempotent replay, the handler and error mapping.
class Router {
 public:
  Router(httplib::Server& http, ServerContext& context) : m_http(http), m_context(context) {}

  // `right` empty: the call is open to everyone.
  void get(const std::string& pattern, std::optional<Right> right, Handler handler);
  void post(const std::string& pattern, std::optional<Right> right, Handler handler);
  void patch(const std::string& pattern, std::optional<Right> right, Handler handler);

 private:
  httplib::Server::Handler wrap(std::optional<Right> right, Handler handler);
  Outcome dispatch(const httplib::Request& request, const std::optional<Right>& right,
                   const Handler& handler);

  httplib::Server& m_http;
  ServerContext& m_context;
};

// Writes an outcome as the HTTP response: JSON body, file download or `{"detail": ...}`.
void send_outcome(const Outcome& outcome, httplib::Response& response);

// The JSON text of a value; invalid UTF-8 is replaced rather than failing the answer.
std::string json_text(const json& value);

}  // namespace ordavin::server
