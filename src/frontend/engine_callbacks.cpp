// The front end's answers to the engine. The engine calls them synchronously on the one thread; the
// progress and disk answers pump the user interface so that its Cancel button is heard mid-run.
#include "frontend/engine_callbacks.h"

#include <algorithm>

#include "frontend/date_text.h"
#include "frontend/ini_reader.h"
#include "frontend/native_path.h"
#include "frontend/text_format.h"
#include "platform/file_info.h"

namespace kvr {
namespace {

PasswordPrompt MakePasswordPrompt(const FrontEnd& fe, int dialog, const std::string& name) {
  const StringTable& s = fe.state.strings;
  PasswordPrompt prompt;
  prompt.dialog = dialog;
  // Entry names come with "\" between folders, the archive's path with native separators.
  prompt.name = CopyFileName(CopyFileName(name, kWindowsPaths), kNativePaths);
  prompt.title = s[StringId::kPasswordTitle];
  // Any dialog value other than kEntryPasswordDialog gets the directory text; the converted name
  // fills the text's one placeholder and is also kept in prompt.name.
  prompt.text = FormatText(s[dialog == kEntryPasswordDialog ? StringId::kEntryPasswordText : StringId::kDirectoryPasswordText], {prompt.name});
  prompt.label = s[StringId::kPasswordLabel];
  prompt.okText = s[StringId::kOkButton];
  prompt.cancelText = s[StringId::kCancelButton];
  return prompt;
}

// Shows a password dialog; the typed text (cut to the field's length) lands in `kept` and `buffer`.
bool AskTypedPassword(FrontEnd& fe, int dialog, const std::string& name, SecretText& kept, std::string& buffer) {
  // Clearing first means a cancelled prompt leaves no earlier password behind, so the next
  // AskFilePassword finds it empty and asks again.
  kept.Clear();
  SecretText typed;
  if (!fe.ui.AskPassword(MakePasswordPrompt(fe, dialog, name), typed)) return false;
  // The same cut text goes to both, so the kept password and the one handed to the engine always
  // match.
  kept.Set(CutToChars(typed.View(), kMaxFieldChars));
  buffer.assign(kept.View());
  return true;
}

// The existing file as the replace question shows it, looked up under the target folder by the
// entry's stored name; false when there is none.
bool FindExisting(const FrontEnd& fe, const FindData& entry, FindData& found) {
  std::string path = fe.state.settings.defaultFolder;
  AddSeparator(path);
  // The existing file is looked for under settings.defaultFolder, with AddSeparator making sure
  // exactly one separator joins it to the entry's path.
  path += EntryPathBelowTarget(entry.fileName);
  FileInfo info;
  // A failing query and a path that does not exist both count as no existing file, which
  // AskOverwrite answers with a replace and no dialog.
  if (!QueryFileInfo(path.c_str(), info) || !info.exists) return false;
  found = FindDataOf(path, info);
  return true;
}

ReplacePrompt MakeReplacePrompt(const FrontEnd& fe, const FindData& existing, const FindData& incoming) {
  const StringTable& s = fe.state.strings;
  ReplacePrompt prompt;
  prompt.existing = existing;
  prompt.incoming = incoming;
  prompt.existingName = existing.fileName;
  prompt.title = s[StringId::kReplaceTitle];
  // The question shows only the file-name part of the existing file's path, while existingName
  // keeps the whole path for the dialog's icon guess.
  prompt.question = FormatText(s[StringId::kReplaceQuestion], {CopyFileName(existing.fileName)});
  prompt.replaceLine = s[StringId::kReplaceExistingLine];
  prompt.withLine = s[StringId::kReplaceWithLine];
  prompt.existingLine = FormatFileLine(s, existing);
  prompt.incomingLine = FormatFileLine(s, incoming);
  prompt.okText = s[StringId::kOkButton];
  prompt.allText = s[StringId::kYesToAllButton];
  prompt.noText = s[StringId::kNoButton];
  prompt.cancelText = s[StringId::kCancelButton];
  return prompt;
}

}  // namespace

// Counting happens before the entry is written, so entryCount also holds entries that are later
// skipped; OnEntryDone adds those to skippedCount.
bool EngineAnswers::OnEntryStart(const std::string& storedName, const std::string&) {
  if (fe_.state.cancelled) return false;
  ++fe_.state.entryCount;
  // currentName is what OnProgress shows beside the percentage until the next entry starts.
  fe_.state.currentName = CopyFileName(storedName, kWindowsPaths);
  return true;
}

bool EngineAnswers::AskFilePassword(const std::string& previous, std::string& buffer, const std::string& name) {
  if (fe_.state.cancelled) return false;
  SecretText& kept = fe_.state.filePassword;
  // A kept password that differs from the one the engine just tried is handed over without asking.
  // Example: kept "a" and previous "" give "a"; if "a" fails and the engine asks with previous
  // "a", the user is prompted.
  if (!kept.Empty() && kept.View() != previous) {
    // Handed over again, the password is cut to kMaxRepeatedPasswordChars (249), fewer than the
    // 271 characters kept from the field.
    buffer.assign(CutToChars(kept.View(), kMaxRepeatedPasswordChars));
    return true;
  }
  return AskTypedPassword(fe_, kEntryPasswordDialog, name, kept, buffer);
}

bool EngineAnswers::AskDirectoryPassword(const std::string&, std::string& buffer, const std::string& archive) {
  if (fe_.state.cancelled) return false;
  // OpenOwnArchive sets directoryPasswordKnown after a successful open, so later runs reuse the
  // stored password; the engine's previous attempt is not looked at.
  if (fe_.state.directoryPasswordKnown) {
    buffer.assign(fe_.state.directoryPassword.View());
    return true;
  }
  return AskTypedPassword(fe_, kDirectoryPasswordDialog, archive, fe_.state.directoryPassword, buffer);
}

bool EngineAnswers::OnProgress(uint32_t percent, uint32_t lastStep) {
  if (fe_.state.cancelled) return false;
  // Pumping before and after the drawing lets a Cancel click set state.cancelled; the next
  // callback of any kind then stops the engine.
  fe_.ui.PumpMessages();
  FrontEndState& state = fe_.state;
  state.runDone += lastStep;
  // Without a main dialog the bytes are still counted, but nothing is drawn.
  if (state.mainWindow != nullptr) {
    const std::string_view name = state.currentName;
    fe_.progress.Set(int32_t(percent), &name);
    // Example: runTotal 400 and runDone 150 give 150*100/400 = 37; the min keeps overshoot at 100,
    // and -1 is passed when no total was announced.
    fe_.progress.SetOverall(state.runTotal == 0 ? -1 : int32_t(std::min<uint64_t>(100, state.runDone * 100 / state.runTotal)));
    fe_.ui.ShowProgress(fe_.progress);
  }
  fe_.ui.PumpMessages();
  return true;
}

OverwriteAnswer EngineAnswers::AskOverwrite(FindData&, const FindData& incoming) {
  if (fe_.state.cancelled) return kOverwriteCancel;
  // keepExisting is tested before overwriteAll, so keeping wins when both are set.
  if (fe_.state.keepExisting) return Skip();
  if (fe_.state.overwriteAll) return kOverwriteReplace;
  FindData existing;
  if (!FindExisting(fe_, incoming, existing)) return kOverwriteReplace;
  switch (fe_.ui.AskReplace(MakeReplacePrompt(fe_, existing, incoming))) {
    case kReplaceAnswerReplace:
      return kOverwriteReplace;
    case kReplaceAnswerNo:
      // Skip sets skipping_, so OnEntryDone counts this entry as skipped.
      return Skip();
    case kReplaceAnswerCancel:
      return kOverwriteCancel;
    // Yes to all is remembered for the rest of the process, so later questions are answered by the
    // overwriteAll check without a dialog.
    case kReplaceAnswerAll:
      fe_.state.overwriteAll = true;
      return kOverwriteReplace;
    // Any other dialog answer is passed on as not asked.
    default:
      return kOverwriteNotAsked;
  }
}

VolumeAnswer EngineAnswers::AskNextVolume(std::string& path, uint32_t disk) {
  if (fe_.state.cancelled) return VolumeAnswer::kCancel;
  fe_.ui.PumpMessages();
  const StringTable& s = fe_.state.strings;
  DiskPrompt prompt;
  prompt.disk = disk;
  prompt.folder = CopyFolderPart(path);
  prompt.title = s[StringId::kNextDiskTitle];
  prompt.text = FormatText(s[StringId::kNextDiskText], {disk, prompt.folder});
  prompt.okText = s[StringId::kOkButton];
  prompt.cancelText = s[StringId::kCancelButton];
  fe_.ui.PumpMessages();
  std::string folder = prompt.folder;
  // Cancel here cancels the volume request; otherwise the engine is told to retry with the settled
  // folder written back into path.
  if (!fe_.ui.AskDisk(prompt, folder)) return VolumeAnswer::kCancel;
  folder = std::string(CutToChars(folder, kMaxFieldChars));
  path = SettleDiskFolder(std::move(folder), prompt.folder);
  fe_.ui.PumpMessages();
  return VolumeAnswer::kRetry;
}

bool EngineAnswers::OnEntryDone(const EntryReport&) {
  // skipping_ is cleared after every entry, so a skip counts toward skippedCount exactly once.
  if (skipping_) ++fe_.state.skippedCount;
  skipping_ = false;
  return !fe_.state.cancelled;
}

// Each run starts the overall progress again at zero with its own total.
void EngineAnswers::OnRunStart(uint64_t total, int) {
  fe_.state.runTotal = total;
  fe_.state.runDone = 0;
}

void InstallCallbacks(FrontEnd& fe) { fe.engine.SetCallbacks(&fe.answers); }

std::string FormatFileLine(const StringTable& strings, const FindData& record) {
  std::string date;
  std::string time;
  LocalDateTimeTexts(record.writeTime, date, time);
  // Example: 5000 bytes takes the KB line and shows 5000/1024 = 4, while 1023 takes the bytes line
  // and shows 1023.
  const uint32_t low = uint32_t(record.size);
  const bool small = low < 1024;
  const int64_t shown = small ? low : low / 1024;
  return FormatText(strings[small ? StringId::kSizeBytesLine : StringId::kSizeKiBLine], {date, time, shown});
}

std::string SettleDiskFolder(std::string typed, const std::string& proposed, const PathStyle& style) {
  // Upper-cased copies make the comparison ignore case, while the typed text keeps its own case
  // when it is returned.
  std::string a = typed;
  std::string b = proposed;
  UpperCase(a);
  UpperCase(b);
  if (a == b) return typed;
  if (typed.empty()) return proposed;
  if (style.hasDrives && typed.size() == 1) return typed + ":" + style.separator;
  if (style.hasDrives && typed.size() == 2) return typed + style.separator;
  return typed;
}

}  // namespace kvr
