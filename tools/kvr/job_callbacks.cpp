// Callback answers for engine runs. Prompts go to the terminal, messages to stderr, test results to
// stdout; the progress line is cleared before anything else is printed.
#include "kvr/job_callbacks.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iostream>

#include "kvr/blocked_path.h"
#include "kvr/display_text.h"
#include "kvr/interrupt.h"
#include "platform/file_info.h"
#include "platform/file_time.h"

namespace kvr::tool {
namespace {

// "12 bytes, 2024-05-06 07:08:09" for a UTC file time.
std::string SizeAndTime(const FindData& data) {
  std::string text = std::to_string(data.size) + " bytes";
  FileTime local = 0;
  CivilTime civil;
  if (UtcToLocal(data.writeTime, local) && FileTimeToCivil(local, civil)) text += ", " + FormatCivil(civil, ' ');
  return text;
}

std::string FolderOf(const std::filesystem::path& path) {
  const std::string folder = path.parent_path().string();
  return folder.empty() ? "the current folder" : "'" + Printable(folder) + "'";
}

// Why an output path could not be written: what stands in the way on disk, else the system's reason
// for the last failed call (reset when the entry started, so it belongs to this entry).
std::string OutputFailureReason(const std::string& outputPath, int error) {
  const std::string blocked = BlockedFileReason(outputPath);
  if (!blocked.empty() || error == 0) return blocked;
  return "'" + ShortPath(outputPath) + "': " + SystemErrorText(error);
}

}  // namespace

JobCallbacks::JobCallbacks(const EngineRequest& request, const FileSpecList& patterns, Terminal& terminal,
                           ProgressLine& progress)
    : request_(request), patterns_(patterns), terminal_(terminal), progress_(progress),
      patternUse_(request.patterns), overwriteAll_(request.overwriteAll), overwriteNever_(request.keepExisting) {}

bool JobCallbacks::Continue() const { return !Interrupted(); }

void JobCallbacks::Message(const std::string& text) {
  progress_.Clear();
  std::cerr << "kvr: " << text << "\n";
}

void JobCallbacks::OnRunStart(uint64_t total, int) { progress_.AddTotal(total); }

bool JobCallbacks::OnEntryStart(const std::string& storedName, const std::string&) {
  // The engine puts a '\' in front of the stored name. Entries it skips (--freshen) start too.
  const std::string_view name = std::string_view(storedName).substr(storedName.empty() ? 0 : 1);
  if (MatchesList(name, patterns_)) patternUse_.See(name);
  progress_.SetEntry(DisplayName(name));
  entrySkipped_ = false;
  errno = 0;
  return Continue();
}

// `repeated`: the engine asks again because the last password failed its check.
bool JobCallbacks::AskPassword(const std::string& what, bool repeated, std::string& password) {
  if (Interrupted()) return false;
  progress_.Clear();
  if (!terminal_.Present()) {
    const bool directory = what.rfind("the directory", 0) == 0;
    Message(repeated ? "the password for " + what + " does not fit (or the data is damaged); no terminal to ask "
                       "for another"
                     : what + " needs a password; give it with " + (directory ? "--dir-password" : "-p") +
                           " (no terminal to ask on)");
    return false;
  }
  const std::string prompt = std::string(repeated ? "Wrong password. " : "") + "Password for " + what + ": ";
  return terminal_.AskSecret(prompt, password) && !password.empty();
}

bool JobCallbacks::AskFilePassword(const std::string& previous, std::string& password, const std::string& name) {
  // An empty password from --password-file is a real one (kind 2 keys it with zeros); the engine
  // asks for it at every entry because it takes an empty password for none. A wrong one is answered
  // the same way until the engine gives up on it.
  if (request_.passwordGiven && previous.empty()) {
    password.clear();
    return true;
  }
  return AskPassword("'" + DisplayName(name) + "'", !previous.empty(), password);
}

bool JobCallbacks::AskDirectoryPassword(const std::string& previous, std::string& password,
                                        const std::string& archive) {
  return AskPassword("the directory of '" + Printable(archive) + "'", !previous.empty(), password);
}

bool JobCallbacks::OnProgress(uint32_t, uint32_t lastStep) {
  progress_.Advance(lastStep);
  return Continue();
}

OverwriteAnswer JobCallbacks::AskOverwrite(FindData& existing, const FindData& entry) {
  if (Interrupted()) return kOverwriteCancel;
  if (overwriteAll_) return kOverwriteReplace;
  entrySkipped_ = true;
  if (overwriteNever_) return kOverwriteSkip;
  const std::string path = ShortPath(existing.fileName);
  if (!terminal_.Present()) {
    Message("warning: kept '" + path + "': it exists (-y replaces, --no-overwrite keeps without a warning)");
    ++keptUnasked_;
    return kOverwriteSkip;
  }
  progress_.Clear();
  const std::string prompt = "Replace '" + path + "' (" + SizeAndTime(existing) + ") with the archived file (" +
                             SizeAndTime(entry) + ")? [y]es, [n]o, [a]ll, ne[v]er, [c]ancel: ";
  for (;;) {
    const std::optional<std::string> answer = terminal_.AskLine(prompt);
    if (!answer) return kOverwriteCancel;
    const size_t first = answer->find_first_not_of(" \t");
    const std::string word = first == std::string::npos ? std::string() : answer->substr(first);
    if (word == "never" || word == "NEVER") {
      overwriteNever_ = true;
      return kOverwriteSkip;
    }
    switch (word.empty() ? '\0' : std::tolower(static_cast<unsigned char>(word[0]))) {
      case 'y': entrySkipped_ = false; return kOverwriteReplace;
      case 'n': return kOverwriteSkip;
      case 'v': overwriteNever_ = true; return kOverwriteSkip;
      case 'a': entrySkipped_ = false; overwriteAll_ = true; return kOverwriteReplace;
      case 'c': entrySkipped_ = false; return kOverwriteCancel;
      default: break;
    }
  }
}

VolumeAnswer JobCallbacks::AskNextVolume(std::string& path, uint32_t disk) {
  if (Interrupted()) return VolumeAnswer::kCancel;
  const std::filesystem::path missing(path);
  const std::string name = Printable(missing.filename().string());
  if (!terminal_.Present()) {
    Message("volume " + std::to_string(disk) + " ('" + Printable(path) + "') is missing (no terminal to ask on)");
    return VolumeAnswer::kCancel;
  }
  progress_.Clear();
  const std::optional<std::string> folder = terminal_.AskLine(
      "Volume " + std::to_string(disk) + " ('" + name + "') is not in " + FolderOf(missing) +
      ". Folder that holds it (empty line cancels): ");
  if (!folder || folder->empty()) return VolumeAnswer::kCancel;
  path = *folder;
  return VolumeAnswer::kRetry;
}

bool JobCallbacks::OnEntryDone(const EntryReport& report) {
  const int error = errno;  // before anything else can change it
  const std::string& storedName = report.storedName;
  const ErrorCode result = report.result;
  // Entries of a solid archive that only had to be decoded are not the user's business.
  if (!MatchesList(storedName, patterns_)) return Continue();
  const std::string name = DisplayName(storedName);
  if (result != ERR_NONE && result != ERR_CANCELLED) {
    ++failed_;
    if (firstFailure_ == ERR_NONE) firstFailure_ = result;
    progress_.Clear();
    const bool onDisk = request_.extract && (result == ERR_FILE_ACCESS || result == ERR_WRITE);
    const std::string reason = onDisk ? OutputFailureReason(report.outputPath, error) : std::string();
    if (request_.extract)
      std::cerr << "kvr: " << name << ": " << DescribeError(result) << (reason.empty() ? "" : ": " + reason) << "\n";
    else
      std::cout << "FAILED  " << name << ": " << DescribeError(result) << std::endl;
  } else if (result == ERR_NONE && entrySkipped_) {
    ++skipped_;
  } else if (result == ERR_NONE) {
    ++succeeded_;
    if (!request_.extract || request_.verbose) {
      progress_.Clear();
      std::cout << (request_.extract ? "" : "ok      ") << name << std::endl;
    }
  }
  return Continue();
}

}  // namespace kvr::tool
