// Shared libraries opened at run time, for optional parts (such as the graphical interface) that the
// program must start without. A library opened here stays loaded until the process ends.
#pragma once

namespace kvr {

// The library of that file name (searched the system's way), or null when it does not load.
void* OpenSharedLibrary(const char* name);
// The address of a function or variable of the library or of the libraries it depends on; null when
// it has none of that name.
void* LibrarySymbol(void* library, const char* name);

}  // namespace kvr
