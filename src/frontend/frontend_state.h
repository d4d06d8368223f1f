// The state that every part of the self-extractor front end shares for the life of the process:
// settings, strings, run flags, passwords and the result of the last run step.
#pragma once

#include <cstdint>
#include <string>

#include "format/settings_record.h"
#include "frontend/secret_text.h"
#include "frontend/string_table.h"
#include "util/error_codes.h"

namespace kvr {

// Opaque handle of the main dialog in whichever user interface runs it.
using WindowHandle = void*;

struct FrontEndState {
  std::string ownPath;             // full path of the running executable
  SfxSettings settings;            // as read, then adjusted by the run-state derivation
  StringTable strings;             // the 74 texts of the language file
  std::string runParameters;       // parameters for the program run after extraction
  ErrorCode result = ERR_NONE;     // error code of the last run step, or ERR_RUN_FAILED
  int programStatus = 0;           // exit status of a run-after program that was waited for
  uint32_t entryCount = 0;         // entries announced by the engine, files and folders alike
  uint32_t skippedCount = 0;       // of those, entries left alone (an existing file kept)
  uint64_t runTotal = 0;           // bytes the current run (volume) will write, when announced
  uint64_t runDone = 0;            // bytes written in it so far
  bool cancelled = false;          // Cancel pressed in the main dialog
  bool overwriteAll = false;       // replace existing files without asking
  bool keepExisting = false;       // keep existing files without asking (--no-overwrite)
  std::string currentName;         // base name of the entry in progress
  bool directoryPasswordKnown = false;  // answer directory prompts with directoryPassword from now on
  bool signatureChecked = false;   // a valid signature was found and shown; not checked again
  bool checkAtStart = false;       // executable small enough to check the signature when the dialog opens
  bool infoAtStart = false;        // infoText is shown when the dialog opens
  SecretText filePassword;         // last password typed for an encrypted entry
  SecretText directoryPassword;    // password of the encrypted archive directory
  WindowHandle mainWindow = nullptr;  // the main dialog while it exists
};

}  // namespace kvr
