// The numbered-entry interface every engine offers: twenty operation slots, the callbacks, pattern
// lists and the error code. Each job is a short sequence: SetCallbacks, OpenArchive, build pattern
// lists, SetOptions, one operation, GetErrorCode, CloseArchive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/callbacks.h"
#include "engine/file_spec_list.h"
#include "engine/records.h"
#include "engine/run_log.h"
#include "util/error_codes.h"

namespace kvr {

// Every slot a derived engine does not replace stores ERR_NOT_IMPLEMENTED.
class EngineBase {
 public:
  EngineBase();
  virtual ~EngineBase() = default;
  EngineBase(const EngineBase&) = delete;
  EngineBase& operator=(const EngineBase&) = delete;

  virtual void ResetState();                                   // slot 0
  virtual ErrorCode OpenArchive(const std::string& path);      // slot 1
  virtual void CloseArchive();                                 // slot 2
  virtual void SetOptions(uint32_t kind, const void* record);  // slot 3
  virtual void GetArchiveInfo(const FileSpecList* patterns, const FileSpecList* excludes,
                              const SelectionFilter* filter, FileSpecList* entries,
                              ArchiveInfo* info);              // slot 4
  virtual void Slot5(uintptr_t, uintptr_t);
  virtual void ExtractEntries(const FileSpecList* patterns, const FileSpecList* excludes,
                              const SelectionFilter* filter);  // slot 6
  virtual void TestEntries();                                  // slot 7
  virtual void Slot8(uintptr_t, uintptr_t, uintptr_t);
  virtual void Slot9(uintptr_t);
  virtual void Slot10(uintptr_t);
  virtual void Slot11(uintptr_t, uintptr_t, uintptr_t);
  virtual void Slot12(uintptr_t);
  virtual void Slot13();
  virtual void Slot14(uintptr_t, uintptr_t);
  virtual void Slot15(uintptr_t);
  virtual void Slot16(uintptr_t);
  virtual void Slot17(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
  virtual void Slot18(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
  virtual const RunLog* GetRunLog() const;                     // slot 19

  // The client answering the engine's questions; it must outlive the runs it serves. A null client
  // is ignored; ResetState returns to the defaults of EngineCallbacks.
  void SetCallbacks(EngineCallbacks* client);
  // Kind kPatternList or kEntryList; nullptr and ERR_BAD_PARAMETER for any other kind.
  std::unique_ptr<FileSpecList> CreateList(int kind);
  ErrorCode AddPattern(FileSpecList* list, std::string_view pattern);
  ErrorCode GetErrorCode() const { return error_; }

 protected:
  void SetError(ErrorCode code) { error_ = code; }
  void ClearError() { error_ = ERR_NONE; }
  bool HasError() const { return error_ != ERR_NONE; }
  void NotImplemented() { error_ = ERR_NOT_IMPLEMENTED; }
  void ResetCallbacks();
  // A client was installed with SetCallbacks (work done only for its sake can be left out without one).
  bool HasClient() const;

  ErrorCode error_ = ERR_NONE;
  EngineCallbacks* callbacks_;
};

}  // namespace kvr
