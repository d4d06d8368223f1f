// Volume after volume: open, hand every entry header to the visitor, and go on to the next volume of
// a set while the main header says one follows.
#include "engine/volume_walk.h"

namespace kvr {
namespace {

// False when the visitor stopped.
bool VisitVolume(HeaderCursor& cursor, VolumeVisitor& visitor) {
  bool keepGoing = visitor.VolumeStarted();
  FileEntry entry;
  while (keepGoing && cursor.Next(entry))
    if (entry.isEntry) keepGoing = visitor.Visit(entry);
  visitor.VolumeEnded();
  return keepGoing;
}

}  // namespace

void WalkVolumes(HeaderCursor& cursor, VolumeVisitor& visitor, EngineCallbacks* prompt, ErrorSink errors) {
  cursor.Rewind();
  while (cursor.OpenVolume()) {
    const bool keepGoing = VisitVolume(cursor, visitor);
    // An entry may have carried the cursor into a later volume; the set goes on from there.
    const MainHeader& main = cursor.Main();
    if (!keepGoing || errors.Failed() || !main.multiVolume || main.lastVolume) break;
    cursor.AllowContinued(true);
    if (!cursor.NextVolumePath(prompt)) break;
  }
  cursor.Rewind();
}

}  // namespace kvr
