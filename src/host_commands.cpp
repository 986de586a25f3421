/*
 * Fills the command table from every command module, handing each only the shared service it uses:
 * the API state to transport and transfer, the platform to the rest.
 */
#include "host_commands.hpp"

#include "app_commands.hpp"
#include "catalog_files.hpp"
#include "local_store.hpp"
#include "transfer.hpp"
#include "transport.hpp"

namespace ordavin {

void register_host_commands(CommandTable& table, HostServices services) {
  register_transport_commands(table, services.api_state);
  register_app_commands(table, services.platform);
  register_transfer_commands(table, services.api_state);
  register_local_store_commands(table, services.platform);
  register_catalog_commands(table, services.platform);
}

}  // namespace ordavin
