// Bounds-checked reading of the settings record. A field that runs past the end is read as far as the
// bytes go, the way a short file read leaves the rest of a zeroed field untouched.
#include "frontend/sfx_settings.h"

#include <algorithm>

namespace kvr {
namespace {

class RecordReader {
 public:
  RecordReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  uint32_t U32() {
    uint8_t bytes[4] = {0, 0, 0, 0};
    Take(bytes, sizeof bytes);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
  }

  std::string Text(size_t cap) {
    int32_t length = static_cast<int32_t>(U32());
    if (length <= 0) return {};
    size_t wanted = std::min(size_t(length), cap);
    size_t available = std::min(wanted, size_ - position_);
    if (available == 0) return {};
    std::string text(reinterpret_cast<const char*>(data_ + position_), available);
    position_ += available;
    // A zero byte ends the text, as it would in the writer's fixed buffer.
    text.resize(std::min(text.find('\0'), text.size()));
    return text;
  }

 private:
  void Take(uint8_t* out, size_t count) {
    size_t available = std::min(count, size_ - position_);
    std::copy_n(data_ + position_, available, out);
    position_ += available;
  }

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace

SfxSettings ParseSettings(const uint8_t* data, size_t size) {
  RecordReader in(data, size);
  SfxSettings s;
  s.mode = in.U32();
  s.ignoredA = in.U32();
  s.ignoredB = in.U32();
  s.title = in.Text(kSettingsTextCap);
  s.infoText = in.Text(kSettingsInfoTextCap);
  s.infoStyle = in.U32();
  s.aboutText = in.Text(kSettingsTextCap);
  s.defaultFolder = in.Text(kSettingsTextCap);
  s.runProgram = in.Text(kSettingsTextCap);
  s.overwriteOption = in.U32();
  s.silent = in.U32();
  s.ignoredText1 = in.Text(kSettingsTextCap);
  s.command = in.Text(kSettingsTextCap);
  s.ignoredText2 = in.Text(kSettingsTextCap);
  s.ignoredText3 = in.Text(kSettingsTextCap);
  s.ignoredC = in.U32();
  s.ignoredD = in.U32();
  return s;
}

}  // namespace kvr
