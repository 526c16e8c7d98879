#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec_error.h"
#include "codec/codec_hooks.h"

namespace pavek::test {

using Bytes = std::vector<std::uint8_t>;

// Bytes from a hexadecimal text such as "61 63 01 00".
inline Bytes Hex(const std::string& text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Repeat(std::uint8_t byte, std::size_t n) {
  return Bytes(n, byte);
}

inline Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// The text the codec hands to its report.
class RecordingReport : public CodecReport {
 public:
  void write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// What a call sent to its report, and the message of the CodecError it threw (empty when it
// returned). The codec never prints to standard output itself.
struct Outcome {
  std::string output;
  std::string error;
};

inline Outcome Capture(const std::function<void(const CodecHooks&)>& call) {
  Outcome outcome;
  RecordingReport report;
  CodecHooks hooks;
  hooks.report = &report;
  testing::internal::CaptureStdout();
  try {
    call(hooks);
  } catch (const CodecError& e) {
    outcome.error = e.what();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  outcome.output = report.text();
  return outcome;
}

}  // namespace pavek::test
