// Archive opening and result messages shared by `l`, `t` and `x`.
#include "kvr/engine_open.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <sys/stat.h>

#include "kvr/display_text.h"
#include "util/exit_code.h"

namespace kvr::tool {

int OpenArchiveForJob(ArchiveEngine& engine, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    const char* why = S_ISDIR(st.st_mode) ? "is a folder" : std::strerror(errno);
    std::cerr << "kvr: cannot open archive '" << Printable(path) << "': " << why << "\n";
    return ExitCodeFor(ERR_FILE_ACCESS);
  }
  engine.OpenArchive(path);
  return ReportArchiveResult(path, engine.GetErrorCode());
}

int ReportArchiveResult(const std::string& path, ErrorCode code) {
  if (code != ERR_NONE) std::cerr << "kvr: " << Printable(path) << ": " << DescribeError(code) << "\n";
  return ExitCodeFor(code);
}

}  // namespace kvr::tool
