#pragma once

namespace ordavin::gtk {

// Sends the host's log lines to GLib's log under the domain "ordavin": debug lines appear with
// G_MESSAGES_DEBUG=ordavin, error lines always.
void route_log_to_glib();

}  // namespace ordavin::gtk
