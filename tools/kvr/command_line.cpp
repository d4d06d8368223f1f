// Command-line parsing with CLI11. Parse failures and usage problems exit with 2; commands return
// their own statuses (engine results through ExitCodeFor).
#include "kvr/command_line.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <iostream>
#include <limits>

#include "crypto/secure_zero.h"
#include "kvr/add_command.h"
#include "kvr/engine_job.h"
#include "kvr/exit_status.h"
#include "kvr/list_command.h"
#include "kvr/requests.h"

namespace kvr::tool {
namespace {

constexpr const char* kFooter =
    "Exit status: 0 success; 2 usage error; 3 not an archive; 4 damaged data (CRC, invalid data,\n"
    "unknown method); 5 a file cannot be opened or created; 6 disk full; 7 out of memory;\n"
    "8 other failure; 9 cancelled.\n"
    "Prompts (overwrite, password, next volume) use the terminal when standard input is one;\n"
    "without a terminal existing files are kept (use -y) and a missing volume cancels.";

constexpr const char* kAddFooter =
    "Entries are named relative to each path's parent (\"kvr a out.kvr dir\" stores dir/...);\n"
    "'.' and '/' store their contents. Symbolic links are not stored: a link found inside a\n"
    "folder is skipped with a warning, a link named on the command line is followed.";

// The two password options of one command, kept so their parsed text can be wiped.
struct SecretOptions {
  CLI::Option* password = nullptr;
  CLI::Option* directoryPassword = nullptr;
};

SecretOptions AddEngineOptions(CLI::App& command, EngineRequest& request) {
  command.add_option("archive", request.archive, "The archive (its first volume)")->required();
  SecretOptions secrets;
  secrets.password = command.add_option("-p,--password", request.password, "Password of encrypted entries");
  secrets.directoryPassword = command.add_option("--dir-password", request.directoryPassword,
                                                 "Password of an encrypted archive directory (needs -p as well)");
  return secrets;
}

// CLI11 keeps the text it parsed for every option; the passwords' copies are overwritten there too.
void WipeParsedText(const SecretOptions& secrets) {
  for (CLI::Option* option : {secrets.password, secrets.directoryPassword})
    for (std::string& text : const_cast<CLI::results_t&>(option->results())) SecureClear(text);
}

// Overwrites the password part of every argument that carries one.
void WipeSecretArguments(int argc, char** argv, const std::string& secret) {
  if (secret.empty()) return;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() < secret.size() || arg.substr(arg.size() - secret.size()) != secret) continue;
    const std::string_view prefix = arg.substr(0, arg.size() - secret.size());
    if (prefix.empty() || prefix == "-p" || prefix == "--password=" || prefix == "--dir-password=")
      SecureZero(argv[i] + prefix.size(), secret.size());
  }
}

int Fail(const std::string& message) {
  std::cerr << "kvr: " << message << "\n";
  return kExitUsage;
}

}  // namespace

std::optional<uint64_t> ParseVolumeSize(std::string_view text) {
  uint64_t multiplier = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k': case 'K': multiplier = uint64_t(1) << 10; break;
      case 'm': case 'M': multiplier = uint64_t(1) << 20; break;
      case 'g': case 'G': multiplier = uint64_t(1) << 30; break;
      default: break;
    }
    if (multiplier != 1) text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = uint64_t(c - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value == 0 || value > std::numeric_limits<uint64_t>::max() / multiplier) return std::nullopt;
  return value * multiplier;
}

std::string EnginePattern(std::string_view pattern) {
  std::string out(pattern);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

int RunCommandLine(int argc, char** argv) {
  CLI::App app{"kvr: creates, lists, tests and extracts KVR archives.", "kvr"};
  app.set_version_flag("--version", "kvr 0.1.0");
  app.require_subcommand(1);
  app.footer(kFooter);

  AddRequest add;
  std::string volumeText;
  CLI::App* addCommand = app.add_subcommand("a", "Add files and folders (recursively) to a new archive");
  addCommand->add_option("archive", add.archive, "The archive to create")->required();
  addCommand->add_option("paths", add.paths, "Files and folders to add")->required();
  addCommand->add_option("-m,--method", add.method, "Compression method (only 0, stored, exists)");
  addCommand->add_flag("--solid", add.solid, "Make a solid archive");
  addCommand->add_option("--volume-size", volumeText, "Split into volumes of N bytes (suffix k, m or g)");
  CLI::Option* commentOption = addCommand->add_option("--comment", add.comment, "Archive comment");
  addCommand->add_flag("-f,--force", add.force, "Replace an existing archive (and its volumes)");
  addCommand->add_flag("-v,--verbose", add.verbose, "Print each name as it is added");
  addCommand->footer(kAddFooter);

  ListRequest list;
  CLI::App* listCommand = app.add_subcommand("l", "List the entries of an archive");
  listCommand->add_option("archive", list.archive, "The archive (its first volume)")->required();
  listCommand->add_option("patterns", list.patterns, "Entries to list (default: all)");
  listCommand->add_flag("--json", list.json, "Print a JSON object instead of a table");

  EngineRequest test;
  test.extract = false;
  CLI::App* testCommand = app.add_subcommand("t", "Test every entry of an archive");
  const SecretOptions testSecrets = AddEngineOptions(*testCommand, test);

  EngineRequest extract;
  CLI::App* extractCommand = app.add_subcommand("x", "Extract entries with their folders");
  const SecretOptions extractSecrets = AddEngineOptions(*extractCommand, extract);
  extractCommand->add_option("patterns", extract.patterns,
                             "Entries to extract (default: all); '/' or '\\' between folders, wildcards * and ?;\n"
                             "a pattern whose name starts with '*' also matches in subfolders");
  extractCommand->add_option("-o,--output", extract.outputFolder, "Target folder (default: .)");
  extractCommand->add_flag("-y,--yes", extract.overwriteAll, "Overwrite existing files without asking");
  CLI::Option* freshen =
      extractCommand->add_flag("--freshen", extract.freshen, "Only replace existing files that are older");
  CLI::Option* update =
      extractCommand->add_flag("--update", extract.update, "Create new files and replace older ones");
  freshen->excludes(update);
  extractCommand->add_flag("--continue-on-errors", extract.continueOnErrors,
                           "Go on after a failed entry and keep its damaged output");
  extractCommand->add_flag("-v,--verbose", extract.verbose, "Print each name as it is extracted");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "kvr: " << e.what() << "\nTry 'kvr --help' for more information.\n";
    return kExitUsage;
  }
  for (const EngineRequest* request : {&test, &extract}) {
    WipeSecretArguments(argc, argv, request->password);
    WipeSecretArguments(argc, argv, request->directoryPassword);
  }
  WipeParsedText(testSecrets);
  WipeParsedText(extractSecrets);

  try {
    if (*addCommand) {
      if (!volumeText.empty()) {
        const std::optional<uint64_t> size = ParseVolumeSize(volumeText);
        if (!size) return Fail("--volume-size: expected a positive number with an optional k, m or g");
        add.volumeSize = *size;
      }
      add.hasComment = commentOption->count() > 0;
      return RunAdd(add);
    }
    if (*listCommand) return RunList(list);
    return RunEngineJob(*testCommand ? test : extract);
  } catch (const UsageError& e) {
    for (EngineRequest* request : {&test, &extract}) {
      SecureClear(request->password);
      SecureClear(request->directoryPassword);
    }
    return Fail(e.what());
  }
}

}  // namespace kvr::tool
