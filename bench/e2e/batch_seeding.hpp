#pragma once

// Fills the reference server with generated batches through the program's bridge, for the
// benchmarks that need a long register.
#include <stdexcept>
#include <string>

#include "e2e/support/webdriver_client.hpp"
#include "support/demo_users.hpp"

namespace ordavin::e2e {

// Creates batches P{from}..P{to} on the server through the program's bridge, signed in as the
// operator for the while, eight requests at a time.
inline constexpr const char* create_batches = R"(
  const [from, to, login, password, done] = arguments;
  const names = ['Шлам гальванический', 'Масла моторные отработанные', 'Лампы ртутные',
                 'Лом чёрных металлов', 'Песок загрязнённый нефтью', 'Обтирочный материал'];
  const departments = ['Механический цех', 'Гальванический участок', 'Котельная',
                       'Транспортный участок', 'Склад ГСМ'];
  const call = (method, path, body) => window.webkit.messageHandlers.ordavin.postMessage(
    { command: 'api_request',
      args: { method, path, body: body ? JSON.stringify(body) : null, idempotencyKey: null } });
  const host = (command, args) =>
    window.webkit.messageHandlers.ordavin.postMessage({ command, args });
  (async () => {
    const signedIn = await call('POST', 'auth/login', { email: login, password });
    await host('set_api_token', { token: JSON.parse(signedIn.body).access_token });
    let next = from;
    const worker = async () => {
      while (next <= to) {
        const i = next++;
        const answer = await call('POST', 'accounting/batches', {
          code: 'P' + i, name: names[i % names.length], fkko_code: '3 63 110 01 39 4',
          hazard_class: 1 + (i % 5), volume: 1 + (i % 7), volume_unit: 't',
          volume_tons: 1 + (i % 7), storage_deadline_hours: 48,
          source_department: departments[i % departments.length] });
        if (!answer.ok) throw new Error(answer.body);
      }
    };
    await Promise.all(Array.from({ length: 8 }, worker));
    await host('set_api_token', { token: null });
  })().then(() => done('ok'), (failure) => done(String(failure)));
)";

// Creates batches P{from}..P{to} as the operator; throws when the server refuses one.
inline void seed_batches(const Session& session, int from, int to) {
  const testing::DemoUser& operator_user = testing::demo_user("operator");
  const auto result = session.execute_async(
      create_batches, Json::array({from, to, operator_user.email, operator_user.password}));
  if (!result) throw std::runtime_error("creating batches: " + result.error());
  if (*result != "ok") throw std::runtime_error("creating batches: " + result->dump());
}

}  // namespace ordavin::e2e
