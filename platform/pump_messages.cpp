/*
 * Forwards calls to one installable hook; a null hook does nothing.
 */
#include "pump_messages.h"

namespace pavek {

namespace {
PumpHook g_hook = nullptr;
}

void pump_messages() {
  if (g_hook != nullptr) g_hook();
}

void set_pump_messages_hook(PumpHook hook) {
  g_hook = hook;
}

}  // namespace pavek
