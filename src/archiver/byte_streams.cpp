// Reading a span piece by piece.
#include "archiver/byte_streams.h"

#include <cstring>

namespace kvr {

bool SpanSource::Read(std::span<uint8_t> into) {
  if (into.size() > data_.size() - at_) return false;
  if (!into.empty()) std::memcpy(into.data(), data_.data() + at_, into.size());
  at_ += into.size();
  return true;
}

}  // namespace kvr
