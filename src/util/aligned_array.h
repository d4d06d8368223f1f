// Owned, 16-byte aligned arrays for decoder buffers, tables and models. Allocation reports failure
// instead of throwing, so decoders can store ERR_NO_MEMORY and leave nothing half-built; contents start
// uninitialised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "util/aligned_block.h"

namespace kvr {

template <typename T>
class AlignedArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  AlignedArray() = default;
  ~AlignedArray() { Free(); }
  AlignedArray(const AlignedArray&) = delete;
  AlignedArray& operator=(const AlignedArray&) = delete;

  // Replaces the contents with `count` uninitialised elements; false (and empty) on failure.
  bool Allocate(size_t count) {
    Free();
    if (count == 0 || count > SIZE_MAX / sizeof(T)) return false;
    data_ = static_cast<T*>(AllocateAligned(count * sizeof(T)));
    if (data_ == nullptr) return false;
    count_ = count;
    return true;
  }
  void Free() {
    FreeAligned(data_);
    data_ = nullptr;
    count_ = 0;
  }

  T* Data() { return data_; }
  const T* Data() const { return data_; }
  size_t Count() const { return count_; }
  bool Empty() const { return data_ == nullptr; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
  size_t count_ = 0;
};

}  // namespace kvr
