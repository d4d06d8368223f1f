// Entry point of the kvr command-line archiver; everything else lives in the kvr_tool library so the
// tests can reach it.
#include <iostream>
#include <new>

#include "kvr/command_line.h"

int main(int argc, char** argv) {
  try {
    return kvr::tool::RunCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "kvr: out of memory\n";
    return 7;
  } catch (const std::exception& e) {
    std::cerr << "kvr: " << e.what() << "\n";
    return 8;
  }
}
