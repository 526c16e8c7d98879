/*
 * Reads the Caps, Num and Scroll Lock indicators from the X server through two functions looked up
 * in libX11 at run time. query answers nothing when there is no X11 display or a function is not
 * found; otherwise it asks for each indicator by name. A build without xcb has no lookup at all
 * and answers nothing.
 */
#include "shell/keyboard_locks.h"

#include <dlfcn.h>

#include <QGuiApplication>

namespace pavek {

#if QT_CONFIG(xcb)
namespace {

// Xlib is reached at run time: the program then builds and runs without its headers, and
// xcb always brings the library along.
using XAtom = unsigned long;
using InternAtomFn = XAtom (*)(void* display, const char* name, int onlyIfExists);
using GetNamedIndicatorFn = int (*)(void* display, XAtom name, int* index, int* state, void* map,
                                    int* real);

struct Xlib {
  InternAtomFn internAtom = nullptr;
  GetNamedIndicatorFn getNamedIndicator = nullptr;
};

const Xlib& xlib() {
  // The lookup runs once, and a failure is kept too. The library stays open because the stored
  // pointers lead into it.
  static const Xlib loaded = [] {
    Xlib lib;
    void* handle = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) return lib;
    lib.internAtom = reinterpret_cast<InternAtomFn>(dlsym(handle, "XInternAtom"));
    lib.getNamedIndicator =
        reinterpret_cast<GetNamedIndicatorFn>(dlsym(handle, "XkbGetNamedIndicator"));
    return lib;
  }();
  return loaded;
}

bool indicator(const Xlib& lib, void* display, const char* name) {
  // The 1 asks for an existing atom only: an unknown name gives 0 instead of being created on the
  // server.
  const XAtom atom = lib.internAtom(display, name, 1);
  if (atom == 0) return false;
  int index = 0;
  int state = 0;
  int real = 0;
  // Xkb writes its indicator map here. The map is not used, but the call gets room and alignment
  // enough for the structure, whose type is not declared without the headers.
  alignas(8) unsigned char map[64] = {};
  // An indicator that cannot be read counts as off; query still answers a state.
  if (lib.getNamedIndicator(display, atom, &index, &state, map, &real) == 0) return false;
  return state != 0;
}

}  // namespace
#endif

std::optional<KeyboardLocks::State> KeyboardLocks::query() {
#if QT_CONFIG(xcb)
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->display() == nullptr) return std::nullopt;
  const Xlib& lib = xlib();
  if (lib.internAtom == nullptr || lib.getNamedIndicator == nullptr) return std::nullopt;
  void* display = x11->display();
  State state;
  state.caps = indicator(lib, display, "Caps Lock");
  state.num = indicator(lib, display, "Num Lock");
  state.scroll = indicator(lib, display, "Scroll Lock");
  return state;
#else
  return std::nullopt;
#endif
}

}  // namespace pavek
