// The self-extractor's own command line, for unattended use and for looking inside without
// extracting. It counts only when the first argument is one of its options; any other command line
// is ignored, as it always was, and the payload decides everything.
#pragma once

#include <string>

namespace kvr {

enum class SfxAction {
  Dialog,   // no options: the payload's own flow
  Help,
  Version,
  List,     // print the entries
  Check,    // test every entry and the signature
  Info,     // title, folder, run-after program, signer, sizes
  Extract,  // extract without the dialog (--target or --silent)
};

struct SfxOptions {
  SfxAction action = SfxAction::Dialog;
  std::string target;        // --target DIR: where to extract
  bool silent = false;       // --silent: ask nothing
  bool noExec = false;       // --noexec: do not start the run-after program
  bool replace = false;      // --yes: replace existing files
  bool keep = false;         // --no-overwrite: keep existing files
  std::string passwordFile;  // --password-file FILE
  std::string error;         // a usage error; the rest is then meaningless
};

// Reads argv[1..argc-1]. Options are taken only when argv[1] is one of them.
SfxOptions ParseSfxOptions(int argc, const char* const* argv);

// The --help text for the program called `program`.
std::string SfxHelpText(const std::string& program);

}  // namespace kvr
