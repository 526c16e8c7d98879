#pragma once

namespace pavek {

// Handles pending user-interface events without waiting. A no-op until the window layer
// installs its hook; the hook must be cheap, since the codec calls this very often.
void pump_messages();

using PumpHook = void (*)();
void set_pump_messages_hook(PumpHook hook);

}  // namespace pavek
