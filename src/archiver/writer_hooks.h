// The places where compression methods, encryption and signing plug into the archive writer. The
// writer owns framing and placement; these interfaces only transform bytes or produce block content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "archiver/blocks.h"
#include "platform/file.h"
#include "util/error_codes.h"

namespace kvr {

// What a compression method needs to know about the entry it packs.
struct EncodeRequest {
  uint8_t method = 0;
  uint8_t dictionaryCode = 0;  // window of 32 KiB << code
  uint8_t filterHeader = 0;    // non-zero: the packed data must start with a filter word
  bool solid = false;          // continue from the state the previous entry left
  uint64_t size = 0;           // bytes of the entry; the source holds exactly these
};

// Where an encoder takes an entry's bytes from. Read fills all of `into` or fails; an encoder never
// asks for more than the entry's size in all. Rewind starts again at the entry's first byte (an
// encoder that needs a look at the whole entry before packing reads it twice).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual bool Read(std::span<uint8_t> into) = 0;
  virtual bool Rewind() = 0;
  // Reads as Read does, for a look ahead of the real reads: a Rewind must follow before them, and a
  // source may leave out what it keeps of the bytes read (such as their checksum).
  virtual bool Skim(std::span<uint8_t> into) { return Read(into); }
};

// Where an encoder puts packed bytes, in order, as soon as it has them. False: stop packing.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(std::span<const uint8_t> bytes) = 0;
};

// Packs the bytes of one entry. One instance serves one archive, so a solid encoder may keep its
// state from one call to the next. Returns ERR_NONE or the error to report; when the source or the
// sink failed, the error is theirs to tell (the encoder returns ERR_FILE_ACCESS or ERR_WRITE), and a
// solid encoder's state is then lost: the next entry must not continue it.
class MethodEncoder {
 public:
  virtual ~MethodEncoder() = default;
  // Reads request.size bytes from `input` through a buffer of about the method's window plus a chunk.
  virtual ErrorCode EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) = 0;
  // The same for an entry in memory (request.size is taken from `data`).
  ErrorCode Encode(const EncodeRequest& request, std::span<const uint8_t> data, std::vector<uint8_t>& packed);
  // Bytes that the method's decoder adds to the entry's CRC ahead of the unpacked data (method 5's
  // parameter header); valid after Encode.
  virtual std::span<const uint8_t> CrcPrefix() const { return {}; }
  // A new encoder with this one's settings and none of its state, for packing other entries on
  // another thread. nullptr: this encoder has no such copy, and its entries are packed one at a time.
  virtual std::unique_ptr<MethodEncoder> Fresh() const { return nullptr; }
};

// Encrypts one entry's packed bytes (it may pad them: readers decrypt whole 16-byte blocks and stop at
// the unpacked size). HeaderFlags() names the kind: file_flag::kEncryptedKind1 or
// file_flag::kEncryptedKind2. The writer streams: Begin, Update with the packed bytes in pieces of any
// size, then End; each appends what is ready to `out`. The default gathers the pieces for Encrypt,
// which takes the whole entry in place; a cipher of independent blocks overrides the three.
class EntryEncryptor {
 public:
  virtual ~EntryEncryptor() = default;
  virtual uint16_t HeaderFlags() const = 0;
  virtual ErrorCode Encrypt(std::vector<uint8_t>& packed) = 0;
  virtual ErrorCode Begin();
  virtual ErrorCode Update(std::span<const uint8_t> packed, std::vector<uint8_t>& out);
  virtual ErrorCode End(std::vector<uint8_t>& out);
  // A new cipher with the same key, for entries encrypted on another thread; nullptr when there is
  // none (such entries are then packed one at a time).
  virtual std::unique_ptr<EntryEncryptor> Fresh() const { return nullptr; }

 private:
  std::vector<uint8_t> gathered_;
};

// Encrypts every block after the main header. The writer stores each block as a u16 length L and
// the L bytes that Encrypt leaves; L must equal CipherSize(plain size) and be at most 65,535.
class HeaderEncryptor {
 public:
  virtual ~HeaderEncryptor() = default;
  virtual size_t CipherSize(size_t plainSize) const = 0;
  virtual ErrorCode Encrypt(std::vector<uint8_t>& block) = 0;
};

// Told how far packing has come, for a progress display. InputRead is called as the current entry's
// bytes are read (every chunk, so often enough for a display that redraws a few times a second).
class WriteProgress {
 public:
  virtual ~WriteProgress() = default;
  virtual void EntryStarted(std::string_view name, uint64_t size) = 0;
  virtual void InputRead(uint64_t bytes) = 0;
};

// The content of the signature block; the writer adds the block prefix and version byte.
struct SignatureContent {
  uint16_t hashKind = 0;
  std::array<uint8_t, kCertificateSize> certificate{};
  std::array<uint8_t, kSignatureSize> signature{};
};

// Signs the first signedLength bytes of the last volume file (everything in front of the signature
// block, a prepended stub included). The handle is readable; the signer may move its position.
class ArchiveSigner {
 public:
  virtual ~ArchiveSigner() = default;
  virtual ErrorCode Sign(FileHandle file, uint64_t signedLength, SignatureContent& out) = 0;
};

}  // namespace kvr
