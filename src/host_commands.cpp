#include "host_commands.hpp"

#include "app_commands.hpp"
#include "transport.hpp"

namespace ordavin {

void register_host_commands(CommandTable& table, HostServices services) {
  register_transport_commands(table, services.api_state);
  register_app_commands(table, services.platform);
}

}  // namespace ordavin
