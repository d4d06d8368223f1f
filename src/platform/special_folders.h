// The well-known folders that a payload's target folder may start with, mapped onto the folders a
// Linux desktop uses for the same purposes (XDG variables, /opt and /usr/local when writable).
#pragma once

#include <string>

namespace kvr {

enum class SpecialFolderId { Programs, CommonFiles, AppData, LocalAppData, Documents, System, Windows, Temp };

// The folder's path: Temp with a trailing separator, the others without. False when the folder needs
// the home folder and neither $HOME nor the password database names one.
bool SpecialFolder(SpecialFolderId id, std::string& out);

}  // namespace kvr
