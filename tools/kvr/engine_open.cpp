// Archive opening and result messages shared by `l`, `t` and `x`.
#include "kvr/engine_open.h"

#include <iostream>

#include "kvr/display_text.h"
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
  if (code != ERR_NONE) std::cerr << "kvr: " << Printable(path) << ": " << DescribeError(code) << "\n";
  return ExitCodeFor(code);
}

}  // namespace kvr::tool
