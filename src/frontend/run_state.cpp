// Run-state derivation. Payload paths are written in the Windows form; they are turned into native
// paths here, once, so every later step works on paths this system understands.
#include "frontend/run_state.h"

#include "frontend/native_path.h"
#include "frontend/placeholders.h"
#include "util/path.h"

namespace kvr {
namespace {

void ClearRunFlags(FrontEndState& state) {
  state.cancelled = false;
  state.overwriteAll = false;
  state.keepExisting = false;
  state.directoryPasswordKnown = false;
  state.signatureChecked = false;
  state.checkAtStart = false;
  state.infoAtStart = false;
  state.entryCount = 0;
  state.skippedCount = 0;
  state.runTotal = 0;
  state.runDone = 0;
  state.result = ERR_NONE;
  state.programStatus = 0;
  state.runParameters.clear();
  state.currentName.clear();
}

// Mode 0: parameters from runProgram, the placeholder resolved, a default folder supplied, and the
// overwrite preset. A placeholder that cannot be resolved keeps its text (the user sees it in the
// dialog); the remaining steps do not depend on the folder and still run.
void DeriveStandardMode(FrontEndState& state) {
  SfxSettings& settings = state.settings;
  SplitParameters(settings.runProgram, state.runParameters);
  std::string resolved;
  if (ResolvePlaceholder(settings.defaultFolder, resolved) && !settings.defaultFolder.empty())
    settings.defaultFolder = std::move(resolved);
  if (settings.defaultFolder.empty()) {
    settings.defaultFolder = CopyFolderPart(state.ownPath);
    RemoveSeparator(settings.defaultFolder);
  }
  state.overwriteAll = int32_t(settings.overwriteOption) > 0 || int32_t(settings.silent) > 0;
}

}  // namespace

void SplitParameters(std::string& text, std::string& parameters) {
  const size_t bar = text.find('|');
  if (bar == std::string::npos) return;
  parameters = text.substr(bar + 1);
  if (bar != 0) text.resize(bar);
}

void DeriveRunState(FrontEndState& state, int64_t executableSize) {
  SfxSettings& settings = state.settings;
  ClearRunFlags(state);
  state.checkAtStart = executableSize >= 0 && executableSize <= kSignatureCheckAtStartLimit;
  ToNativeSeparators(settings.defaultFolder);
  if (settings.mode == 2) {
    SplitParameters(settings.command, state.runParameters);
    state.overwriteAll = true;
  } else if (settings.mode == 0) {
    DeriveStandardMode(state);
  }
  ToNativeSeparators(settings.runProgram);
  state.infoAtStart = !settings.infoText.empty();
}

}  // namespace kvr
