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

struct Recorder {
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
  int progressAnswer = 1;
  int entryDoneAnswer = 1;
  uint64_t runTotal = 0;
  int runKind = -1;

  static Recorder& Of(uintptr_t user) { return *reinterpret_cast<Recorder*>(user); }

  EngineCallbacks Callbacks(bool withVolumePrompt = true) {
    EngineCallbacks c;
    const auto self = reinterpret_cast<uintptr_t>(this);
    c.onRunStart = {[](uintptr_t u, uint64_t total, int kind) {
                      Of(u).runTotal = total;
                      Of(u).runKind = kind;
                      return 1;
                    },
                    self};
    c.onEntryStart = {[](uintptr_t u, const std::string& name, const std::string&) {
                        Of(u).started.push_back(name);
                        return 1;
                      },
                      self};
    c.onProgress = {[](uintptr_t u, uint32_t, uint32_t) { return Of(u).progressAnswer; }, self};
    c.askOverwrite = {[](uintptr_t u, FindData& existing, const FindData&) {
                        Recorder& r = Of(u);
                        r.overwriteAsked.push_back(existing.fileName);
                        if (r.overwriteAnswers.empty()) return 0;
                        int answer = r.overwriteAnswers.front();
                        r.overwriteAnswers.erase(r.overwriteAnswers.begin());
                        return answer;
                      },
                      self};
    if (withVolumePrompt)
      c.askNextVolume = {[](uintptr_t u, std::string& path, uint32_t disk) {
                           Recorder& r = Of(u);
                           r.disksAsked.push_back(disk);
                           if (r.volumeFolders.empty()) return 0;
                           path = r.volumeFolders.front();
                           r.volumeFolders.erase(r.volumeFolders.begin());
                           return 1;
                         },
                         self};
    c.onEntryDone = {[](uintptr_t u, const std::string& name, const std::string& out, int, uint64_t, uint64_t,
                        ErrorCode result) {
                       Of(u).done.push_back({name, out, result});
                       return Of(u).entryDoneAnswer;
                     },
                     self};
    return c;
  }
};

inline void SetText(char (&field)[kRecordPathSize], const std::string& text) {
  std::memset(field, 0, kRecordPathSize);
  std::memcpy(field, text.data(), std::min(text.size(), kRecordPathSize - 1));
}

class EngineTest : public ::testing::Test {
 protected:
  TempDir dir;
  Recorder recorder;
  ArchiveEngine engine;
  ExtractOptions options;

  EngineTest() {
    options.keepPaths = 1;
    SetText(options.targetFolder, dir / "out");
  }

  std::string Archive(const RawArchive& raw, const std::string& name = "test.kvr") {
    const std::string path = dir / name;
    WriteBytesFile(path, raw.bytes);
    return path;
  }

  // One extraction job as a caller runs it; returns the engine's final code.
  ErrorCode Extract(const std::string& archive, std::vector<std::string> patterns = {"*.*"},
                    std::vector<std::string> excludes = {}, bool volumePrompt = true) {
    EngineCallbacks callbacks = recorder.Callbacks(volumePrompt);
    engine.SetCallbacks(&callbacks);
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

  ErrorCode Test(const std::string& archive) {
    EngineCallbacks callbacks = recorder.Callbacks();
    engine.SetCallbacks(&callbacks);
    if (ErrorCode open = engine.OpenArchive(archive)) return open;
    engine.TestEntries();
    ErrorCode result = engine.GetErrorCode();
    engine.CloseArchive();
    return result;
  }

  ErrorCode List(const std::string& archive, std::vector<FileEntry>& entries, ArchiveInfo* info = nullptr,
                 const std::string& pattern = "*.*") {
    EngineCallbacks callbacks = recorder.Callbacks();
    engine.SetCallbacks(&callbacks);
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

  std::string Out(const std::string& name) const { return dir / ("out/" + name); }

  // Extracts `bytes` written as an archive of their own, with a fresh recorder.
  ErrorCode ExtractBytes(const std::string& bytes) {
    WriteWholeFile(dir / "bad.kvr", bytes);
    recorder = Recorder{};
    return Extract(dir / "bad.kvr");
  }
};

}  // namespace kvr::test
