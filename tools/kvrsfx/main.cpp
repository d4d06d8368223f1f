// kvrsfx: the self-extractor stub. Everything it does comes from the payload appended to this file;
// the command line is not read.
#include "frontend/process_flow.h"

int main() { return kvr::SelfExtractorMain(); }
