// Entry assembly and placement. Stored files from disk are streamed (one pass for the CRC, one to
// copy, which checks the CRC again: a file changed in between fails the archive rather than leaving
// an entry that cannot be extracted). Everything that is encoded or encrypted is packed as it is
// read into a PackedSpill (memory, then a scratch file), because the header, which comes first,
// needs the packed size; it is copied into place behind the header from there. Packing and placing
// are separate steps (PackedFile), so that entries can be packed elsewhere and placed here in order.
#include "archiver/archive_writer.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "archiver/entry_input.h"
#include "archiver/entry_text.h"
#include "archiver/packed_file.h"
#include "archiver/packed_spill.h"
#include "format/methods.h"
#include "platform/file_info.h"
#include "platform/file_time.h"
#include "platform/fs_paths.h"
#include "util/crc32.h"
#include "util/crc32_shift.h"
#include "util/path.h"

namespace kvr {

namespace {

constexpr size_t kCopyChunk = 64 * 1024;

constexpr const char* kScratchName = "the packed data's scratch file";

// Reads exactly `size` bytes, or fails.
bool ReadExactly(FileHandle file, void* buffer, size_t size) {
  return ReadBytes(buffer, size, file) == int64_t(size);
}

// The source of an entry could not be read (`error`: the system's reason, 0 when unknown); the entry
// is left out and the archive goes on. Unless the read ended because the run was cancelled: that ends
// the archive.
void NoteInputFailure(PackedFile& entry, int error) {
  if (entry.input != nullptr && entry.input->Cancelled()) {
    entry.failure.Fail(ERR_CANCELLED, "cancelled");
    return;
  }
  entry.inputError = "cannot read '" + entry.path + "'";
  if (error != 0) entry.inputError += ": " + SystemErrorText(error);
}

ErrorCode CopyStored(EntryInput& input, ByteSink& output) {
  std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(input.Size(), kCopyChunk)));
  for (uint64_t left = input.Size(); left > 0;) {
    const std::span<uint8_t> chunk = std::span(buffer).first(size_t(std::min<uint64_t>(left, buffer.size())));
    if (!input.Read(chunk)) return ERR_FILE_ACCESS;
    if (!output.Write(chunk)) return ERR_WRITE;
    left -= chunk.size();
  }
  return ERR_NONE;
}

}  // namespace

// Where an entry's packed bytes come from: memory, or (stored files) the source file itself, whose
// bytes are checked against the CRC of the first pass as they are copied.
struct ArchiveWriter::PackedSource {
  const uint8_t* memory = nullptr;
  FileHandle file = kInvalidFile;
  std::string path;
  bool checkCrc = false;
  uint32_t crc = kCrcPreset;  // of the bytes copied so far, while checkCrc
};

EntryMetadata MetadataFromTime(FileTime writeUtc, uint32_t attributes) {
  EntryMetadata info;
  info.attributes = attributes;
  DosDateTime dos;
  info.dosTime = UtcToDos(writeUtc, dos) ? dos.Packed() : kDefaultEntryDosTime;
  info.hasFileTimes = true;
  info.creation = info.access = info.write = writeUtc;
  return info;
}

bool ReadEntryMetadata(const char* path, EntryMetadata& info) {
  uint32_t attributes = 0;
  FileTime write = 0;
  uint32_t permissions = 0;
  if (!GetAttributesAt(path, attributes) || !LastWriteTime(path, write) || !GetPermissionsAt(path, permissions))
    return false;
  info = MetadataFromTime(write, attributes);
  info.hasPermissions = true;
  info.permissions = permissions;
  return true;
}

ErrorCode ArchiveWriter::Create(const std::string& path, const WriterOptions& options) {
  return Start(path, kInvalidFile, options);
}

ErrorCode ArchiveWriter::Attach(FileHandle file, const std::string& path, const WriterOptions& options) {
  if (file == kInvalidFile) return status_.Fail(ERR_BAD_PARAMETER, "no output file to attach to");
  return Start(path, file, options);
}

ErrorCode ArchiveWriter::Start(const std::string& path, FileHandle attached, const WriterOptions& options) {
  if (state_ != State::Idle) return status_.Fail(ERR_BAD_PARAMETER, "the archive writer is already in use");
  options_ = options;
  spillFolder_ = CopyFolderPart(path);
  VolumeSettings settings;
  settings.volumeSize = options.volumeSize;
  settings.mainFlags = options.extraMainFlags;
  if (options.solid) settings.mainFlags |= main_flag::kSolid;
  if (options.signer != nullptr) settings.mainFlags |= main_flag::kSigned;
  settings.headerEncryptor = options.headerEncryptor;
  if (options.comment && BuildComment(*options.comment, settings.comment, status_) != ERR_NONE) return status_.code;
  state_ = State::Open;
  return volumes_.Open(path, attached, settings);
}

void ArchiveWriter::RegisterEncoder(uint8_t method, MethodEncoder* encoder) { encoders_[method] = encoder; }

ErrorCode ArchiveWriter::CheckOpen() {
  if (status_.Failed()) return status_.code;
  if (state_ != State::Open) return status_.Fail(ERR_BAD_PARAMETER, "the archive is not open for writing");
  return ERR_NONE;
}

ErrorCode ArchiveWriter::BuildComment(const CommentText& comment, std::vector<uint8_t>& out,
                                     WriteStatus& status) const {
  std::string bytes;
  if (!MakeCommentBytes(comment.utf8, comment.kind, bytes)) {
    return status.Fail(ERR_BAD_PARAMETER, comment.kind == CommentTextKind::Oem
                                              ? "the comment has characters the OEM code page lacks"
                                              : "the comment is not valid UTF-8");
  }
  if (!BuildCommentBlock(bytes, comment.kind, out)) {
    return status.Fail(ERR_BAD_PARAMETER, "comment too long: " + std::to_string(bytes.size()) +
                                              " bytes to store, at most " + std::to_string(kMaxCommentTextBytes) +
                                              " fit");
  }
  return ERR_NONE;
}

// The blocks behind an entry's header: the "PHKV" times, the permissions, then the comment; flags
// announce them, each extra block the next one.
ErrorCode ArchiveWriter::BuildTail(const EntryMetadata& info, const EntryWriteOptions& options, uint16_t& flags,
                                   std::vector<std::vector<uint8_t>>& tail, WriteStatus& status) const {
  const bool times = options_.fileTimes && info.hasFileTimes;
  const bool permissions = options_.permissions && info.hasPermissions;
  if (times || permissions) flags |= file_flag::kExtraFollows;
  if (times) tail.push_back(BuildTimesExtraBlock(info.creation, info.access, info.write, permissions));
  if (permissions) tail.push_back(BuildPermissionsExtraBlock(info.permissions, false));
  if (options.comment) {
    flags |= file_flag::kComment;
    tail.emplace_back();
    if (BuildComment(*options.comment, tail.back(), status) != ERR_NONE) return status.code;
  }
  return ERR_NONE;
}

PackingTools ArchiveWriter::OwnTools(const EntryWriteOptions& options) const {
  PackingTools tools;
  tools.encoder = options.method == method::kStored ? nullptr : encoders_[options.method];
  tools.progress = options_.progress;
  return tools;
}

ErrorCode ArchiveWriter::AddData(std::span<const uint8_t> data, std::string_view name,
                                 const EntryMetadata& info, const EntryWriteOptions& options) {
  if (CheckOpen() != ERR_NONE) return status_.code;
  PackedFile entry;
  entry.name = name;
  entry.options = options;
  entry.input = std::make_unique<MemoryEntryInput>(data);
  PackInput(entry, info, OwnTools(options));
  return PlaceFile(entry);
}

ErrorCode ArchiveWriter::AddFile(const std::string& path, std::string_view name,
                                 const EntryWriteOptions& options) {
  if (CheckOpen() != ERR_NONE) return status_.code;
  PackedFile entry;
  entry.path = path;
  entry.name = name;
  entry.options = options;
  PackFile(entry, OwnTools(options));
  return PlaceFile(entry);
}

void ArchiveWriter::PackFile(PackedFile& entry, const PackingTools& tools) const {
  if (IsFolder(entry.path.c_str())) {
    entry.failure.Fail(ERR_BAD_PARAMETER, entry.path + " is a folder; add it as a directory");
    return;
  }
  EntryMetadata info;
  errno = 0;
  entry.file.Reset(OpenFile(entry.path.c_str(), "r"));
  const int64_t size = entry.file.IsOpen() ? FileSize(entry.file.Get()) : -1;
  if (size < 0 || !ReadEntryMetadata(entry.path.c_str(), info)) return NoteInputFailure(entry, errno);
  if (tools.progress != nullptr) tools.progress->EntryStarted(entry.name, uint64_t(size));
  entry.input = std::make_unique<FileEntryInput>(entry.file.Get(), uint64_t(size), tools.progress);
  entry.input->StopWhen(tools.stop);
  entry.input->CancelWhen(options_.cancelled);
  PackInput(entry, info, tools);
}

void ArchiveWriter::PackInput(PackedFile& entry, const EntryMetadata& info, const PackingTools& tools) const {
  if (entry.options.method == method::kStored && entry.options.encryptor == nullptr) {
    if (PrepareFile(entry, info)) ScanStored(entry);
    return;
  }
  PackEncoded(entry, info, tools);
}

bool ArchiveWriter::PrepareFile(PackedFile& entry, const EntryMetadata& info) const {
  const EntryWriteOptions& options = entry.options;
  if (options.dictionaryCode > kMaxDictionaryCode) {
    entry.failure.Fail(ERR_BAD_PARAMETER, "dictionary code " + std::to_string(options.dictionaryCode) + " is above 15");
    return false;
  }
  StoredName stored = MakeStoredName(entry.name, options_.oemNames);
  entry.nameBytes = std::move(stored.bytes);
  uint16_t flags = uint16_t(options.dictionaryCode << file_flag::kDictionaryShift);
  if (stored.oem) flags |= file_flag::kOemName;
  if (ContinuesSolid()) flags |= file_flag::kSolid;
  if (options.encryptor != nullptr) flags |= options.encryptor->HeaderFlags();
  entry.tail.clear();
  if (BuildTail(info, options, flags, entry.tail, entry.failure) != ERR_NONE) return false;
  FileHeaderFields& fields = entry.fields;
  fields.flags = flags;
  fields.filterHeader = options.filterHeader;
  fields.creatorByte = options.creatorByte;
  fields.versionNeeded = options.versionNeeded;
  fields.method = options.method;
  fields.attributes = info.attributes;
  fields.dosTime = info.dosTime;
  fields.force64BitSizes = options.force64BitSizes;
  return true;
}

// A stored entry without encryption: one pass for the CRC; when placed, the bytes are copied from
// where the input has them (its file or memory).
void ArchiveWriter::ScanStored(PackedFile& entry) const {
  EntryInput& input = *entry.input;
  entry.spill.reset();
  input.WatchOutput(nullptr);
  if (!input.Rewind()) return NoteInputFailure(entry, input.Error());
  std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(input.Size(), kCopyChunk)));
  for (uint64_t left = input.Size(); left > 0;) {
    const std::span<uint8_t> chunk = std::span(buffer).first(size_t(std::min<uint64_t>(left, buffer.size())));
    if (!input.Read(chunk)) return NoteInputFailure(entry, input.Error());
    left -= chunk.size();
  }
  entry.fields.crc = input.Crc();
  if (!input.Rewind()) return NoteInputFailure(entry, input.Error());
  entry.fields.unpackedSize = entry.fields.packedSize = input.Size();
}

// An entry that is encoded or encrypted: packed into a spill as it is read.
void ArchiveWriter::PackEncoded(PackedFile& entry, const EntryMetadata& info, const PackingTools& tools) const {
  const EntryWriteOptions& options = entry.options;
  if (options.method != method::kStored && tools.encoder == nullptr) {
    entry.failure.Fail(ERR_UNKNOWN_METHOD, "no encoder for method " + std::to_string(options.method));
    return;
  }
  if (!PrepareFile(entry, info)) return;
  EntryInput& input = *entry.input;
  entry.spill = std::make_unique<PackedSpill>(spillFolder_, options_.packedMemory, options.encryptor);
  const PackedSpill& spill = *entry.spill;
  const bool mayStore = MayStore(options);
  if (mayStore) input.WatchOutput(spill.SizeCounter());
  const ErrorCode error = Pack(options, tools.encoder, input, *entry.spill);
  if (input.GaveUp() || (error == ERR_NONE && mayStore && spill.Size() >= input.Size())) {
    // Packing does not pay: the entry is stored, which also reads back fastest.
    entry.options.method = method::kStored;
    entry.options.dictionaryCode = 0;
    entry.options.filterHeader = 0;
    if (PrepareFile(entry, info)) ScanStored(entry);
    return;
  }
  if (error != ERR_NONE) return PackFailure(entry, error);
  const std::span<const uint8_t> prefix =
      tools.encoder != nullptr ? tools.encoder->CrcPrefix() : std::span<const uint8_t>();
  entry.fields.crc = input.Crc();
  if (!prefix.empty())
    entry.fields.crc =
        ChainCrc32(UpdateCrc32(kCrcPreset, prefix.data(), prefix.size()), input.Crc(), input.Size());
  entry.fields.unpackedSize = input.Size();
  entry.fields.packedSize = spill.Size();
}

ErrorCode ArchiveWriter::Pack(const EntryWriteOptions& options, MethodEncoder* encoder, EntryInput& input,
                              PackedSpill& spill) const {
  ErrorCode error = spill.Begin();
  if (error != ERR_NONE) return error;
  if (encoder == nullptr) {
    error = CopyStored(input, spill);
  } else {
    const EncodeRequest request{options.method, options.dictionaryCode, options.filterHeader, ContinuesSolid(),
                                input.Size()};
    error = encoder->EncodeStream(request, input, spill);
  }
  return error != ERR_NONE ? error : spill.End();
}

// Nothing of the entry reached the archive. An encoder's solid state has run ahead of it, though, so
// the next entry starts afresh.
void ArchiveWriter::PackFailure(PackedFile& entry, ErrorCode error) const {
  entry.solidBroken = true;
  const EntryInput& input = *entry.input;
  if (input.Failed() && !entry.path.empty()) {
    if (input.Error() != 0 || input.Cancelled()) return NoteInputFailure(entry, input.Error());
    entry.inputError = "'" + entry.path + "' changed while it was being packed";
    return;
  }
  const PackedSpill& spill = *entry.spill;
  if (spill.Failed()) {
    std::string text = "cannot hold the packed data of '" + entry.name + "'";
    if (spill.Error() != 0) text += ": " + SystemErrorText(spill.Error());
    entry.failure.Fail(error == ERR_NONE ? ERR_WRITE : error, text);
    return;
  }
  entry.failure.Fail(error, "method " + std::to_string(entry.options.method) + " failed");
}

bool ArchiveWriter::MayStore(const EntryWriteOptions& options) const {
  // In a solid archive the next entry continues from this one's packed stream, so it must stay packed.
  return options_.storeIncompressible && !options_.solid && options.method != method::kStored &&
         options.encryptor == nullptr;
}

bool ArchiveWriter::ContinuesSolid() const { return options_.solid && continuesSolid_; }

ErrorCode ArchiveWriter::PlaceFile(PackedFile& entry) {
  if (CheckOpen() != ERR_NONE) return status_.code;
  if (entry.solidBroken) continuesSolid_ = false;
  if (entry.failure.Failed()) return status_.Fail(entry.failure.code, entry.failure.text);
  inputError_ = entry.inputError;
  if (!inputError_.empty()) return ERR_FILE_ACCESS;
  entry.fields.name = entry.nameBytes;
  PackedSource source;
  if (entry.spill == nullptr) {
    source.memory = entry.input->Memory();
    source.file = entry.input->File();
    source.path = entry.path;
    source.checkCrc = source.memory == nullptr;
  } else if (!entry.spill->Spilled()) {
    source.memory = entry.spill->Memory();
  } else {
    source.file = entry.spill->File();
    source.path = kScratchName;
    if (source.file == kInvalidFile) return status_.Fail(ERR_WRITE, std::string("cannot read back ") + kScratchName);
  }
  return WriteFileEntry(entry.fields, entry.tail, source);
}

// Places one file entry, splitting its packed data over volumes: the header group must fit whole
// into a volume, the data takes what room is left and continues in the next one. A part without
// data is avoided unless asked for: a reader that copies stored data only while packed bytes are
// left would never reach the next volume from it.
ErrorCode ArchiveWriter::WriteFileEntry(FileHeaderFields fields,
                                        const std::vector<std::vector<uint8_t>>& tail, PackedSource& source) {
  fields.force64BitSizes = UsesWideSizes(fields);  // every part keeps the layout the whole entry needs
  if (BuiltFileHeaderSize(fields) > kMaxBlockSize)
    return status_.Fail(ERR_BAD_PARAMETER, "entry name too long");
  const uint16_t continuedFlags =
      uint16_t((fields.flags | file_flag::kContinued) & ~(file_flag::kExtraFollows | file_flag::kComment));
  uint64_t remaining = fields.packedSize;
  for (bool first = true;;) {
    FileHeaderFields part = fields;
    if (!first) part.flags = continuedFlags;
    uint64_t groupSize = volumes_.FramedSize(BuiltFileHeaderSize(part));
    for (const auto& block : tail) groupSize += first ? volumes_.FramedSize(block.size()) : 0;
    if (volumes_.MakeRoom(groupSize) != ERR_NONE) return status_.code;
    part.packedSize = std::min(remaining, volumes_.Room() - groupSize);
    if (part.packedSize == 0 && remaining > 0) {
      if (volumes_.Fresh())
        return status_.Fail(ERR_BAD_PARAMETER, "the volume size leaves no room for packed data");
      if (!options_.allowEmptyParts) {
        if (volumes_.NextVolume() != ERR_NONE) return status_.code;
        continue;  // the entry starts in the next volume with its data
      }
    }
    if (part.packedSize < remaining) part.flags |= file_flag::kContinues;
    std::vector<uint8_t> header;
    BuildFileHeader(part, header);
    if (volumes_.WriteBlock(std::move(header)) != ERR_NONE) return status_.code;
    for (const auto& block : tail) {
      if (first && volumes_.WriteBlock(block) != ERR_NONE) return status_.code;
    }
    if (CopyPacked(source, part.packedSize) != ERR_NONE) return status_.code;
    remaining -= part.packedSize;
    if (remaining == 0) break;
    if (volumes_.NextVolume() != ERR_NONE) return status_.code;
    first = false;
  }
  if (source.checkCrc && source.crc != fields.crc)
    return status_.Fail(ERR_FILE_ACCESS, source.path + " changed while it was being copied");
  ++filesWritten_;
  continuesSolid_ = true;
  return ERR_NONE;
}

ErrorCode ArchiveWriter::CopyPacked(PackedSource& source, uint64_t count) {
  if (source.memory != nullptr) {
    if (volumes_.WriteData(source.memory, size_t(count)) != ERR_NONE) return status_.code;
    source.memory += count;
    return ERR_NONE;
  }
  std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(count, kCopyChunk)));
  for (uint64_t left = count; left > 0;) {
    if (options_.cancelled != nullptr && options_.cancelled()) return status_.Fail(ERR_CANCELLED, "cancelled");
    const size_t chunk = size_t(std::min<uint64_t>(left, buffer.size()));
    if (!ReadExactly(source.file, buffer.data(), chunk)) {
      return status_.Fail(ERR_FILE_ACCESS, source.path + " changed while it was being copied");
    }
    if (source.checkCrc) source.crc = UpdateCrc32(source.crc, buffer.data(), chunk);
    if (volumes_.WriteData(buffer.data(), chunk) != ERR_NONE) return status_.code;
    left -= chunk;
  }
  return ERR_NONE;
}

ErrorCode ArchiveWriter::AddDirectory(std::string_view name, const EntryMetadata& info,
                                      const EntryWriteOptions& options) {
  if (CheckOpen() != ERR_NONE) return status_.code;
  const StoredName stored = MakeStoredName(name, options_.oemNames);
  uint16_t flags = stored.oem ? file_flag::kOemName : 0;
  std::vector<std::vector<uint8_t>> tail;
  if (BuildTail(info, options, flags, tail, status_) != ERR_NONE) return status_.code;
  std::vector<uint8_t> header;
  if (!BuildDirectoryHeader(flags, info.attributes | kAttrDirectory, stored.bytes, header)) {
    return status_.Fail(ERR_BAD_PARAMETER, "directory name too long");
  }
  uint64_t groupSize = volumes_.FramedSize(header.size());
  for (const auto& block : tail) groupSize += volumes_.FramedSize(block.size());
  if (volumes_.MakeRoom(groupSize) != ERR_NONE) return status_.code;
  if (volumes_.WriteBlock(std::move(header)) != ERR_NONE) return status_.code;
  for (auto& block : tail) {
    if (volumes_.WriteBlock(std::move(block)) != ERR_NONE) return status_.code;
  }
  return ERR_NONE;
}

// A block that must not be split from the `dataBytes` zero bytes behind it.
ErrorCode ArchiveWriter::WriteTrailer(std::vector<uint8_t> block, uint64_t dataBytes) {
  if (volumes_.MakeRoom(volumes_.FramedSize(block.size()) + dataBytes) != ERR_NONE) return status_.code;
  if (volumes_.WriteBlock(std::move(block)) != ERR_NONE) return status_.code;
  const std::vector<uint8_t> zeros(size_t(std::min<uint64_t>(dataBytes, kCopyChunk)));
  for (uint64_t left = dataBytes; left > 0;) {
    const size_t chunk = size_t(std::min<uint64_t>(left, zeros.size()));
    if (volumes_.WriteData(zeros.data(), chunk) != ERR_NONE) return status_.code;
    left -= chunk;
  }
  return ERR_NONE;
}

ErrorCode ArchiveWriter::WriteSignature() {
  SignatureContent content;
  const ErrorCode error = options_.signer->Sign(volumes_.Current(), volumes_.Position(), content);
  if (error != ERR_NONE) return status_.Fail(error, "signing failed");
  if (volumes_.RestorePosition() != ERR_NONE) return status_.code;
  return volumes_.WriteBlock(BuildSignatureBlock(content.hashKind, content.certificate, content.signature));
}

ErrorCode ArchiveWriter::Finish(const FinishOptions& options) {
  if (CheckOpen() != ERR_NONE) return status_.code;
  if (options.recovery) {
    const RecoveryRecord& r = *options.recovery;
    uint64_t area = 0;
    if (!ComputeRecoveryArea(r.blockCount, r.sectorCount, area)) {
      return status_.Fail(ERR_BAD_PARAMETER, "recovery data area too large");
    }
    if (WriteTrailer(BuildRecoveryBlock(r.recoveryValue, r.blockCount, r.sectorCount), area) != ERR_NONE) {
      return status_.code;
    }
  }
  const bool signing = options_.signer != nullptr;
  if (options.endBlock && !signing && WriteTrailer(BuildEndBlock(), 0) != ERR_NONE) return status_.code;
  if (signing && volumes_.MakeRoom(volumes_.FramedSize(kSignatureBlockSize)) != ERR_NONE) return status_.code;
  if (volumes_.MarkLast() != ERR_NONE) return status_.code;
  if (signing && WriteSignature() != ERR_NONE) return status_.code;
  volumes_.Close();
  state_ = State::Finished;
  return ERR_NONE;
}

}  // namespace kvr
