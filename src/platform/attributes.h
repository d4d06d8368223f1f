// Windows file attributes as the archive stores them, mapped onto POSIX permissions: read-only on a
// file removes its write bits (clearing it gives them back as the umask allows). Read-only on a folder,
// and hidden, system, archive and the rest, are recorded in archives but have no effect here. Entries
// that carry their POSIX permission bits get those instead, under the umask.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace kvr {

inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
inline constexpr uint32_t kAttrNormal = 0x80;
inline constexpr uint32_t kAttrTemporary = 0x100;
inline constexpr uint32_t kAttrSparse = 0x200;
inline constexpr uint32_t kAttrReparsePoint = 0x400;
inline constexpr uint32_t kAttrCompressed = 0x800;
inline constexpr uint32_t kAttrOffline = 0x1000;
inline constexpr uint32_t kAttrEncrypted = 0x4000;

// 0, or the errno value.
int SetAttributesAt(const char* path, uint32_t attributes);
// Directory or archive, plus read-only when the owner may not write. False when the path is missing.
bool GetAttributesAt(const char* path, uint32_t& attributes);
// SetAttributesAt on an open handle; anything but a regular file is left alone.
int SetAttributesOf(FileHandle file, uint32_t attributes);
// Sets archive only (clears read-only): 0, or the errno value.
int ResetAttributes(const char* path);

// The permission bits (st_mode & 07777) of a file or folder, links followed. False when missing.
bool GetPermissionsAt(const char* path, uint32_t& permissions);
// Gives an open file or folder the read, write and execute bits of `permissions` less the umask; the
// set-user-ID, set-group-ID and sticky bits are never set. 0, or the errno value.
int SetPermissionsOf(FileHandle handle, uint32_t permissions);

}  // namespace kvr
