#include <stdexcept>

#include "routes.hpp"

namespace ordavin::server {

Outcome stored_file_answer(Call& call, Statement row, const std::string& not_found,
                           const std::string& what) {
  std::string stored_name;
  std::string file_name;
  {
    // Reset the statement before the file is read, so the database is not held meanwhile.
    Statement found = std::move(row);
    if (!found.step()) return fail(404, not_found);
    stored_name = found.text(0);
    file_name = found.text(1);
  }
  auto bytes = call.context.files.read(stored_name);
  if (!bytes) throw std::runtime_error("stored " + what + " missing: " + bytes.error());
  return Answer{200, FileBody{std::move(*bytes), file_name}};
}

}  // namespace ordavin::server
