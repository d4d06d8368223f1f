// Turning the bytes of one header block into FileEntry fields. Each decoder checks the block's
// declared size against every field it reads; the callers have checked the block's CRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file_entry.h"

namespace kvr {

// Declared size and flags of a block.
size_t DeclaredSize(const uint8_t* block);
uint16_t BlockFlags(const uint8_t* block);

// A stored name as UTF-8 with '\' separators; directories end with '\'. Unless `keepAbsolute`, a
// drive or server root is removed.
std::string NormalizeName(const uint8_t* bytes, size_t length, bool oem, bool directory, bool keepAbsolute);
// File ('D') and directory ('V') headers; false when a field lies outside the block.
bool DecodeFileHeader(const uint8_t* block, size_t size, bool keepAbsolute, FileEntry& entry);
bool DecodeDirectoryHeader(const uint8_t* block, size_t size, bool keepAbsolute, FileEntry& entry);
// An extra block at file position `position`: times and permissions are taken, other known tags
// remembered by place, the rest skipped.
void ReadExtraBlock(const uint8_t* block, size_t size, int64_t position, FileEntry& entry);
// The comment text of a comment block (UTF-8), from its encoding flags.
std::string DecodeComment(const uint8_t* block, size_t headerSize, int32_t& length);

}  // namespace kvr
