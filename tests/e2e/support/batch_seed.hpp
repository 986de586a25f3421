#pragma once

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

}  // namespace ordavin::e2e
