// kvrsfx: the self-extractor stub. The payload appended to this file decides what it does; a command
// line starting with one of the stub's own options (--help lists them) adjusts or replaces that.
#include "frontend/process_flow.h"

int main(int argc, char** argv) { return kvr::SelfExtractorMain(argc, argv); }
