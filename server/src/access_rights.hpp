#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ordavin::server {

enum class Role : std::uint8_t { operator_, chief, ecologist, admin };

// What a call needs besides a valid session.
enum class Right : std::uint8_t {
  read,               // lists, balances, histories, the dashboard, batch documents
  register_batches,   // POST accounting/batches
  classify,           // PATCH classify and reject
  record_operations,  // POST accounting/operations
  reports,            // file and fetch stored reports
};

std::optional<Role> role_from_text(std::string_view text);
std::string_view role_text(Role role);

// The rights table: every signed-in role reads; operator registers, ecologist classifies,
// chief records operations; chief, ecologist and admin handle reports; admin may do all.
bool role_has_right(Role role, Right right);

}  // namespace ordavin::server
