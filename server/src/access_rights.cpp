/*
 * Converts between role names and Role values and decides which Right each role holds. Admin holds
 * every right and every role may read. Registering batches, classifying and recording operations
 * each belong to one other role, while reports go to chief and ecologist.
 */
#include "access_rights.hpp"

namespace ordavin::server {

// Exact, case-sensitive match; any other text gives nullopt.
std::optional<Role> role_from_text(std::string_view text) {
  if (text == "operator") return Role::operator_;
  if (text == "chief") return Role::chief;
  if (text == "ecologist") return Role::ecologist;
  if (text == "admin") return Role::admin;
  return std::nullopt;
}

std::string_view role_text(Role role) {
  switch (role) {
    case Role::operator_:
      return "operator";
    case Role::chief:
      return "chief";
    case Role::ecologist:
      return "ecologist";
    case Role::admin:
      return "admin";
  }
  return "";
}

// The admin check comes before the switch, so admin passes every right.
bool role_has_right(Role role, Right right) {
  if (role == Role::admin) return true;
  switch (right) {
    case Right::read:
      return true;
    case Right::register_batches:
      return role == Role::operator_;
    case Right::classify:
      return role == Role::ecologist;
    case Right::record_operations:
      return role == Role::chief;
    case Right::reports:
      return role == Role::chief || role == Role::ecologist;
  }
  return false;
}

}  // namespace ordavin::server
