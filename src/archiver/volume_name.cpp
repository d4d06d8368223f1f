// Volume names follow the same rule the reader uses to find them, so only the name part is changed
// and a dot inside a folder name is never taken for the extension.
#include "archiver/volume_name.h"

#include "util/path.h"

namespace kvr {

std::string VolumeFilePath(std::string_view firstPath, unsigned k) {
  const char* prefix = k < 10 ? ".00" : k < 100 ? ".0" : ".";
  std::string name = CopyFileName(firstPath);
  SetExtension(name, prefix + std::to_string(k));
  return CopyFolderPart(firstPath) + name;
}

}  // namespace kvr
