// What the self-extractor's options do besides extracting: list its entries, test them and the
// signature, and describe the package. Each prints to standard output and returns the exit status.
#pragma once

#include "frontend/front_end.h"

namespace kvr {

int ListOwnArchive(FrontEnd& fe);
int CheckOwnArchive(FrontEnd& fe);
int DescribeOwnArchive(FrontEnd& fe);

}  // namespace kvr
