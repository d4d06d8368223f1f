// The base engine: callback table, pattern lists, the error code, and the slots a derived engine
// does not provide.
#include <new>

#include "engine/engine_base.h"
#include "util/allocation.h"

namespace kvr {
namespace {

// The answers of a caller that installed no client.
EngineCallbacks& NoClient() {
  // One shared default table; its address is what HasClient compares against.
  static EngineCallbacks defaults;
  return defaults;
}

}  // namespace

// Starting on the defaults means callbacks_ is never null.
EngineBase::EngineBase() : callbacks_(&NoClient()) {}

void EngineBase::ResetCallbacks() { callbacks_ = &NoClient(); }

bool EngineBase::HasClient() const { return callbacks_ != &NoClient(); }

// Clears the code and drops any installed client.
void EngineBase::ResetState() {
  error_ = ERR_NONE;
  ResetCallbacks();
}
// Opens nothing here; it only returns the code already stored.
ErrorCode EngineBase::OpenArchive(const std::string&) { return error_; }
void EngineBase::CloseArchive() { error_ = ERR_NONE; }
void EngineBase::SetOptions(uint32_t, const void*) {}
void EngineBase::GetArchiveInfo(const FileSpecList*, const FileSpecList*, const SelectionFilter*, FileSpecList*,
                                ArchiveInfo*) {
  NotImplemented();
}
void EngineBase::Slot5(uintptr_t, uintptr_t) { NotImplemented(); }
void EngineBase::ExtractEntries(const FileSpecList*, const FileSpecList*, const SelectionFilter*) { NotImplemented(); }
void EngineBase::TestEntries() { NotImplemented(); }
void EngineBase::Slot8(uintptr_t, uintptr_t, uintptr_t) { NotImplemented(); }
void EngineBase::Slot9(uintptr_t) { NotImplemented(); }
void EngineBase::Slot10(uintptr_t) { NotImplemented(); }
void EngineBase::Slot11(uintptr_t, uintptr_t, uintptr_t) { NotImplemented(); }
void EngineBase::Slot12(uintptr_t) { NotImplemented(); }
void EngineBase::Slot13() { NotImplemented(); }
void EngineBase::Slot14(uintptr_t, uintptr_t) { NotImplemented(); }
void EngineBase::Slot15(uintptr_t) { NotImplemented(); }
void EngineBase::Slot16(uintptr_t) { NotImplemented(); }
void EngineBase::Slot17(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) { NotImplemented(); }
void EngineBase::Slot18(uintptr_t, uintptr_t, uintptr_t, uintptr_t) { NotImplemented(); }
const RunLog* EngineBase::GetRunLog() const { return nullptr; }

void EngineBase::SetCallbacks(EngineCallbacks* client) {
  // A null client leaves the current table, default or installed, in place.
  if (client != nullptr) callbacks_ = client;
}

std::unique_ptr<FileSpecList> EngineBase::CreateList(int kind) {
  // Any kind other than the two list kinds stores ERR_BAD_PARAMETER and yields nullptr.
  if (kind != kPatternList && kind != kEntryList) {
    SetError(ERR_BAD_PARAMETER);
    return nullptr;
  }
  std::unique_ptr<FileSpecList> list;
  // A failed allocation stores ERR_NO_MEMORY and returns an empty pointer.
  if (!Allocated([&] { list = std::make_unique<FileSpecList>(kind); })) SetError(ERR_NO_MEMORY);
  return list;
}

ErrorCode EngineBase::AddPattern(FileSpecList* list, std::string_view pattern) {
  // A null list is accepted and nothing is added.
  if (list == nullptr) return ERR_NONE;
  if (!Allocated([&] { list->AddPattern(pattern); })) {
    // The memory failure is both stored in the engine and returned to the caller.
    SetError(ERR_NO_MEMORY);
    return ERR_NO_MEMORY;
  }
  return ERR_NONE;
}

}  // namespace kvr
