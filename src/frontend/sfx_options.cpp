// Parsing the self-extractor's options: long options only, "--name VALUE" or "--name=VALUE" for the
// two that take a value, one action at most.
#include "frontend/sfx_options.h"

#include <string_view>

namespace kvr {
namespace {

// Action picks what the run does, Flag takes no value, and Value needs exactly one.
enum class OptionKind { Action, Flag, Value };

struct KnownOption {
  std::string_view name;
  OptionKind kind;
  SfxAction action;
};

// In the non-Action entries, Extract marks an option that on its own turns the run into an
// extraction without the dialog (--target, --silent). Dialog leaves the action unchanged.
constexpr KnownOption kOptions[] = {
    {"--help", OptionKind::Action, SfxAction::Help},       {"--version", OptionKind::Action, SfxAction::Version},
    {"--list", OptionKind::Action, SfxAction::List},       {"--check", OptionKind::Action, SfxAction::Check},
    {"--info", OptionKind::Action, SfxAction::Info},       {"--target", OptionKind::Value, SfxAction::Extract},
    {"--silent", OptionKind::Flag, SfxAction::Extract},    {"--noexec", OptionKind::Flag, SfxAction::Dialog},
    {"--yes", OptionKind::Flag, SfxAction::Dialog},        {"--no-overwrite", OptionKind::Flag, SfxAction::Dialog},
    {"--password-file", OptionKind::Value, SfxAction::Dialog},
};

const KnownOption* FindOption(std::string_view name) {
  for (const KnownOption& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

void SetFlag(SfxOptions& options, std::string_view name) {
  if (name == "--silent") options.silent = true;
  if (name == "--noexec") options.noExec = true;
  if (name == "--yes") options.replace = true;
  if (name == "--no-overwrite") options.keep = true;
}

// Applies one option; false with options.error set when it cannot be used.
bool Apply(SfxOptions& options, const KnownOption& option, const std::string& value, bool& actionSeen) {
  if (option.kind == OptionKind::Action) {
    // A second action such as "--list --info" is refused, even when it repeats the first.
    if (actionSeen) {
      options.error = "only one of --help, --version, --list, --check and --info can be given";
      return false;
    }
    actionSeen = true;
    options.action = option.action;
    return true;
  }
  if (option.kind == OptionKind::Flag) {
    SetFlag(options, option.name);
  } else if (value.empty()) {
    options.error = std::string(option.name) + " needs a value";
    return false;
  } else if (option.name == "--target") {
    options.target = value;
  } else {
    options.passwordFile = value;
  }
  return true;
}

}  // namespace

SfxOptions ParseSfxOptions(int argc, const char* const* argv) {
  SfxOptions options;
  // No arguments give the default options: the default action and no error.
  if (argc < 2 || argv[1] == nullptr) return options;
  const std::string_view first = argv[1];
  // A command line whose first argument is not a known option is ignored as a whole, not reported.
  // An unknown argument later on is an error.
  if (FindOption(first.substr(0, first.find('='))) == nullptr) return options;
  bool actionSeen = false;
  bool extract = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i] != nullptr ? argv[i] : "";
    std::string value;
    const size_t equals = argument.find('=');
    // The split happens at the first "=", so "--target=a=b" gives the value "a=b".
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
    }
    const KnownOption* option = FindOption(argument);
    if (option == nullptr) {
      options.error = "unknown option '" + argument + "'";
      return options;
    }
    // Without "=", the next argument is taken even if it looks like an option: "--target --silent"
    // targets a folder named "--silent". A Value option given last gets no value and fails in
    // Apply.
    if (option->kind == OptionKind::Value && equals == std::string::npos && i + 1 < argc && argv[i + 1] != nullptr)
      value = argv[++i];
    // Actions and flags reject any "=" part, including an empty one as in "--silent=".
    if (option->kind != OptionKind::Value && equals != std::string::npos) {
      options.error = argument + " takes no value";
      return options;
    }
    // Parsing stops at the first failure. The caller sees options.error together with whatever had
    // been set before it.
    if (!Apply(options, *option, value, actionSeen)) return options;
    extract = extract || option->action == SfxAction::Extract;
  }
  // The contradiction is recorded only after every argument has been read, and the options are
  // still returned.
  if (options.replace && options.keep) options.error = "--yes and --no-overwrite contradict each other";
  // "--target /x" alone becomes an extraction. "--list --target /x" stays a listing, because an
  // explicit action wins.
  if (!actionSeen && extract) options.action = SfxAction::Extract;
  return options;
}

std::string SfxHelpText(const std::string& program) {
  return "Usage: " + program +
         " [OPTION]...\n"
         "Without options the self-extractor shows its dialog (or runs as it was built to).\n"
         "\n"
         "  --help               show this text\n"
         "  --version            show the version\n"
         "  --list               list the packed files\n"
         "  --check              test every packed file and the signature; exit status by the result\n"
         "  --info               show title, target folder, program run afterwards, signer and sizes\n"
         "  --target DIR         extract into DIR without the dialog\n"
         "  --silent             ask nothing: extract into the built-in folder or DIR of --target\n"
         "  --noexec             do not start the program named to run after extraction\n"
         "  --yes                replace existing files\n"
         "  --no-overwrite       keep existing files\n"
         "  --password-file FILE read the password for encrypted files from FILE\n"
         "\n"
         "Exit status: 0 done, 2 usage error, 3 not an archive, 4 damaged data, 5 access denied,\n"
         "6 disk full, 7 out of memory, 8 other failure, 9 cancelled (nothing was done);\n"
         "with a program run afterwards on a terminal, that program's status.\n";
}

}  // namespace kvr
