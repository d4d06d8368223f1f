// Every run opens the engine on the executable and closes it before returning, so no archive handle
// outlives a run. The current directory is restored after a run-after start whatever happened.
#include "frontend/extraction_runs.h"

#include <cstring>

#include "frontend/argument_split.h"
#include "frontend/date_text.h"
#include "frontend/engine_callbacks.h"
#include "frontend/native_path.h"
#include "frontend/text_format.h"
#include "platform/fs_paths.h"
#include "platform/program_start.h"
#include "util/path.h"

namespace kvr {
namespace {

// Opens the archive with the callbacks installed around the open; the error code, closed on failure.
ErrorCode OpenOwnArchive(FrontEnd& fe) {
  InstallCallbacks(fe);
  fe.engine.OpenArchive(fe.state.ownPath);
  if (ErrorCode error = fe.engine.GetErrorCode()) {
    fe.engine.CloseArchive();
    return error;
  }
  fe.state.directoryPasswordKnown = true;
  InstallCallbacks(fe);
  return ERR_NONE;
}

// A pattern list holding `pattern`; null with the archive closed and `error` set on failure.
std::unique_ptr<FileSpecList> OnePatternList(FrontEnd& fe, const char* pattern, ErrorCode& error) {
  std::unique_ptr<FileSpecList> list = fe.engine.CreateList(kPatternList);
  if (!list) {
    fe.engine.CloseArchive();
    error = ERR_NO_MEMORY;
    return nullptr;
  }
  fe.engine.AddPattern(list.get(), pattern);
  error = fe.engine.GetErrorCode();
  if (error != ERR_NONE) {
    list.reset();
    fe.engine.CloseArchive();
    return nullptr;
  }
  return list;
}

void ShowValidSignature(FrontEnd& fe, const SignatureInfo& signature) {
  std::string date;
  std::string time;
  LocalDateTimeTexts(signature.signingTime.Get(), date, time);
  const std::string signer(signature.signer, strnlen(signature.signer, sizeof signature.signer));
  const StringTable& s = fe.state.strings;
  SignaturePrompt prompt;
  prompt.title = s[StringId::kSignatureTitle];
  prompt.text = FormatText(s[StringId::kValidSignatureText], {CopyFileName(fe.state.ownPath), date, time, signer});
  prompt.okText = s[StringId::kOkButton];
  fe.ui.ShowSignature(prompt);
}

// Starts the program at the absolute `programPath` with the parameters of the run state, from
// `workingFolder`; the current folder is restored afterwards. ERR_RUN_FAILED in state.result when
// there is no path, the folder cannot be entered or nothing could be started. The program is never
// looked up elsewhere (the current folder, $PATH).
void StartProgramIn(FrontEnd& fe, const std::string& programPath, const std::string& workingFolder) {
  const std::string saved = CurrentFolder();
  const bool started = !programPath.empty() && SetCurrentFolder(workingFolder.c_str()) &&
                       OpenDetached(programPath, SplitArguments(fe.state.runParameters));
  if (!started) fe.state.result = ERR_RUN_FAILED;
  if (!saved.empty()) SetCurrentFolder(saved.c_str());
}

}  // namespace

ErrorCode SignatureCheck(FrontEnd& fe) {
  if (fe.state.signatureChecked) return ERR_NONE;
  if (ErrorCode error = OpenOwnArchive(fe)) return error;
  ErrorCode error = ERR_NONE;
  std::unique_ptr<FileSpecList> patterns = OnePatternList(fe, "/", error);
  if (!patterns) return error;
  std::unique_ptr<FileSpecList> entries = fe.engine.CreateList(kEntryList);
  if (!entries) {
    patterns.reset();
    fe.engine.CloseArchive();
    return ERR_NO_MEMORY;
  }
  ArchiveInfo info;
  fe.engine.GetArchiveInfo(patterns.get(), nullptr, nullptr, entries.get(), &info);
  fe.state.result = fe.engine.GetErrorCode();
  patterns.reset();
  entries.reset();
  fe.engine.CloseArchive();
  if (!info.signature.valid) return ERR_NONE;
  ShowValidSignature(fe, info.signature);
  fe.state.signatureChecked = true;
  return ERR_NONE;
}

ErrorCode ExtractRun(FrontEnd& fe, const std::string& folder) {
  ExtractOptions options;
  options.keepPaths = 1;
  options.ignoreBrokenSignature = 1;
  std::string target = folder;
  RemoveSeparator(target);
  // A relative folder means one below the current folder; anchored, the folder tree is created from
  // its first component on.
  if (!target.empty() && target[0] != kNativePaths.separator) {
    const std::string current = CurrentFolder();
    if (!current.empty()) target = current + kNativePaths.separator + target;
  }
  if (target.size() >= sizeof options.targetFolder) return ERR_BAD_PARAMETER;
  std::memcpy(options.targetFolder, target.data(), target.size());

  if (ErrorCode error = OpenOwnArchive(fe)) return error;
  ErrorCode error = ERR_NONE;
  std::unique_ptr<FileSpecList> patterns = OnePatternList(fe, "*.*", error);
  if (!patterns) return error;
  fe.engine.SetOptions(kExtractOptionsKind, &options);
  fe.engine.ExtractEntries(patterns.get(), nullptr, nullptr);
  const ErrorCode outcome = fe.engine.GetErrorCode();
  patterns.reset();
  fe.engine.CloseArchive();
  return outcome;
}

void RunAfterDialog(FrontEnd& fe, const std::string& folder) {
  const std::string programPath = ProgramPathBelow(folder, fe.state.settings.runProgram, CurrentFolder());
  std::string workingFolder = CopyFolderPart(programPath);
  RemoveSeparator(workingFolder);
  StartProgramIn(fe, programPath, workingFolder);
}

void RunAfterSilent(FrontEnd& fe) {
  std::string folder = fe.state.settings.defaultFolder;
  RemoveSeparator(folder);
  const std::string programPath = ProgramPathBelow(folder, fe.state.settings.runProgram, CurrentFolder());
  StartProgramIn(fe, programPath, folder);
}

}  // namespace kvr
