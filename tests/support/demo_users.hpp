#pragma once

#include <string>
#include <vector>

namespace ordavin::testing {

// A user of the demo seed, one per role.
struct DemoUser {
  std::string email;
  std::string password;
  std::string full_name;
  std::string role;
};

// The demo seed's users in the seed's order, read from the file once.
const std::vector<DemoUser>& demo_users();
// The demo user with that role; throws when the seed has none.
const DemoUser& demo_user(const std::string& role);

}  // namespace ordavin::testing
