/*
 * Builds test data of waste batches in two ways. seed_batches runs one asynchronous script inside
 * the page, which reaches the server through the program's message bridge. write_seed_with_batches
 * writes a seed file that the reference server loads at start. Both paths number the codes the
 * same way, `{prefix}-0001` and on. seed_batches must raise the session's script time-out before
 * it runs the script, and batch_record supplies the fields of each batch in the file.
 */
#include "e2e/support/batch_seed.hpp"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "support/reference_server.hpp"
#include "support/temp_dir.hpp"

namespace ordavin::e2e {

namespace {

// Arguments arrive in the order of the array seed_batches builds, and `done` is the callback that
// an asynchronous WebDriver script receives last. Requests finish out of order, so each id is
// stored at ids[n - 1] to keep the order of the codes. Any thrown error is caught and reported
// through `done` as `{error}`, so the C++ side gets an answer rather than a script time-out.
constexpr const char* seed_script = R"(
  const [registrar, classifier, prefix, count, done] = arguments;
  const call = (command, args) =>
    window.webkit.messageHandlers.ordavin.postMessage({ command, args });
  const api = async (method, path, body) => {
    const answer = await call('api_request', {
      method, path, body: body ? JSON.stringify(body) : null, idempotencyKey: null });
    if (!answer.ok) throw new Error(`${method} ${path}: ${answer.status} ${answer.body}`);
    return answer.body ? JSON.parse(answer.body) : {};
  };
  const signIn = async (user) => {
    const answer = await api('POST', 'auth/login', { email: user.email, password: user.password });
    await call('set_api_token', { token: answer.access_token });
  };
  // Runs `work` on every item, eight at a time.
  const eachInGroups = async (items, work) => {
    let next = 0;
    const worker = async () => {
      while (next < items.length) await work(items[next++]);
    };
    await Promise.all(Array.from({ length: 8 }, worker));
  };
  (async () => {
    await signIn(registrar);
    const numbers = Array.from({ length: count }, (_, i) => i + 1);
    const ids = new Array(count);
    await eachInGroups(numbers, async (n) => {
      const batch = await api('POST', 'accounting/batches', {
        code: `${prefix}-${String(n).padStart(4, '0')}`,
        name: `Осадок очистных сооружений, партия ${n}`,
        fkko_code: '7 22 200 01 39 4',
        hazard_class: 4,
        volume: 1.5,
        volume_unit: 't',
        volume_tons: 1.5,
        storage_deadline_hours: 72,
        source_department: 'Очистные сооружения',
      });
      ids[n - 1] = batch.id;
    });
    if (classifier) {
      await signIn(classifier);
      await eachInGroups(ids, (id) => api('PATCH', `accounting/batches/${id}/classify`,
        { hazard_class: 4, classification_note: 'Класс подтверждён паспортом отхода' }));
    }
    await call('set_api_token', { token: null });
    done({ ids });
  })().catch((error) => done({ error: String(error && error.message) }));
)";

// The two fields signIn reads from each user passed to the script.
Json user_json(const testing::DemoUser& user) {
  return {{"email", user.email}, {"password", user.password}};
}

}  // namespace

// The volume is given twice, as `volume` in unit `t` and as `volume_tons`, both equal to `tons`.
Json batch_record(const std::string& code, double tons) {
  return {{"code", code},
          {"name", "Шлам гальванический"},
          {"fkko_code", "3 63 110 01 39 4"},
          {"hazard_class", 4},
          {"volume", tons},
          {"volume_unit", "t"},
          {"volume_tons", tons},
          {"storage_deadline_hours", 48},
          {"source_department", "Гальванический участок"}};
}

std::vector<long> seed_batches(const Session& session, const testing::DemoUser& registrar,
                               const std::string& prefix, int count,
                               const testing::DemoUser* classifier) {
  // A thousand decisions take longer than the driver's default 30 s script limit.
  if (const auto set = session.call("POST", "/timeouts", {{"script", 600000}}); !set) {
    // Without the longer limit, a large `count` ends the script before `done` is called.
    throw std::runtime_error("setting the script time-out failed: " + set.error());
  }
  // The array must match the destructuring at the top of the script. A null classifier makes the
  // script skip the classification pass.
  const auto answer = session.execute_async(
      seed_script,
      Json::array({user_json(registrar), classifier ? user_json(*classifier) : Json(nullptr),
                   prefix, count}));
  // A driver-level failure, such as the script limit running out.
  if (!answer) throw std::runtime_error("seeding failed: " + answer.error());
  // A failure inside the script, carried in the `error` field by its catch.
  if (answer->contains("error")) {
    throw std::runtime_error("seeding failed: " + answer->at("error").get<std::string>());
  }
  // The ids are in code order because the script fills ids[n - 1].
  return answer->at("ids").get<std::vector<long>>();
}

void write_seed_with_batches(const std::filesystem::path& file, const testing::DemoUser& registrar,
                             const std::string& prefix, int count) {
  // The demo seed is read as JSON, and everything in it except the batches is kept.
  const std::filesystem::path demo = testing::demo_seed_file();
  Json seed = Json::parse(testing::read_file(demo));
  // The catalog paths are relative to the demo seed's folder; the new file lives elsewhere.
  for (Json& catalog : seed["waste_type_catalogs"]) {
    // Example: a catalog "catalogs/a.json" next to a demo seed in "x/seed" becomes
    // "x/seed/catalogs/a.json", so the copy still finds the file from wherever it is written.
    catalog = (demo.parent_path() / catalog.get<std::string>()).lexically_normal().string();
  }
  // Any batches of the demo seed are dropped, so the file holds exactly `count` batches.
  Json& batches = seed["batches"] = Json::array();
  for (int n = 1; n <= count; ++n) {
    char code[32];
    // "%04d" pads the number, so prefix "B" and n = 7 give "B-0007". Numbers above 9999 take five
    // digits, and snprintf cuts off a code longer than 31 characters.
    std::snprintf(code, sizeof code, "%s-%04d", prefix.c_str(), n);
    // Weights repeat every ten batches: n = 3 gives 1.25 t, n = 9 gives 2.75 t, and n = 10 gives
    // 0.5 t.
    Json batch = batch_record(code, 0.5 + (0.25 * (n % 10)));
    batch["registered_by"] = registrar.email;
    batches.push_back(std::move(batch));
  }
  std::ofstream out(file);
  out << seed.dump();
  // If the file could not be opened, the stream is already failed, so this check catches that case
  // as well as a failed write.
  if (!out.flush()) {
    throw std::runtime_error("cannot write the seed " + file.string());
  }
}

}  // namespace ordavin::e2e
