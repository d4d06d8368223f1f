// Self-extractor layout. The header test repeats the stub's own search rules on the stub's bytes, so a
// stub that already carries a payload (a finished self-extractor passed as the stub) is refused
// rather than shadowing the new payload.
#include "archiver/sfx_builder.h"

#include <algorithm>
#include <array>

#include "format/block_format.h"
#include "format/little_endian.h"
#include "format/payload_header.h"
#include "platform/program_start.h"

namespace kvr {
namespace {

// Appends the value as 4 little-endian bytes.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[4];
  StoreLe32(bytes, value);
  out.insert(out.end(), bytes, bytes + sizeof bytes);
}

// Writes the settings fields in record order; stops at the first text over its cap.
class SettingsWriter {
 public:
  // Appends fields to `out` and reports the first oversized text through `status`.
  SettingsWriter(std::vector<uint8_t>& out, WriteStatus& status) : out_(out), status_(status) {}

  bool Failed() const { return failed_; }
  void Integer(uint32_t value) {
    // Once a text has failed, later fields are skipped, so `out` ends just before the failing
    // field.
    if (!failed_) PutU32(out_, value);
  }
  // A text is a 4-byte length followed by its bytes, with no terminator; the cap is checked
  // against the byte count, so a text exactly at its cap is accepted.
  void Text(const std::string& text, size_t cap, const char* name) {
    if (failed_) return;
    if (text.size() > cap) {
      failed_ = true;
      status_.Fail(ERR_BAD_PARAMETER,
                   std::string("the ") + name + " text is longer than " + std::to_string(cap) + " bytes");
      return;
    }
    PutU32(out_, uint32_t(text.size()));
    out_.insert(out_.end(), text.begin(), text.end());
  }

 private:
  std::vector<uint8_t>& out_;
  WriteStatus& status_;
  bool failed_ = false;
};

// The stub's own search rules, from its search start to the end of the stub's bytes.
bool StubHoldsPayloadHeader(std::span<const uint8_t> stub) {
  // Every offset from the search start with a whole header ahead of it is tried, up to the end of
  // the stub's own bytes, not the zero padding. A stub too short to fit one header past the start
  // cannot hold one.
  const size_t start = size_t(kPayloadSearchStart);
  if (stub.size() < start + kPayloadHeaderSize) return false;
  PayloadHeader header;
  for (size_t i = start; i + kPayloadHeaderSize <= stub.size(); ++i) {
    if (ParsePayloadHeader(stub.data() + i, header)) return true;
  }
  return false;
}

}  // namespace

ErrorCode SerializeSfxSettings(const SfxSettings& s, std::vector<uint8_t>& out, WriteStatus& status) {
  // `out` is cleared first, so on failure it holds only the fields before the oversized text.
  out.clear();
  SettingsWriter writer(out, status);
  // VisitSettingsFields feeds each field to Integer or Text in record order.
  VisitSettingsFields(s, writer);
  return writer.Failed() ? status.code : ERR_NONE;
}

ErrorCode BuildSfxPrefix(std::span<const uint8_t> stub, const SfxPayload& payload, std::vector<uint8_t>& out,
                         WriteStatus& status) {
  out.clear();
  const size_t languageSize = payload.language.size();
  // Accepted sizes run from 1 up to, but not including, kLanguageSizeLimit.
  if (languageSize == 0 || languageSize >= size_t(kLanguageSizeLimit))
    return status.Fail(ERR_BAD_PARAMETER,
                       "the language text must hold 1 to 65535 bytes, not " + std::to_string(languageSize));
  // The stub finds the header only when at least one byte follows it inside its search window.
  const uint64_t headerOffset = std::max<uint64_t>(stub.size(), uint64_t(kPayloadSearchStart));
  // The last offset where a header still has one byte after it inside the window: start + window -
  // header size - 1. With a start of 1000, a 100-byte window and a 20-byte header, that is 1079;
  // the header ends at 1098 and byte 1099 is the last one in the window.
  const uint64_t lastHeaderOffset = uint64_t(kPayloadSearchStart) + kPayloadSearchWindow - kPayloadHeaderSize - 1;
  if (headerOffset > lastHeaderOffset)
    return status.Fail(ERR_BAD_PARAMETER, "the stub is " + std::to_string(stub.size()) +
                                              " bytes long; its payload header would lie beyond offset " +
                                              std::to_string(lastHeaderOffset) + ", where the stub no longer looks");
  // A stub shorter than the search start is padded to it; a longer one gets the header directly
  // after its bytes.
  if (StubHoldsPayloadHeader(stub))
    return status.Fail(ERR_BAD_PARAMETER, "the stub already holds a payload header (is it a finished self-extractor?)");

  std::vector<uint8_t> settings;
  // The settings are serialised before the archive offset is worked out, because their size counts
  // toward it.
  if (SerializeSfxSettings(payload.settings, settings, status) != ERR_NONE) return status.code;
  const uint64_t archiveOffset = headerOffset + kPayloadHeaderSize + languageSize + settings.size();
  // The archive's main header must end inside kMainHeaderSearchWindow, counting the whole prefix.
  if (archiveOffset + kMainHeaderSize > kMainHeaderSearchWindow)
    return status.Fail(ERR_BAD_PARAMETER, "the archive would start at offset " + std::to_string(archiveOffset) +
                                              "; its main header must lie within the first " +
                                              std::to_string(kMainHeaderSearchWindow) + " bytes");

  out.reserve(size_t(archiveOffset));
  out.assign(stub.begin(), stub.end());
  // Zero padding up to the search start; this does nothing when the stub is already longer.
  out.resize(size_t(headerOffset), 0);
  // The header records the language text's size.
  const std::array<uint8_t, kPayloadHeaderSize> header = MakePayloadHeader(int32_t(languageSize));
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), payload.language.begin(), payload.language.end());
  out.insert(out.end(), settings.begin(), settings.end());
  return ERR_NONE;
}

ErrorCode SfxFileWriter::Create(const std::string& path, std::span<const uint8_t> stub, const SfxPayload& payload,
                                const WriterOptions& options) {
  std::vector<uint8_t> prefix;
  // The whole prefix is built before the file is created, so a refused layout leaves no file
  // behind.
  if (BuildSfxPrefix(stub, payload, prefix, status_) != ERR_NONE) return status_.code;
  path_ = path;
  file_.Reset(OpenFile(path.c_str(), "b"));
  if (!file_.IsOpen()) return status_.Fail(ERR_FILE_ACCESS, "cannot create " + path);
  // The prefix must be written in full, or the call fails with ERR_WRITE.
  if (WriteBytes(prefix.data(), prefix.size(), file_.Get()) != int64_t(prefix.size()))
    return status_.Fail(ERR_WRITE, "cannot write the stub and payload to " + path);
  // The archive writer is attached to the same open file, following the prefix.
  return writer_.Attach(file_.Get(), path, options);
}

ErrorCode SfxFileWriter::Finish(const FinishOptions& options) {
  // A failure from Create is returned again without finishing the archive.
  if (status_.Failed()) return status_.code;
  if (writer_.Finish(options) != ERR_NONE) return writer_.Error();
  // The file is closed before the execute bits are added to its path.
  file_.Reset();
  if (AddExecuteBits(path_.c_str()) != 0) return status_.Fail(ERR_FILE_ACCESS, "cannot make " + path_ + " executable");
  return ERR_NONE;
}

}  // namespace kvr
