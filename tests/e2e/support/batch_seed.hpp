#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/support/webdriver_client.hpp"
#include "support/demo_users.hpp"

namespace ordavin::e2e {

// The fields of a new batch for `accounting/batches`: `tons` of galvanic sludge of hazard class 4
// from the galvanic section, coded `code`.
Json batch_record(const std::string& code, double tons);

// Registers `count` batches awaiting classification, coded `{prefix}-0001` and on, through the
// program's own bridge to the accounting server, signed in as `registrar`; when `classifier` is
// given, that user then classifies every one of them, so that each carries a history. Runs
// inside the page in one script, eight requests at a time, from the login screen, and leaves
// the host without a token. Returns the new batches' ids in the order of their codes; throws
// with the server's answer when a call fails.
std::vector<long> seed_batches(const Session& session, const testing::DemoUser& registrar,
                               const std::string& prefix, int count,
                               const testing::DemoUser* classifier = nullptr);

// Writes `file`, a seed for the reference server: the demo seed with `count` batches of
// `batch_record`'s fields coded `{prefix}-0001` and on, of 0.5 to 2.75 t in steps of 0.25 t
// (batch n weighs 0.5 + 0.25 * (n % 10) t), which the server registers as `registrar` when it
// loads the file. Thousands of batches are there as soon as the server listens, where the bridge
// takes minutes to register them.
void write_seed_with_batches(const std::filesystem::path& file, const testing::DemoUser& registrar,
                             const std::string& prefix, int count);

}  // namespace ordavin::e2e
