// Starting the program named to run after extraction, with the meaning of a desktop "open": programs
// are started, documents are handed to the desktop's opener. The started process lives on its own: it
// is detached from our session and never waited for.
#pragma once

#include <string>
#include <vector>

namespace kvr {

// Opens `target`: a path with a "/" as it stands, a bare name from the current folder or else from
// $PATH. A regular file with an execute bit, or one that starts like a program (ELF or "#!"; it gets
// its execute bits first), is started with `arguments`; anything else goes to xdg-open alone. No shell
// is involved. False when nothing could be started (missing file, exec failure, no xdg-open).
bool OpenDetached(const std::string& target, const std::vector<std::string>& arguments);

// The same, and with `waitForPrograms` a program runs in our session with our standard streams (the
// terminal's interrupt keys reach it, not us) and is waited for: its exit status (0..255, 128 plus the
// signal for one ended by a signal). Documents are always handed on detached: 0. -1 when nothing could
// be started.
int OpenOrRun(const std::string& target, const std::vector<std::string>& arguments, bool waitForPrograms);

// Adds execute permission wherever read permission is set (0644 becomes 0755): 0, or the errno value.
int AddExecuteBits(const char* path);

}  // namespace kvr
