// Bounds-checked reading of the settings record. A field that runs past the end is read as far as the
// bytes go, the way a short file read leaves the rest of a zeroed field untouched.
#include "format/settings_record.h"

#include <algorithm>

#include "format/little_endian.h"

namespace kvr {
namespace {

class RecordReader {
 public:
  RecordReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  void Integer(uint32_t& field) { field = U32(); }
  void Text(std::string& field, size_t cap, const char* /*name*/) { field = ReadText(cap); }
  bool Overlong() const { return overlong_; }

 private:
  uint32_t U32() {
    uint8_t bytes[4] = {0, 0, 0, 0};
    Take(bytes, sizeof bytes);
    return LoadLe32(bytes);
  }

  std::string ReadText(size_t cap) {
    int32_t length = static_cast<int32_t>(U32());
    if (length <= 0 || overlong_) return {};
    if (size_t(length) > cap) {
      overlong_ = true;
      return {};
    }
    size_t available = std::min(size_t(length), size_ - position_);
    if (available == 0) return {};
    std::string text(reinterpret_cast<const char*>(data_ + position_), available);
    position_ += available;
    // A zero byte ends the text, as it would in the writer's fixed buffer.
    text.resize(std::min(text.find('\0'), text.size()));
    return text;
  }

  void Take(uint8_t* out, size_t count) {
    size_t available = std::min(count, size_ - position_);
    std::copy_n(data_ + position_, available, out);
    position_ += available;
  }

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  bool overlong_ = false;
};

}  // namespace

bool ParseSettings(const uint8_t* data, size_t size, SfxSettings& settings) {
  RecordReader in(data, size);
  settings = SfxSettings{};
  VisitSettingsFields(settings, in);
  if (in.Overlong()) settings = SfxSettings{};
  return !in.Overlong();
}

}  // namespace kvr
