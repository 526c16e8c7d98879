/*
 * Relays events, stop requests and report text between codec and caller.
 */
#include "codec/caller_poll.h"

namespace pavek {

void PollCaller(const CodecHooks& hooks) {
  if (hooks.pump) hooks.pump();
  // Tested after the pump, which may have just set it.
  if (hooks.abortFlag != nullptr && *hooks.abortFlag != 0) throw CodecStopped{};
}

void ReportToCaller(const CodecHooks& hooks, std::string_view text) {
  if (hooks.report != nullptr && !text.empty()) hooks.report->write(text);
}

}  // namespace pavek
