// The one walk over an archive's headers, volume after volume, shared by listing and by extraction
// and testing. The visitor sees each volume start, every file and directory header, and each volume
// end; the walk itself only opens volumes, reads headers and decides when to stop.
#pragma once

#include "engine/callbacks.h"
#include "engine/error_sink.h"
#include "engine/file_entry.h"
#include "engine/header_cursor.h"

namespace kvr {

class VolumeVisitor {
 public:
  virtual ~VolumeVisitor() = default;
  // The cursor stands at the first header of a newly opened volume. False: visit none of its headers.
  virtual bool VolumeStarted() { return true; }
  // A file or directory header. False stops the walk.
  virtual bool Visit(FileEntry& entry) = 0;
  // The volume's headers are read (or the visits stopped).
  virtual void VolumeEnded() {}
};

// Walks from the cursor's first volume to the last one of the set, or until the visitor stops or a
// failure is stored. A missing volume ends the walk, unless `prompt` is given to ask for its folder.
// The cursor is rewound to the first volume afterwards.
void WalkVolumes(HeaderCursor& cursor, VolumeVisitor& visitor, EngineCallbacks* prompt, ErrorSink errors);

}  // namespace kvr
