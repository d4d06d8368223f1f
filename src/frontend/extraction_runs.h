// The two kinds of run on the archive inside the executable (the signature check and the extraction)
// and the start of the program named to run after a successful extraction, in the dialog flow's and
// the silent flow's form.
#pragma once

#include <memory>
#include <string>

#include "frontend/front_end.h"

namespace kvr {

// Opens the archive inside the executable with the callbacks installed; the error code, the archive
// closed again on failure.
ErrorCode OpenOwnArchive(FrontEnd& fe);
// A pattern list holding `pattern`; null with the archive closed and `error` set on failure.
std::unique_ptr<FileSpecList> OnePatternList(FrontEnd& fe, const char* pattern, ErrorCode& error);

// Reads the headers and shows a valid signature once per process. Returns a failure of the open or
// the pattern list; an error of the walk itself stays in state.result and the return is 0.
ErrorCode SignatureCheck(FrontEnd& fe);

// Extracts every entry into `folder` (a trailing separator is dropped). A folder longer than the
// options record holds is refused with ERR_BAD_PARAMETER instead of being cut to another folder.
ErrorCode ExtractRun(FrontEnd& fe, const std::string& folder);

// Dialog flow: starts the program's file name with the program's own folder current.
void RunAfterDialog(FrontEnd& fe, const std::string& folder);
// Silent flow: starts the program by its full path with the target folder current.
void RunAfterSilent(FrontEnd& fe);

}  // namespace kvr
