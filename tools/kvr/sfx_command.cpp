// Self-extractor creation. Everything that can be refused (options, settings, language, stub, the
// layout limits, the sources) is settled before the output is created; a failure after that removes
// the output, so no self-extractor that cannot run is left behind. The finished file is checked once
// more the way the engine will open it.
#include "kvr/sfx_command.h"

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "archiver/sfx_builder.h"
#include "engine/archive_engine.h"
#include "format/block_format.h"
#include "format/payload_header.h"
#include "frontend/string_table.h"
#include "kvr/archive_protection.h"
#include "kvr/archive_start.h"
#include "kvr/default_language.h"
#include "kvr/display_text.h"
#include "kvr/engine_open.h"
#include "kvr/exit_status.h"
#include "kvr/interrupt.h"
#include "kvr/run_program_check.h"
#include "kvr/sfx_setting_fields.h"
#include "kvr/sfx_warnings.h"
#include "kvr/source_list.h"
#include "kvr/source_packing.h"
#include "kvr/stub_location.h"
#include "platform/fs_paths.h"
#include "platform/program_start.h"
#include "util/exit_code.h"

namespace kvr::tool {
namespace {

namespace fs = std::filesystem;

// Archive bytes are copied into the self-extractor in 1 MiB pieces, with an interrupt check before
// each one.
constexpr size_t kCopyChunk = size_t(1) << 20;
// A settings file larger than 1 MiB is refused before it is read.
constexpr uint64_t kMaxSettingsFileBytes = uint64_t(1) << 20;
// A longer stub would put the payload header out of the stub's sight; the builder says so in detail.
constexpr uint64_t kMaxStubBytes = uint64_t(kPayloadSearchStart) + kPayloadSearchWindow;

// A failure with the engine result that sets the exit status.
class SfxFailure : public std::runtime_error {
 public:
  // RunSfx maps this code to the exit status through ExitCodeFor and prints the message after
  // "kvr: ".
  SfxFailure(ErrorCode failure, const std::string& message) : std::runtime_error(message), code(failure) {}
  ErrorCode code;
};

bool PathExists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling symbolic link at the path also counts as
  // existing. Errors are taken through ec rather than thrown.
  return fs::exists(fs::symlink_status(path, ec));
}

std::string Quoted(const std::string& path) { return "'" + Printable(path) + "'"; }

// A whole input file of at most `limit` bytes; `what` names it in messages ("stub").
std::string ReadInputFile(const std::string& path, uint64_t limit, const char* what) {
  ScopedFile file(OpenFile(path.c_str(), "r"));
  if (!file.IsOpen()) throw SfxFailure(ERR_FILE_ACCESS, std::string("cannot open the ") + what + " " + Quoted(path));
  // The size is taken before reading, so the limit is checked without reading an oversized file; a
  // negative size means it could not be found.
  const int64_t size = FileSize(file.Get());
  if (size < 0) throw SfxFailure(ERR_FILE_ACCESS, std::string("cannot read the ") + what + " " + Quoted(path));
  if (uint64_t(size) > limit)
    throw SfxFailure(ERR_BAD_PARAMETER, "the " + std::string(what) + " " + Quoted(path) + " is " +
                                            std::to_string(size) + " bytes long; a " + what + " may have at most " +
                                            std::to_string(limit) + " bytes");
  std::string bytes(size_t(size), '\0');
  // A short read counts as a failure, so the caller always gets exactly size bytes.
  if (ReadBytes(bytes.data(), bytes.size(), file.Get()) != size)
    throw SfxFailure(ERR_FILE_ACCESS, std::string("cannot read the ") + what + " " + Quoted(path));
  return bytes;
}

void CheckRequest(const SfxRequest& request) {
  PackingSetup check(request.packing);
  const ProtectionRequest& protection = request.protection;
  // An archive carried as it is cannot take a password, header encryption or a signature, because
  // its bytes are copied unchanged.
  if (!request.archive.empty() && (protection.password || protection.encryptHeaders ||
                                   protection.headerPasswordGiven || !protection.signingKey.empty()))
    throw UsageError("--archive carries an archive as it is: it cannot be encrypted or signed on the way");
  // The comparison is true both when neither source is given and when both are, so exactly one of
  // paths and --archive must be present.
  if (request.paths.empty() == request.archive.empty())
    throw UsageError("name either the files and folders to pack or an existing archive (--archive)");
  // Without -f an existing output is refused here, before anything is written.
  if (!request.force && PathExists(request.output))
    throw UsageError(Quoted(request.output) + " exists already; use -f to replace it");
  if (!request.archive.empty() && IsSameFile(request.output.c_str(), request.archive.c_str()))
    throw UsageError("the self-extractor cannot replace the archive it is made from");
}

// `assigned` receives the names of the fields the file and the flags set.
SfxSettings LoadSettings(const SfxRequest& request, std::vector<std::string>& assigned) {
  SfxSettings settings;
  // The settings file is applied first, so each setting flag below overrides the field it names.
  if (!request.settingsFile.empty()) {
    const std::string text = ReadInputFile(request.settingsFile, kMaxSettingsFileBytes, "settings file");
    if (const std::optional<std::string> error = ApplySettingsText(settings, text, &assigned))
      throw UsageError(Printable(request.settingsFile) + ": " + *error);
  }
  for (const SettingAssignment& assignment : request.settings) {
    const SettingField* field = FindSettingField(assignment.field);
    // A field name missing from the settings table is a usage error, reported with the name as
    // typed.
    if (field == nullptr) throw UsageError("unknown setting '" + assignment.field + "'");
    if (const std::optional<std::string> error = SetSettingField(settings, *field, assignment.value))
      throw UsageError(std::string("--") + field->flag + ": " + *error);
    // assigned ends up holding the fields set by both the file and the flags; SettingsWarnings
    // receives it along with the settings.
    assigned.push_back(assignment.field);
  }
  // Warnings are printed but never stop the build.
  for (const std::string& warning : SettingsWarnings(settings, assigned))
    std::cerr << "kvr: warning: " << warning << "\n";
  return settings;
}

// The stored names of the files (not folders) in an existing archive.
std::vector<std::string> ArchiveFileNames(const std::string& path) {
  auto engine = std::make_unique<ArchiveEngine>();
  ArchiveCloser closer(*engine);
  const std::string unreadable =
      "cannot read the names in " + Quoted(path) + " to find the --run program; add --run-external if it is not packed";
  // Any failure to open or list the archive becomes a usage error that points to --run-external.
  if (OpenArchiveForJob(*engine, path) != 0) throw UsageError(unreadable);
  std::unique_ptr<FileSpecList> patterns = engine->CreateList(kPatternList);
  std::unique_ptr<FileSpecList> entries = engine->CreateList(kEntryList);
  // A single "*.*" pattern selects every entry, as in RunList.
  engine->AddPattern(patterns.get(), "*.*");
  ArchiveInfo info;
  engine->GetArchiveInfo(patterns.get(), nullptr, nullptr, entries.get(), &info);
  if (engine->GetErrorCode() != ERR_NONE) throw UsageError(unreadable);
  std::vector<std::string> names;
  for (const FileEntry& entry : entries->Entries())
    if (!entry.IsDirectory()) names.push_back(entry.name);
  return names;
}

std::vector<std::string> SourceFileNames(const std::vector<SourceItem>& items) {
  std::vector<std::string> names;
  for (const SourceItem& item : items)
    if (!item.isFolder) names.push_back(item.name);
  return names;
}

// The self-extractor starts its program from below the target folder, so a program that is not packed
// is found only when it is meant to be on the target system already.
void CheckRunProgram(const SfxRequest& request, const SfxSettings& settings,
                     const std::function<std::vector<std::string>()>& packedFiles) {
  // Nothing is checked when no program is set, or when --run-external says it is on the target
  // system.
  if (settings.runProgram.empty() || request.runExternal) return;
  // packedFiles is called only here, so names are collected only when there is a program to look
  // for. An empty result from RunProgramBelowTarget (a folder, or a name with "..") never matches
  // and so is refused.
  if (IsPackedFile(RunProgramBelowTarget(settings), packedFiles())) return;
  throw UsageError("the --run program " + Quoted(settings.runProgram) +
                   " is not among the packed files (the self-extractor looks for it below the target folder); "
                   "add --run-external if it is to be found on the target system");
}

// The stub refuses a language text it cannot load (and exits with "Could not locate meta data for
// language settings"), so such a text is refused here, while it can still be replaced.
std::string LoadLanguage(const SfxRequest& request) {
  // The built-in text is used without being loaded here.
  if (request.language.empty()) return std::string(DefaultLanguageText());
  std::string text = ReadInputFile(request.language, kMaxLanguageFileBytes, "language file");
  StringTable strings;
  // Loading into a throwaway StringTable only tests the text; the raw text is what goes into the
  // payload.
  if (!strings.LoadLanguageText(text))
    throw SfxFailure(ERR_BAD_PARAMETER,
                     Quoted(request.language) +
                         " is not a language file the self-extractor can load: it needs a language name (key 0 "
                         "of [description]), texts 0 to 73 in [data], and four %s in text 34");
  return text;
}

std::vector<uint8_t> LoadStub(const SfxRequest& request) {
  std::string path = request.stub;
  if (path.empty()) {
    std::vector<std::string> looked;
    // looked collects every path FindDefaultStub tried, so the error message can list them.
    path = FindDefaultStub(looked);
    if (path.empty()) {
      std::string message = "no self-extractor stub found (looked for";
      for (const std::string& candidate : looked) message += " " + Quoted(candidate);
      throw SfxFailure(ERR_FILE_ACCESS, message + "); name one with --stub");
    }
  }
  // A stub over kMaxStubBytes is refused here, with its size in the message.
  const std::string bytes = ReadInputFile(path, kMaxStubBytes, "stub");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The source archive, open, with where its main header lies.
struct SourceArchive {
  ScopedFile file;
  ArchiveStart start;
};

void OpenSourceArchive(const std::string& path, SourceArchive& source) {
  source.file.Reset(OpenFile(path.c_str(), "r"));
  if (!source.file.IsOpen()) throw SfxFailure(ERR_FILE_ACCESS, "cannot open the archive " + Quoted(path));
  // FindArchiveStart fills in the main header's offset, size and flags; a negative offset, checked
  // next, means no header was found.
  if (FindArchiveStart(source.file.Get(), source.start) != ERR_NONE)
    throw SfxFailure(ERR_FILE_ACCESS, "cannot read the archive " + Quoted(path));
  if (source.start.offset < 0)
    throw SfxFailure(ERR_NOT_ARCHIVE, Printable(path) + ": " + DescribeError(ERR_NOT_ARCHIVE));
  if (source.start.flags & main_flag::kMultiVolume)
    throw UsageError(Quoted(path) + " is a volume of a multi-volume archive; a self-extractor carries only a "
                                    "single-volume archive");
  // The signature covers every byte in front of it, the stub's included: behind a new stub it breaks.
  if (source.start.flags & main_flag::kSigned)
    throw UsageError(Quoted(path) + " is signed, and its signature would not hold behind a stub");
}

// Removes the output when the run fails after creating it.
class OutputGuard {
 public:
  explicit OutputGuard(const std::string& path) : path_(path) {}
  ~OutputGuard() {
    // Any exception after the guard is made removes the output, however much of it was written.
    if (!kept_) DeleteFileAt(path_.c_str());
  }
  // Copying is deleted so that no two guards own the same path.
  OutputGuard(const OutputGuard&) = delete;
  OutputGuard& operator=(const OutputGuard&) = delete;
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

void Check(ErrorCode code, const std::string& message) {
  // Turns an engine code other than success into an SfxFailure, so writing stops at the first
  // error and the guard removes the output.
  if (code != ERR_NONE) throw SfxFailure(code, message);
}

// The exit status: 1 when files could not be read and were left out.
int WriteFromSources(const SfxRequest& request, const SourceScan& scan, std::span<const uint8_t> stub,
                     const SfxPayload& payload, const ProtectionSetup& protection) {
  PackingSetup packing(request.packing);
  // The encryptor goes to the packing setup before the setup is attached to the archive below.
  packing.SetEncryptor(protection.Encryptor());
  WriterOptions options = PackingOptions(request.solid, request.hasComment, request.comment);
  protection.Apply(options);
  PackingProgress progress(TotalSize(scan.items), request.verbose);
  // The writer gets the progress object only when it would show something: on a terminal, or with
  // -v.
  if (progress.Active()) options.progress = &progress;
  SfxFileWriter sfx;
  // Create writes the stub and payload and opens the archive that follows them; its error is
  // checked before any source is packed.
  sfx.Create(request.output, stub, payload, options);
  Check(sfx.Error(), Printable(sfx.ErrorText()));
  // Packing is attached only once the archive exists.
  packing.Attach(sfx.Archive());
  const PackOutcome outcome = PackSources(sfx.Archive(), scan.items, packing, request.verbose, progress);
  Check(outcome.code, outcome.message);
  // Finish completes the archive; a failure there still removes the output through the guard.
  sfx.Finish();
  Check(sfx.Error(), Printable(sfx.ErrorText()));
  return FinishedStatus(scan, outcome);
}

void CopyArchive(SourceArchive& source, FileHandle out, const std::string& archivePath) {
  // Copying starts at the main header, so any bytes in front of it in the source file are left
  // out; a seek that lands anywhere else counts as a read failure.
  if (SeekFile(source.file.Get(), source.start.offset, SeekOrigin::Start) != source.start.offset)
    throw SfxFailure(ERR_FILE_ACCESS, "cannot read the archive " + Quoted(archivePath));
  std::vector<uint8_t> chunk(kCopyChunk);
  for (;;) {
    // An interrupt between chunks cancels the copy, and the guard in Build then removes the
    // half-written output.
    if (Interrupted()) throw SfxFailure(ERR_CANCELLED, "cancelled");
    const int64_t n = ReadBytes(chunk.data(), chunk.size(), source.file.Get());
    if (n < 0) throw SfxFailure(ERR_FILE_ACCESS, "cannot read the archive " + Quoted(archivePath));
    // A read of zero bytes is the end of the source file.
    if (n == 0) return;
    if (WriteBytes(chunk.data(), size_t(n), out) != n)
      throw SfxFailure(ERR_WRITE, "cannot write all of the archive to the self-extractor");
  }
}

void WriteFromArchive(const SfxRequest& request, SourceArchive& source, const std::vector<uint8_t>& prefix) {
  ScopedFile out(OpenFile(request.output.c_str(), "b"));
  if (!out.IsOpen()) throw SfxFailure(ERR_FILE_ACCESS, "cannot create " + Quoted(request.output));
  // prefix holds the stub and payload as BuildSfxPrefix laid them out; the archive follows
  // directly, so it starts at offset prefix.size().
  if (WriteBytes(prefix.data(), prefix.size(), out.Get()) != int64_t(prefix.size()))
    throw SfxFailure(ERR_WRITE, "cannot write the stub and payload to " + Quoted(request.output));
  CopyArchive(source, out.Get(), request.archive);
  // Release hands the handle to CloseFile, so a failure while closing is reported as a write
  // failure and the ScopedFile no longer holds the handle.
  if (!CloseFile(out.Release())) throw SfxFailure(ERR_WRITE, "cannot write " + Quoted(request.output));
  // The output is made executable only after it is complete and closed.
  if (AddExecuteBits(request.output.c_str()) != 0)
    throw SfxFailure(ERR_FILE_ACCESS, "cannot make " + Quoted(request.output) + " executable");
}

// The engine takes the first header that passes its test, so stub or payload bytes that happen to pass
// it would hide the real archive.
void VerifyArchiveStart(const std::string& output, size_t expected) {
  ScopedFile file(OpenFile(output.c_str(), "r"));
  ArchiveStart start;
  if (!file.IsOpen() || FindArchiveStart(file.Get(), start) != ERR_NONE)
    throw SfxFailure(ERR_FILE_ACCESS, "cannot read back " + Quoted(output));
  if (start.offset < 0)
    throw SfxFailure(ERR_BAD_PARAMETER, "the archive's main header cannot be found in " + Quoted(output));
  // expected is the length of the stub plus the payload, and any other offset means earlier bytes
  // passed the engine's header test. With a 300000-byte prefix, a header found at 1200 would be
  // taken instead of the real one at 300000.
  if (start.offset != int64_t(expected))
    throw SfxFailure(ERR_BAD_PARAMETER,
                     "the stub or the payload holds bytes that read as an archive header (at offset " +
                         std::to_string(start.offset) + ", the archive starts at " + std::to_string(expected) +
                         "); the self-extractor would not find its archive");
}

int Build(SfxRequest& request) {
  std::vector<std::string> assigned;
  SfxSettings settings = LoadSettings(request, assigned);
  // Settings and language are settled first, and the payload owns both from here on.
  const SfxPayload payload{LoadLanguage(request), std::move(settings)};
  const std::vector<uint8_t> stub = LoadStub(request);
  std::vector<uint8_t> prefix;
  WriteStatus status;
  // BuildSfxPrefix applies the layout limits and reports through status rather than throwing; a
  // failure stops the run here, before the output exists.
  BuildSfxPrefix(stub, payload, prefix, status);
  Check(status.code, Printable(status.text));

  SourceScan scan;
  SourceArchive source;
  if (request.archive.empty()) {
    scan = CollectSources(request.paths, WalkOptions(request.packing, {request.output}));
    // A scan that refused sources returns its status here, before any output is created.
    if (const int refused = ReportScan(scan); refused != 0) return refused;
    // The lambda puts off collecting names until CheckRunProgram needs them.
    CheckRunProgram(request, payload.settings, [&scan] { return SourceFileNames(scan.items); });
  } else {
    OpenSourceArchive(request.archive, source);
    // The main header must end inside the search window from the start of the file. A 300000-byte
    // prefix and a 40-byte header end at 300040, which must not exceed kMainHeaderSearchWindow.
    if (prefix.size() + source.start.headerSize > kMainHeaderSearchWindow)
      throw SfxFailure(ERR_BAD_PARAMETER, "the archive's main header would end at offset " +
                                              std::to_string(prefix.size() + source.start.headerSize) +
                                              "; it must lie within the first " +
                                              std::to_string(kMainHeaderSearchWindow) + " bytes");
    // Here the names come from the archive itself, which is opened through the engine only if the
    // check needs them.
    CheckRunProgram(request, payload.settings, [&request] { return ArchiveFileNames(request.archive); });
  }

  // The scope covers all of the writing, during which CopyArchive polls Interrupted().
  const InterruptScope interrupts;
  // The guard exists before either writer creates the output, so a throw from either branch or
  // from the verification removes it.
  OutputGuard guard(request.output);
  int exitStatus = 0;
  if (request.archive.empty()) {
    // ProtectionSetup is built only on this path, after every check, because an archive carried as
    // it is is never encrypted or signed.
    const ProtectionSetup protection(request.protection);
    exitStatus = WriteFromSources(request, scan, stub, payload, protection);
  } else {
    WriteFromArchive(request, source, prefix);
  }
  // The file is read back before the guard is released, so a misplaced header discards the output.
  VerifyArchiveStart(request.output, prefix.size());
  guard.Keep();
  // With --archive the status stays 0; when packing from sources it can be 1 for files that were
  // left out.
  return exitStatus;
}

}  // namespace

int RunSfx(SfxRequest& request) {
  // CheckRequest runs outside the try, so its usage errors pass to the caller. Inside, only
  // SfxFailure is caught, and other exceptions such as UsageError leave RunSfx as well.
  CheckRequest(request);
  try {
    return Build(request);
  } catch (const SfxFailure& failure) {
    std::cerr << "kvr: " << failure.what() << "\n";
    // The engine code carried by the failure decides the process's exit status.
    return ExitCodeFor(failure.code);
  }
}

}  // namespace kvr::tool
