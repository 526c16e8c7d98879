#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "codec/codec_report.h"

namespace pavek {

// What the codec takes from its caller; every field may be left empty.
struct CodecHooks {
  // Handles pending user-interface events without waiting; called at every block of input
  // or output, so it must be cheap.
  std::function<void()> pump;
  // The caller's stop request: once it reads non-zero after a pump, the work ends early and
  // the call answers CodecResult::Stopped.
  const std::uint16_t* abortFlag = nullptr;
  // Receives the progress dots and the ratio report; without one they go nowhere.
  CodecReport* report = nullptr;
  // Sees the file's own bytes once, in order: compressing, each block of the source as it is
  // encoded (exactly what the stream holds, even when the file changes between the two
  // passes); expanding, each block of output as it is made.
  std::function<void(std::span<const std::uint8_t>)> bytes = {};
};

// Fills up to capacity bytes at into with the next bytes of a stream and answers how many;
// 0 is the end of the stream.
using ByteSource = std::function<std::size_t(std::uint8_t* into, std::size_t capacity)>;

}  // namespace pavek
