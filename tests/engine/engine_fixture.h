// Runs the engine on archives in a temporary folder and records every callback it makes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/archive_engine.h"
#include "support/raw_archive.h"
#include "support/temp_dir.h"

namespace kvr::test {

// Implements every engine callback by recording its arguments in public vectors and answering from
// queues that tests fill beforehand. Tests reset it with `recorder = Recorder{}` between runs so
// that no leftover answers or records carry over. The assignment replaces the contents in place,
// so the pointer that `Callbacks()` hands to the engine keeps naming the same object.
struct Recorder final : EngineCallbacks {
  // One `OnEntryDone` report, reduced to the stored name, the output path and the entry's final
  // result.
  struct Done {
    std::string name;
    std::string outputPath;
    ErrorCode result;
  };
  std::vector<std::string> started;
  std::vector<Done> done;
  std::vector<uint32_t> disksAsked;
  std::vector<std::string> volumeFolders;  // answers to AskNextVolume, in order; empty: cancel
  std::vector<int> overwriteAnswers;       // answers to AskOverwrite, in order; empty: replace
  std::vector<std::string> overwriteAsked;
  // `OnProgress` lets the run go on only while this is 1; any other value, such as the 2 that
  // tests use, cancels the run.
  int progressAnswer = 1;
  // `OnEntryDone` goes on only while this is 1, so 0 stops the run right after the entry that was
  // just reported.
  int entryDoneAnswer = 1;
  uint64_t runTotal = 0;
  // A value of -1 shows that `OnRunStart` never ran.
  int runKind = -1;
  bool volumePrompt = true;  // false: the recorder cannot ask for volumes
  // Password answers in order; once they are used up the prompt is cancelled, or the last answer is
  // given again for ever when repeatLastPassword is set.
  std::vector<std::string> filePasswords;
  std::vector<std::string> directoryPasswords;
  bool repeatLastPassword = false;
  std::vector<std::string> filePasswordPrevious;  // the previous password of every file prompt
  // Holds the name passed to each file prompt, one per prompt, so its size counts the prompts even
  // when they were refused.
  std::vector<std::string> filePasswordNames;
  // Holds the previous password and the name for each directory prompt, kept the same way as the
  // file prompt records.
  std::vector<std::string> directoryPasswordPrevious;
  std::vector<std::string> directoryPasswordNames;

  // Sets `volumePrompt` before returning itself, so each helper that calls this re-arms the volume
  // behaviour for its own run.
  EngineCallbacks* Callbacks(bool withVolumePrompt = true) {
    volumePrompt = withVolumePrompt;
    return this;
  }

  void OnRunStart(uint64_t total, int kind) override {
    runTotal = total;
    runKind = kind;
  }
  // Always returns true, so starting an entry never cancels the run; the second argument is
  // ignored.
  bool OnEntryStart(const std::string& name, const std::string&) override {
    started.push_back(name);
    return true;
  }
  // Records the previous password and the name before answering, so a prompt that is refused still
  // shows up in both vectors.
  bool AskFilePassword(const std::string& previous, std::string& password, const std::string& name) override {
    filePasswordPrevious.push_back(previous);
    filePasswordNames.push_back(name);
    return Answer(filePasswords, password);
  }
  bool AskDirectoryPassword(const std::string& previous, std::string& password, const std::string& name) override {
    directoryPasswordPrevious.push_back(previous);
    directoryPasswordNames.push_back(name);
    return Answer(directoryPasswords, password);
  }
  // Uses the front answer and removes it, except when it is the last answer and
  // `repeatLastPassword` is set. For example, {"wrong"} with repeat gives "wrong" on every call;
  // without repeat it gives "wrong" once and then false. An empty queue returns false and leaves
  // `password` untouched.
  bool Answer(std::vector<std::string>& answers, std::string& password) const {
    if (answers.empty()) return false;
    password = answers.front();
    if (answers.size() > 1 || !repeatLastPassword) answers.erase(answers.begin());
    return true;
  }
  bool OnProgress(uint32_t, uint32_t) override { return progressAnswer == 1; }
  // Records the existing file's name and then answers from the queue. An empty queue means
  // replace, and queued ints are cast straight to `OverwriteAnswer`.
  OverwriteAnswer AskOverwrite(FindData& existing, const FindData&) override {
    overwriteAsked.push_back(existing.fileName);
    if (overwriteAnswers.empty()) return kOverwriteReplace;
    const int answer = overwriteAnswers.front();
    overwriteAnswers.erase(overwriteAnswers.begin());
    return OverwriteAnswer(answer);
  }
  // When prompting is off, it returns `kNoPrompt` before recording the disk, so `disksAsked` stays
  // empty. Each queued folder is used once and answered with `kRetry`.
  VolumeAnswer AskNextVolume(std::string& path, uint32_t disk) override {
    if (!volumePrompt) return VolumeAnswer::kNoPrompt;
    disksAsked.push_back(disk);
    if (volumeFolders.empty()) return VolumeAnswer::kCancel;
    path = volumeFolders.front();
    volumeFolders.erase(volumeFolders.begin());
    return VolumeAnswer::kRetry;
  }
  bool OnEntryDone(const EntryReport& report) override {
    done.push_back({report.storedName, report.outputPath, report.result});
    return entryDoneAnswer == 1;
  }
};

// Zero-fills the whole fixed-size field and then copies at most `kRecordPathSize - 1` bytes, so
// the field always ends in a zero byte. Longer text is cut short without notice, and empty text
// leaves the field all zeros.
inline void SetText(char (&field)[kRecordPathSize], const std::string& text) {
  std::memset(field, 0, kRecordPathSize);
  std::memcpy(field, text.data(), std::min(text.size(), kRecordPathSize - 1));
}

// All helpers share one temporary folder, one engine and one `options` record, so any option a
// test changes stays in force for its later calls until it is reset.
class EngineTest : public ::testing::Test {
 protected:
  TempDir dir;
  Recorder recorder;
  ArchiveEngine engine;
  ExtractOptions options;

  // Keeps folder paths and extracts under `dir/out`, which is the layout that `Out()` assumes.
  EngineTest() {
    options.keepPaths = 1;
    SetText(options.targetFolder, dir / "out");
  }

  // Writes the archive under `dir` and returns its path. Reusing a name overwrites the earlier
  // archive, and tests rely on that when they rebuild `test.kvr`.
  std::string Archive(const RawArchive& raw, const std::string& name = "test.kvr") {
    const std::string path = dir / name;
    WriteBytesFile(path, raw.bytes);
    return path;
  }

  // One extraction job as a caller runs it; returns the engine's final code.
  ErrorCode Extract(const std::string& archive, std::vector<std::string> patterns = {"*.*"},
                    std::vector<std::string> excludes = {}, bool volumePrompt = true) {
    // Any nonzero open code is returned after closing the archive. Extract options are set only
    // after the open succeeds, and the exclude list is passed as null when it is empty. The error
    // code is read before `CloseArchive`.
    engine.SetCallbacks(recorder.Callbacks(volumePrompt));
    if (ErrorCode open = engine.OpenArchive(archive)) {
      engine.CloseArchive();
      return open;
    }
    auto includes = engine.CreateList(kPatternList);
    for (const auto& p : patterns) engine.AddPattern(includes.get(), p);
    std::unique_ptr<FileSpecList> excluded;
    if (!excludes.empty()) {
      excluded = engine.CreateList(kPatternList);
      for (const auto& p : excludes) engine.AddPattern(excluded.get(), p);
    }
    engine.SetOptions(kExtractOptionsKind, &options);
    engine.ExtractEntries(includes.get(), excluded.get(), nullptr);
    ErrorCode result = engine.GetErrorCode();
    engine.CloseArchive();
    return result;
  }

  // Unlike `Extract`, this returns early on an open failure without calling `CloseArchive`.
  ErrorCode Test(const std::string& archive) {
    engine.SetCallbacks(recorder.Callbacks());
    if (ErrorCode open = engine.OpenArchive(archive)) return open;
    engine.TestEntries();
    ErrorCode result = engine.GetErrorCode();
    engine.CloseArchive();
    return result;
  }

  // `GetArchiveInfo` fills both the entry list and `info`. The entries are copied out before the
  // archive is closed.
  ErrorCode List(const std::string& archive, std::vector<FileEntry>& entries, ArchiveInfo* info = nullptr,
                 const std::string& pattern = "*.*") {
    engine.SetCallbacks(recorder.Callbacks());
    if (ErrorCode open = engine.OpenArchive(archive)) return open;
    auto includes = engine.CreateList(kPatternList);
    engine.AddPattern(includes.get(), pattern);
    auto list = engine.CreateList(kEntryList);
    engine.GetArchiveInfo(includes.get(), nullptr, nullptr, list.get(), info);
    entries = list->Entries();
    ErrorCode result = engine.GetErrorCode();
    engine.CloseArchive();
    return result;
  }

  // Builds the path of an extracted file under the default target folder. It does not follow a
  // changed `targetFolder`.
  std::string Out(const std::string& name) const { return dir / ("out/" + name); }

  // Extracts `bytes` written as an archive of their own, with a fresh recorder.
  ErrorCode ExtractBytes(const std::string& bytes) {
    // Always writes to `bad.kvr` and starts a fresh recorder, so nothing from earlier prompts
    // leaks into this run.
    WriteWholeFile(dir / "bad.kvr", bytes);
    recorder = Recorder{};
    return Extract(dir / "bad.kvr");
  }
};

}  // namespace kvr::test
