#pragma once

namespace pavek::cli {

// Some entries or items failed; each was named on standard error.
inline constexpr int kFailedStatus = 1;
// No readable set, or the code was refused (a usage error answers 2 as well).
inline constexpr int kRefusedStatus = 2;

}  // namespace pavek::cli
