// One packed list of names walked in a loop, so the table costs a name per function and nothing more.
#include "frontend/gtk/gtk_api.h"

#include <cstring>

#include "platform/shared_library.h"

namespace kvr {
namespace {

constexpr char kLibraryName[] = "libgtk-3.so.0";

#define KVR_GTK_NAME(name) #name "\0"
constexpr char kNames[] = KVR_GTK_FUNCTIONS(KVR_GTK_NAME);
#undef KVR_GTK_NAME

}  // namespace

GtkApi gtk;

bool LoadGtkApi() {
  void* library = OpenSharedLibrary(kLibraryName);
  if (library == nullptr) return false;
  char* slot = reinterpret_cast<char*>(&gtk);
  for (const char* name = kNames; *name != '\0'; name += std::strlen(name) + 1, slot += sizeof(void*)) {
    void* function = LibrarySymbol(library, name);
    if (function == nullptr) return false;
    std::memcpy(slot, &function, sizeof function);
  }
  static_assert(sizeof(GtkApi) % sizeof(void*) == 0);
  return true;
}

}  // namespace kvr
