#pragma once

#include <cstring>

namespace pavek {

// A system library opened only when a part of the program first needs it, rather than by
// every run at start-up, and kept open for the rest of the run: libraries with type systems
// of their own (GLib's) cannot be unloaded safely.
class SharedLibrary {
 public:
  // soname: "libudisks2.so.0"; the library is not opened when it cannot be found.
  explicit SharedLibrary(const char* soname);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }

  // Points function at the function called name, in the library or in one it needs; false
  // (and function null) when there is none.
  template <typename Function>
  bool find(Function*& function, const char* name) const {
    void* const address = symbol(name);
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return address != nullptr;
  }

 private:
  void* symbol(const char* name) const;

  void* handle_ = nullptr;
};

}  // namespace pavek
