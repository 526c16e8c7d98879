#pragma once

#include <string_view>

#include "codec/codec_hooks.h"

namespace pavek {

// Thrown inside the codec when the caller's stop request is seen; CompressFile and ExpandFile
// answer it as CodecResult::Stopped and nothing else sees it.
struct CodecStopped {};

// Lets the caller handle its pending events, then ends the work if it asked to stop.
void PollCaller(const CodecHooks& hooks);

// Hands text to the caller's report, if there is one.
void ReportToCaller(const CodecHooks& hooks, std::string_view text);

}  // namespace pavek
