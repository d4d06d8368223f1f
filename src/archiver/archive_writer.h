// ArchiveWriter: builds a KVR archive entry by entry (files from disk or memory, directories, an
// archive comment), optionally split into volumes, solid, with encryption and signing plugged in
// through writer_hooks.h. Method 0 (stored) is built in; other methods need a registered encoder.
//
// Use: Create (or Attach behind a self-extractor stub), Add* for each entry, Finish. The first
// failure is kept (Error, ErrorText) and every later call returns it; written files are left as they
// are (VolumePaths names them) for the caller to delete.
//
// Split entries: each part carries the whole entry's crc and unpackedSize, its own packedSize, 0x0010
// when it continues and 0x0008 when it is continued; only the first part has the extra blocks and the
// comment. Readers check the CRC of the whole entry against the last part's crc.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archiver/blocks.h"
#include "archiver/volume_set.h"
#include "archiver/write_status.h"
#include "archiver/writer_hooks.h"
#include "platform/attributes.h"
#include "util/dos_time.h"

namespace kvr {

class EntryInput;
class PackedSpill;
class PackingPool;
struct PackedFile;
struct PackingTools;

// 1980-01-01 00:00:00, the earliest MS-DOS time; used for times MS-DOS cannot express.
inline constexpr uint32_t kDefaultEntryDosTime = 0x00210000;

struct CommentText {
  std::string utf8;
  CommentTextKind kind = CommentTextKind::Ansi;  // Ansi keeps the UTF-8 bytes
};

inline constexpr uint64_t kDefaultPackedMemory = uint64_t(8) << 20;

struct WriterOptions {
  bool solid = false;
  bool oemNames = false;    // names in CP437 (flag 0x0040) when every character fits, else UTF-8
  bool fileTimes = false;   // a "PHKV" extra block behind every entry that has file times
  bool permissions = false;  // a permissions extra block behind every entry that has permission bits
  uint64_t volumeSize = 0;  // split into volumes of at most this many bytes; 0: one file
  // Lets a header end a volume with a part of packed size 0 whose data all goes to the next one
  // (valid, but only useful for testing readers); otherwise such an entry moves to the next volume.
  bool allowEmptyParts = false;
  // Stores an entry (method 0) whose packed form would not be smaller; never in solid archives, whose
  // entries continue one packed stream.
  bool storeIncompressible = false;
  uint16_t extraMainFlags = 0;  // added to every main header as given (e.g. main_flag::kEncryptionKind4)
  std::optional<CommentText> comment{};        // archive comment behind the first main header
  HeaderEncryptor* headerEncryptor = nullptr;  // encrypts every block after the main header
  ArchiveSigner* signer = nullptr;             // appends a signature block at Finish
  WriteProgress* progress = nullptr;           // told of every entry and of the bytes read
  // Packed bytes of an entry beyond this many wait in a scratch file (in the archive's folder, else
  // the temporary folder) until they are copied behind the entry's header.
  uint64_t packedMemory = kDefaultPackedMemory;
  // Asked between reads of every source and between copies into the archive (from any packing
  // thread, so it must be safe to call from several at once); true ends the run with ERR_CANCELLED.
  bool (*cancelled)() = nullptr;
};

// What an entry records besides its data.
struct EntryMetadata {
  uint32_t attributes = kAttrArchive;
  uint32_t dosTime = kDefaultEntryDosTime;  // local time
  bool hasFileTimes = false;
  FileTime creation = 0;  // UTC, used when hasFileTimes
  FileTime access = 0;
  FileTime write = 0;
  bool hasPermissions = false;
  uint32_t permissions = 0;  // POSIX permission bits (st_mode & 07777), used when hasPermissions
};

// dosTime from writeUtc in local time; all three file times = writeUtc.
EntryMetadata MetadataFromTime(FileTime writeUtc, uint32_t attributes);
// Attributes, permission bits and modification time of a file or folder (this system does not report
// the creation and access times to the writer, so all three are the modification time). False when
// missing.
bool ReadEntryMetadata(const char* path, EntryMetadata& info);

struct EntryWriteOptions {
  uint8_t method = 0;
  uint8_t dictionaryCode = 0;  // 0..15, stored in flag bits 8-11
  uint8_t filterHeader = 0;
  bool force64BitSizes = false;  // the 64-bit size layout even when the sizes fit 32 bits
  uint8_t creatorByte = kFormatVersion;
  uint8_t versionNeeded = kFormatVersion;
  EntryEncryptor* encryptor = nullptr;
  std::optional<CommentText> comment{};  // also used by directories
};

struct RecoveryRecord {
  uint32_t recoveryValue = 0;
  uint64_t blockCount = 0;
  uint64_t sectorCount = 0;  // the data area (512 * sectorCount + 2 * blockCount bytes) is zeros
};

struct FinishOptions {
  std::optional<RecoveryRecord> recovery{};
  // An 'S' block at the end, so that a reader can tell a complete archive from one cut after a whole
  // entry. Left out when the archive is signed: readers stop at an end block and would never reach the
  // signature behind it.
  bool endBlock = true;
};

class ArchiveWriter {
 public:
  ArchiveWriter() = default;
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Creates (or truncates) `path` and writes the first main header (and comment).
  ErrorCode Create(const std::string& path, const WriterOptions& options);
  // Writes into `file` from its current position; the caller keeps the handle (signing needs it
  // readable). `path` names the later volumes.
  ErrorCode Attach(FileHandle file, const std::string& path, const WriterOptions& options);

  // The encoder for `method` (1..255); the writer does not own it.
  void RegisterEncoder(uint8_t method, MethodEncoder* encoder);

  // `name` is UTF-8 with "/" or "\" separators; it is stored as given apart from the separators.
  // A source file that cannot be opened or read before anything of its entry was written returns
  // ERR_FILE_ACCESS without failing the writer (InputErrorText says why); the archive stays usable.
  ErrorCode AddFile(const std::string& path, std::string_view name, const EntryWriteOptions& options = {});
  ErrorCode AddData(std::span<const uint8_t> data, std::string_view name, const EntryMetadata& info,
                    const EntryWriteOptions& options = {});
  // Attribute 0x10 is always stored; only options.comment is used.
  ErrorCode AddDirectory(std::string_view name, const EntryMetadata& info,
                         const EntryWriteOptions& options = {});

  // Trailing blocks (recovery, end or signature), the last-volume mark, and closing.
  ErrorCode Finish(const FinishOptions& options = {});

  ErrorCode Error() const { return status_.code; }
  const std::string& ErrorText() const { return status_.text; }
  // Why the last AddFile left its file out ("cannot read 'path': reason").
  const std::string& InputErrorText() const { return inputError_; }
  const std::vector<std::string>& VolumePaths() const { return volumes_.Paths(); }

 private:
  // Packs entries on other threads through the two steps below.
  friend class PackingPool;
  struct PackedSource;
  enum class State { Idle, Open, Finished };

  ErrorCode Start(const std::string& path, FileHandle attached, const WriterOptions& options);
  ErrorCode CheckOpen();
  ErrorCode BuildComment(const CommentText& comment, std::vector<uint8_t>& out, WriteStatus& status) const;
  ErrorCode BuildTail(const EntryMetadata& info, const EntryWriteOptions& options, uint16_t& flags,
                      std::vector<std::vector<uint8_t>>& tail, WriteStatus& status) const;
  PackingTools OwnTools(const EntryWriteOptions& options) const;

  // Packing: reads only the writer's settings, so entries of a non-solid archive may be packed on
  // several threads at once (each with its own tools). Failures are left in the entry.
  void PackFile(PackedFile& entry, const PackingTools& tools) const;
  void PackInput(PackedFile& entry, const EntryMetadata& info, const PackingTools& tools) const;
  bool PrepareFile(PackedFile& entry, const EntryMetadata& info) const;
  void ScanStored(PackedFile& entry) const;
  void PackEncoded(PackedFile& entry, const EntryMetadata& info, const PackingTools& tools) const;
  ErrorCode Pack(const EntryWriteOptions& options, MethodEncoder* encoder, EntryInput& input,
                 PackedSpill& spill) const;
  void PackFailure(PackedFile& entry, ErrorCode error) const;
  bool MayStore(const EntryWriteOptions& options) const;
  bool ContinuesSolid() const;
  // Placing: on the writer's thread, in entry order.
  ErrorCode PlaceFile(PackedFile& entry);
  ErrorCode WriteFileEntry(FileHeaderFields fields, const std::vector<std::vector<uint8_t>>& tail,
                           PackedSource& source);
  ErrorCode CopyPacked(PackedSource& source, uint64_t count);
  ErrorCode WriteTrailer(std::vector<uint8_t> block, uint64_t dataBytes);
  ErrorCode WriteSignature();

  WriteStatus status_;
  VolumeSet volumes_{status_};
  WriterOptions options_;
  State state_ = State::Idle;
  std::array<MethodEncoder*, 256> encoders_{};
  uint64_t filesWritten_ = 0;
  bool continuesSolid_ = false;  // the next entry may continue the previous one's solid state
  std::string spillFolder_;      // where scratch files for packed data go first
  std::string inputError_;
};

}  // namespace kvr
