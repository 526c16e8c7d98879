#pragma once

#include <optional>

namespace pavek {

// The keyboard's lock states, where the platform can tell them (X11 through XKB). Elsewhere,
// for example under the offscreen platform or Wayland, nothing is known.
class KeyboardLocks {
 public:
  struct State {
    bool caps = false;
    bool num = false;
    bool scroll = false;
  };
  static std::optional<State> query();
};

}  // namespace pavek
