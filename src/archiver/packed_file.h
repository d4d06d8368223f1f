// One file entry between its two steps in the writer: packing (reading the source, packing it into a
// spill, settling the header fields), which touches nothing shared and may run on any thread, and
// placing (writing header and data into the archive), which runs on the writer's thread in entry order.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/entry_input.h"
#include "archiver/packed_spill.h"
#include "platform/file.h"

namespace kvr {

// What packing one entry uses besides the writer's settings.
struct PackingTools {
  MethodEncoder* encoder = nullptr;        // for the entry's method; nullptr for method 0
  WriteProgress* progress = nullptr;       // told of the entry and of the bytes read
  const std::atomic<bool>* stop = nullptr;  // once set, reading the source fails (the run is ending)
};

struct PackedFile {
  // What to pack. options.encryptor is the cipher packing uses (a copy of the caller's on another thread).
  std::string path;  // empty for data from memory
  std::string name;
  EntryWriteOptions options;

  // What packing left: a failure that ends the archive, or a source that could not be read (left
  // out, the archive goes on), or the entry ready to be placed.
  WriteStatus failure;
  std::string inputError;
  bool solidBroken = false;  // an encoder ran and failed: a solid archive's next entry starts afresh
  FileHeaderFields fields;   // fields.name is set from nameBytes when placed
  std::string nameBytes;
  std::vector<std::vector<uint8_t>> tail;
  ScopedFile file;
  std::unique_ptr<EntryInput> input;
  std::unique_ptr<PackedSpill> spill;  // nullptr: the data is copied from the input as it is

  bool Failed() const { return failure.Failed() || !inputError.empty(); }
};

}  // namespace kvr
