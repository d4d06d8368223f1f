// Packing collected files and folders into an archive writer. `a` and `sfx` both pack through here,
// so a self-extractor carries the very entries, names and options that `kvr a` would store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/packing_pool.h"
#include "archiver/lz/huffman_lz_encoder.h"
#include "archiver/multimedia/method5_encoder.h"
#include "archiver/ppm/method6_encoder.h"
#include "archiver/lz/range_lz_encoder.h"
#include "kvr/packing_progress.h"
#include "kvr/requests.h"
#include "kvr/source_list.h"

namespace kvr::tool {

// The packing request checked and turned into what the writer needs: entry options and the encoders
// (one per archive, so solid archives continue from entry to entry). PCM WAVE files get method 5
// when it is asked for (other files are then stored) and under methods 1-4 with automatic filters;
// method 6 packs every file with the PPM model, method 7 with the range-coded LZ encoder.
class PackingSetup {
 public:
  // Throws UsageError for a method, dictionary or filter that cannot be written.
  explicit PackingSetup(const PackingRequest& request);
  // Registers the encoder with the writer (nothing for the stored method).
  void Attach(ArchiveWriter& writer);
  // Encrypts every file entry with `encryptor` (nullptr: none); the caller keeps it.
  void SetEncryptor(EntryEncryptor* encryptor) { entryOptions_.encryptor = audioOptions_.encryptor = encryptor; }
  // The options for one file or folder.
  const EntryWriteOptions& OptionsFor(const SourceItem& item) const;
  // Files packed at once (-j, else one per hardware thread).
  unsigned Threads() const { return threads_; }

 private:
  unsigned threads_ = 1;
  EntryWriteOptions entryOptions_;
  EntryWriteOptions audioOptions_;
  bool audioForWave_ = false;
  std::unique_ptr<HuffmanLzEncoder> encoder_;
  std::unique_ptr<Method5Encoder> audioEncoder_;
  std::unique_ptr<Method6Encoder> ppmEncoder_;
  std::unique_ptr<RangeLzEncoder> rangeEncoder_;
};

// "32k", "4m", "8m" (a power of two from 32 KiB to the method's largest: 8 MiB for methods 1-4, 1 GiB
// for method 7) as a dictionary code; throws UsageError.
uint8_t ParseDictionary(const std::string& text, int method = 4);
// "64m" (whole MiB from 1m to 1023m) as method 6's model memory in MiB; throws UsageError.
uint32_t ParseModelMemory(const std::string& text);

WriterOptions PackingOptions(bool solid, bool hasComment, const std::string& comment);
// The walk's options from a request: the archive's own files left out, the exclusions, links.
SourceOptions WalkOptions(const PackingRequest& request, std::vector<std::string> archiveFiles);
// Prints the scan's notes, warnings and refusals. 0 when packing may start; otherwise the error has
// been printed and the exit status is returned (nothing is to be written).
int ReportScan(const SourceScan& scan);
// The bytes of every file, for the progress line.
uint64_t TotalSize(const std::vector<SourceItem>& items);

struct PackOutcome {
  ErrorCode code = ERR_NONE;  // the failure that ends the archive, or ERR_NONE
  std::string message;        // a printable sentence for it
  size_t unreadable = 0;      // files left out because they could not be read (each warned about)
};
// Adds every item in order, packing up to packing.Threads() files at once; a file that cannot be read
// is warned about and left out, in its turn. Stops at the first failure of the writer or at an
// interrupt (ERR_CANCELLED).
PackOutcome PackSources(ArchiveWriter& writer, const std::vector<SourceItem>& items, const PackingSetup& packing,
                        bool verbose, PackingProgress& progress);
// The exit status of a finished archive: 1 when files were left out unread.
int FinishedStatus(const SourceScan& scan, const PackOutcome& outcome);

}  // namespace kvr::tool
