// Run-time loading through the dynamic linker. Libraries are never closed: toolkits register types and
// threads that do not survive being unloaded.
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace kvr {

void* OpenSharedLibrary(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* LibrarySymbol(void* library, const char* name) { return library != nullptr ? dlsym(library, name) : nullptr; }

}  // namespace kvr
