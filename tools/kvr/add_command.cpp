// Archive creation: checks that nothing is overwritten unasked, collects the sources, then writes
// them in order. A failed or cancelled run removes every file it wrote, so no half archive remains.
#include "kvr/add_command.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "archiver/archive_writer.h"
#include "archiver/volume_name.h"
#include "kvr/archive_protection.h"
#include "kvr/display_text.h"
#include "kvr/exit_status.h"
#include "kvr/interrupt.h"
#include "kvr/source_list.h"
#include "kvr/source_packing.h"
#include "platform/file.h"
#include "util/exit_code.h"

namespace kvr::tool {
namespace {

namespace fs = std::filesystem;

// symlink_status checks the link itself, so a dangling symbolic link counts as existing; errors
// are discarded.
bool PathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A file in the archive's folder that a volume set of this archive would overwrite ("name.NNN").
std::string FindVolumeNamedFile(const std::string& archive) {
  const std::string first = VolumeFilePath(archive, 1);
  const fs::path folder = fs::path(first).parent_path();
  std::string stem = fs::path(first).filename().string();
  // With a first volume of "arc.001" the stem is "arc.". Any entry that is the stem followed by
  // three or more digits and nothing else, such as "arc.0042", is reported. A folder that cannot
  // be read ends the search with nothing found.
  stem.resize(stem.size() - 3);  // keeps the dot in front of "001"
  std::error_code ec;
  // An empty parent means the archive was named relative to the current folder.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < stem.size() + 3 || name.compare(0, stem.size(), stem) != 0) continue;
    const std::string_view digits = std::string_view(name).substr(stem.size());
    if (digits.find_first_not_of("0123456789") == std::string_view::npos) return it->path().string();
  }
  return {};
}

void CheckRequest(const AddRequest& request) {
  // -f skips both checks, leaving any overwriting to the writer.
  if (request.force) return;
  if (PathExists(request.archive))
    throw UsageError("'" + Printable(request.archive) + "' exists already; use -f to replace it");
  if (request.volumeSize != 0) {
    const std::string clash = FindVolumeNamedFile(request.archive);
    if (!clash.empty())
      throw UsageError("'" + Printable(clash) + "' would be overwritten by a volume; use -f to replace it");
  }
}

// The archive and the existing volumes of an earlier set under its name: never added to itself.
std::vector<std::string> ArchiveFiles(const std::string& archive) {
  std::vector<std::string> files{archive};
  // Stops at the first missing number, so with .001 and .003 present only .001 is left out of the
  // sources.
  for (unsigned k = 1; PathExists(VolumeFilePath(archive, k)); ++k) files.push_back(VolumeFilePath(archive, k));
  return files;
}

WriterOptions OptionsFor(const AddRequest& request) {
  WriterOptions options = PackingOptions(request.solid, request.hasComment, request.comment);
  options.volumeSize = request.volumeSize;
  return options;
}

// Deletes every path the writer reports as a volume it wrote, then maps the code to the exit
// status.
int Abandon(ArchiveWriter& writer, ErrorCode code, const std::string& message) {
  std::cerr << "kvr: " << message << "\n";
  for (const std::string& path : writer.VolumePaths()) DeleteFileAt(path.c_str());
  return ExitCodeFor(code);
}

}  // namespace

// The order matters. CheckRequest runs before ProtectionSetup, so a refused request never prompts
// for a password. The scan and its report come before Create, so bad sources leave nothing on
// disk. protection is declared before writer and so outlives it, which the raw pointers that Apply
// stores need.
int RunAdd(AddRequest& request) {
  PackingSetup packing(request.packing);
  CheckRequest(request);
  const ProtectionSetup protection(request.protection);
  packing.SetEncryptor(protection.Encryptor());
  const SourceScan scan = CollectSources(request.paths, WalkOptions(request.packing, ArchiveFiles(request.archive)));
  if (const int status = ReportScan(scan); status != 0) return status;

  const InterruptScope interrupts;
  ArchiveWriter writer;
  WriterOptions options = OptionsFor(request);
  protection.Apply(options);
  PackingProgress progress(TotalSize(scan.items), request.verbose);
  // The progress object is handed to the writer only when Active reports it should show anything.
  if (progress.Active()) options.progress = &progress;
  if (writer.Create(request.archive, options) != ERR_NONE)
    return Abandon(writer, writer.Error(), Printable(writer.ErrorText()));
  packing.Attach(writer);
  const PackOutcome outcome = PackSources(writer, scan.items, packing, request.verbose, progress);
  if (outcome.code != ERR_NONE) return Abandon(writer, outcome.code, outcome.message);
  if (writer.Finish() != ERR_NONE) return Abandon(writer, writer.Error(), Printable(writer.ErrorText()));
  return FinishedStatus(scan, outcome);
}

}  // namespace kvr::tool
