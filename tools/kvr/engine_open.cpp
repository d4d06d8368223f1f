// Archive opening and result messages shared by `l`, `t` and `x`.
#include "kvr/engine_open.h"

#include <cerrno>
#include <filesystem>
#include <iostream>

#include "kvr/display_text.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "util/exit_code.h"

namespace kvr::tool {

int OpenArchiveForJob(ArchiveEngine& engine, const std::string& path) {
  TargetInfo target;
  const int error = QueryTarget(path.c_str(), target);
  if (error != 0 || target.isFolder) {
    const std::string why = target.isFolder ? "is a folder" : SystemErrorText(error);
    std::cerr << "kvr: cannot open archive '" << Printable(path) << "': " << why << "\n";
    return ExitCodeFor(ERR_FILE_ACCESS);
  }
  engine.OpenArchive(path);
  return ReportArchiveResult(path, engine.GetErrorCode());
}

int ReportArchiveResult(const std::string& path, ErrorCode code) {
  if (code == ERR_NONE) return 0;
  std::cerr << "kvr: " << Printable(path) << ": " << DescribeError(code);
  // The archive itself may be what cannot be read; the system says why. Only a regular file is
  // opened again: opening a FIFO would wait for a writer.
  std::error_code ec;
  if (code == ERR_FILE_ACCESS && std::filesystem::is_regular_file(path, ec)) {
    const FileHandle file = OpenFile(path.c_str(), "rb");
    if (file == kInvalidFile)
      std::cerr << ": " << SystemErrorText(errno);
    else
      CloseFile(file);
  }
  std::cerr << "\n";
  return ExitCodeFor(code);
}

bool NoteMissingEnd(const ArchiveEngine& engine, const std::string& path) {
  if (engine.SawArchiveEnd()) return true;
  std::cerr << "kvr: warning: " << Printable(path)
            << ": no end block: the archive may have been cut after its last whole entry (or its last volume is "
               "missing); archives from other writers may lack one\n";
  return false;
}

}  // namespace kvr::tool
