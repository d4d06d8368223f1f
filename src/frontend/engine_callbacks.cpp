// The callback table of the front end. The engine calls these synchronously on the one thread; the
// progress and disk callbacks pump the user interface so that its Cancel button is heard mid-run.
#include "frontend/engine_callbacks.h"

#include "frontend/date_text.h"
#include "frontend/ini_reader.h"
#include "frontend/native_path.h"
#include "frontend/text_format.h"
#include "platform/file_info.h"

namespace kvr {
namespace {

FrontEnd& Of(uintptr_t user) { return *reinterpret_cast<FrontEnd*>(user); }

int ContinueUnlessCancelled(FrontEnd& fe) { return fe.state.cancelled ? 0 : 1; }

int OnRunStart(uintptr_t, uint64_t, int) { return 1; }

int OnEntryStart(uintptr_t user, const std::string& storedName, const std::string&) {
  FrontEnd& fe = Of(user);
  if (fe.state.cancelled) return 0;
  ++fe.state.entryCount;
  fe.state.currentName = CopyFileName(storedName, kWindowsPaths);
  return 1;
}

PasswordPrompt MakePasswordPrompt(const FrontEnd& fe, int dialog, const std::string& name) {
  const StringTable& s = fe.state.strings;
  PasswordPrompt prompt;
  prompt.dialog = dialog;
  // Entry names come with "\" between folders, the archive's path with native separators.
  prompt.name = CopyFileName(CopyFileName(name, kWindowsPaths), kNativePaths);
  prompt.title = s[StringId::kPasswordTitle];
  prompt.text = FormatText(s[dialog == kEntryPasswordDialog ? 24 : 25], {prompt.name});
  prompt.label = s[StringId::kPasswordLabel];
  prompt.okText = s[StringId::kOkButton];
  prompt.cancelText = s[StringId::kCancelButton];
  return prompt;
}

// Shows a password dialog; the typed text (cut to the field's length) lands in `kept` and `buffer`.
int AskTypedPassword(FrontEnd& fe, int dialog, const std::string& name, SecretText& kept, std::string& buffer) {
  kept.Clear();
  SecretText typed;
  if (!fe.ui.AskPassword(MakePasswordPrompt(fe, dialog, name), typed)) return 0;
  kept.Set(CutToChars(typed.View(), kMaxFieldChars));
  buffer.assign(kept.View());
  return 1;
}

int AskFilePassword(uintptr_t user, const std::string& previous, std::string& buffer, const std::string& name) {
  FrontEnd& fe = Of(user);
  if (fe.state.cancelled) return 0;
  SecretText& kept = fe.state.filePassword;
  if (!kept.Empty() && kept.View() != previous) {
    buffer.assign(CutToChars(kept.View(), kMaxRepeatedPasswordChars));
    return 1;
  }
  return AskTypedPassword(fe, kEntryPasswordDialog, name, kept, buffer);
}

int AskDirectoryPassword(uintptr_t user, const std::string&, std::string& buffer, const std::string& archive) {
  FrontEnd& fe = Of(user);
  if (fe.state.cancelled) return 0;
  if (fe.state.directoryPasswordKnown) {
    buffer.assign(fe.state.directoryPassword.View());
    return 1;
  }
  return AskTypedPassword(fe, kDirectoryPasswordDialog, archive, fe.state.directoryPassword, buffer);
}

int OnProgress(uintptr_t user, uint32_t percent, uint32_t) {
  FrontEnd& fe = Of(user);
  if (fe.state.cancelled) return 0;
  fe.ui.PumpMessages();
  if (fe.state.mainWindow != nullptr) {
    const std::string_view name = fe.state.currentName;
    fe.progress.Set(int32_t(percent), &name);
    fe.ui.ShowProgress(fe.progress);
  }
  fe.ui.PumpMessages();
  return 1;
}

// The existing file as the replace question shows it, looked up under the target folder by the
// entry's stored name; false when there is none.
bool FindExisting(const FrontEnd& fe, const FindData& entry, FindData& found) {
  std::string path = fe.state.settings.defaultFolder;
  AddSeparator(path);
  path += EntryPathBelowTarget(entry.fileName);
  FileInfo info;
  if (!QueryFileInfo(path.c_str(), info) || !info.exists) return false;
  found.attributes = info.attributes;
  found.creationTime = info.changeTime;
  found.accessTime = info.accessTime;
  found.writeTime = info.writeTime;
  found.size = info.size;
  found.fileName = path;
  return true;
}

ReplacePrompt MakeReplacePrompt(const FrontEnd& fe, const FindData& existing, const FindData& incoming) {
  const StringTable& s = fe.state.strings;
  ReplacePrompt prompt;
  prompt.existing = existing;
  prompt.incoming = incoming;
  prompt.existingName = existing.fileName;
  prompt.title = s[StringId::kReplaceTitle];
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

int AskOverwrite(uintptr_t user, FindData&, const FindData& incoming) {
  FrontEnd& fe = Of(user);
  if (fe.state.cancelled) return kOverwriteCancel;
  if (fe.state.overwriteAll) return kOverwriteReplace;
  FindData existing;
  if (!FindExisting(fe, incoming, existing)) return kOverwriteReplace;
  const int answer = fe.ui.AskReplace(MakeReplacePrompt(fe, existing, incoming));
  switch (answer) {
    case kReplaceAnswerReplace:
      return kOverwriteReplace;
    case kReplaceAnswerNo:
      return kOverwriteSkip;
    case kReplaceAnswerCancel:
      return kOverwriteCancel;
    case kReplaceAnswerAll:
      fe.state.overwriteAll = true;
      return kOverwriteReplace;
    default:
      return answer;
  }
}

int AskNextVolume(uintptr_t user, std::string& path, uint32_t disk) {
  FrontEnd& fe = Of(user);
  if (fe.state.cancelled) return 0;
  fe.ui.PumpMessages();
  const StringTable& s = fe.state.strings;
  DiskPrompt prompt;
  prompt.disk = disk;
  prompt.folder = CopyFolderPart(path);
  prompt.title = s[StringId::kNextDiskTitle];
  prompt.text = FormatText(s[StringId::kNextDiskText], {disk, prompt.folder});
  prompt.okText = s[StringId::kOkButton];
  prompt.cancelText = s[StringId::kCancelButton];
  fe.ui.PumpMessages();
  std::string folder = prompt.folder;
  if (!fe.ui.AskDisk(prompt, folder)) return 0;
  folder = std::string(CutToChars(folder, kMaxFieldChars));
  path = SettleDiskFolder(std::move(folder), prompt.folder);
  fe.ui.PumpMessages();
  return 1;
}

int OnEntryDone(uintptr_t user, const std::string&, const std::string&, int, uint64_t, uint64_t, ErrorCode) {
  return ContinueUnlessCancelled(Of(user));
}

}  // namespace

EngineCallbacks MakeCallbacks(FrontEnd& fe) {
  const auto user = reinterpret_cast<uintptr_t>(&fe);
  EngineCallbacks table;
  table.onRunStart = {OnRunStart, user};
  table.onEntryStart = {OnEntryStart, user};
  table.askFilePassword = {AskFilePassword, user};
  table.askDirectoryPassword = {AskDirectoryPassword, user};
  table.onProgress = {OnProgress, user};
  table.askOverwrite = {AskOverwrite, user};
  table.askNextVolume = {AskNextVolume, user};
  table.onEntryDone = {OnEntryDone, user};
  return table;
}

void InstallCallbacks(FrontEnd& fe) {
  const EngineCallbacks table = MakeCallbacks(fe);
  fe.engine.SetCallbacks(&table);
}

std::string FormatFileLine(const StringTable& strings, const FindData& record) {
  std::string date;
  std::string time;
  LocalDateTimeTexts(record.writeTime, date, time);
  const uint32_t low = uint32_t(record.size);
  const bool small = low < 1024;
  const int64_t shown = small ? low : low / 1024;
  return FormatText(strings[small ? StringId::kSizeBytesLine : StringId::kSizeKiBLine], {date, time, shown});
}

std::string SettleDiskFolder(std::string typed, const std::string& proposed, const PathStyle& style) {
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
