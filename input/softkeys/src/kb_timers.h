// The keyboard's clock seam: its key-repeat, long-press, candidate-refresh and close-grace timers
// are armed through kb::addTimeout, g_timeout_add unless a test puts a clock of its own in its
// place.
#pragma once

#include <glib.h>

namespace kb {

using TimeoutAdder = guint (*)(guint intervalMs, GSourceFunc function, gpointer data);
extern TimeoutAdder addTimeout;

}  // namespace kb
