/*
 * Loads a library with its symbols bound at once; lookups in an unopened one give null.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace pavek {

SharedLibrary::SharedLibrary(const char* soname)
    : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

void* SharedLibrary::symbol(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace pavek
