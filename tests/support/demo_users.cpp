/*
 * Loads the demo users from the seed JSON file once and finds a user by role.
 */
#include "support/demo_users.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/reference_server.hpp"

namespace ordavin::testing {

namespace {

std::vector<DemoUser> read_demo_users() {
  std::ifstream in(demo_seed_file());
  const nlohmann::json seed = nlohmann::json::parse(in);
  std::vector<DemoUser> users;
  for (const nlohmann::json& user : seed.at("users")) {
    // nlohmann's at throws when a user lacks any of these four keys, so a malformed seed fails on
    // the first call.
    users.push_back({user.at("email"), user.at("password"), user.at("full_name"), user.at("role")});
  }
  return users;
}

}  // namespace

const std::vector<DemoUser>& demo_users() {
  // As a function-local static, the file is read on the first call only, and every later call
  // shares this vector.
  static const std::vector<DemoUser> users = read_demo_users();
  return users;
}

const DemoUser& demo_user(const std::string& role) {
  for (const DemoUser& user : demo_users()) {
    // The first user in seed order with that role wins.
    if (user.role == role) return user;
  }
  throw std::runtime_error("no demo user with the role " + role);
}

}  // namespace ordavin::testing
