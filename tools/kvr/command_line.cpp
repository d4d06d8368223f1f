// Command-line parsing with CLI11. Parse failures and usage problems exit with 2; commands return
// their own statuses (engine results through ExitCodeFor).
#include "kvr/command_line.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <iostream>
#include <limits>

#include "crypto/secure_zero.h"
#include "kvr/add_command.h"
#include "kvr/archive_protection.h"
#include "kvr/engine_job.h"
#include "kvr/exit_status.h"
#include "kvr/list_command.h"
#include "kvr/requests.h"
#include "kvr/sfx_command.h"
#include "kvr/sfx_setting_fields.h"
#include "kvr/signing_commands.h"
#include "kvr/verify_command.h"
#include "util/version.h"

namespace kvr::tool {
namespace {

// Upper bound of the -j check; with CLI::Range(1u, kMaxPackingThreads) a value of 0 or above 256
// is a parse error and so exit status 2.
constexpr unsigned kMaxPackingThreads = 256;

// Footer of the top-level help; the numbers listed here are the statuses RunCommandLine and the
// commands return, so a change to kExitUsage or ExitCodeFor must be mirrored in this text.
constexpr const char* kFooter =
    "Exit status: 0 success; 1 done with warnings (a file could not be read and was left out, existing\n"
    "files were kept for want of a terminal, a pattern matched nothing); 2 usage error (also names an\n"
    "archive cannot hold); 3 not an archive; 4 damaged data (CRC, invalid data, unknown method, a cut\n"
    "archive); 5 a file cannot be opened or created; 6 disk full; 7 out of memory; 8 other failure;\n"
    "9 cancelled.\n"
    "Prompts (overwrite, password, next volume) use the terminal when standard input is one;\n"
    "without a terminal existing files are kept (use -y or --no-overwrite) and a missing volume cancels.";

constexpr const char* kAddFooter =
    "Entries are named relative to each path's parent (\"kvr a out.kvr dir\" stores dir/...);\n"
    "'.' and '/' store their contents. Symbolic links inside folders are left out with a note\n"
    "(--follow stores what they lead to); a link named on the command line is followed.\n"
    "Names longer than 270 bytes, names with control characters or '\\', and two items that would be\n"
    "extracted to one place are refused before anything is written (exit status 2).\n"
    "A file that cannot be read is left out with a warning; the exit status is then 1.\n"
    "On a terminal a progress line shows the bytes read, the speed and the current file (-v also\n"
    "without a terminal).";

constexpr const char* kSfxDescription =
    "Build a self-extractor: the kvrsfx stub, its payload (language text and settings) and an archive";

// The settings file's names are the settings fields' names; listed from the one table that also
// makes the flags, so help and parser agree.
std::string SfxFooter() {
  // Builds the comma-separated list of setting names, breaking the line once the current line has
  // grown past 80 characters; `lineStart` is where the current line begins in `names`.
  std::string names;
  size_t lineStart = 0;
  for (const SettingField& field : SettingFields()) {
    if (!names.empty()) names += ",";
    // The comma is appended before this check, so a broken line ends with "," and the next starts
    // with the indent " " plus the name's own leading space.
    if (names.size() - lineStart > 80) {
      names += "\n ";
      lineStart = names.size();
    }
    names += std::string(" ") + field.name;
  }
  // The list is spliced in after "with the names\n ", so its first line carries the same one-space
  // indent as the broken ones.
  return "PATHs are packed exactly as 'kvr a' packs them; --archive carries an existing single-volume\n"
         "archive instead (copied from its main header on). The stub defaults to the kvrsfx built or\n"
         "installed beside kvr, the language text to the built-in English one.\n"
         "A settings file holds lines \"name = value\" (blanks around both ignored; \"name += value\" adds a\n"
         "line to a text; lines starting with # or ; are comments), with the names\n " +
         names +
         ".\nFlags override the file. Texts may have 255 bytes (infoText 4095); longer ones are refused.\n"
         "Settings that cannot take effect (such as --no-overwrite with --silent, an unknown placeholder\n"
         "in --folder, a mode or info style out of range) are reported as warnings.\n"
         "Exit status 2 also for an unusable settings file or source archive, or a --run program that is\n"
         "not packed (unless --run-external); 8 when a text, the language or the stub does not fit the\n"
         "self-extractor.";
}

// -m, --dict, --level, --filter, --order, --mem, and the walk's -x and --follow, shared by `a` and `sfx`.
std::vector<CLI::Option*> AddPackingOptions(CLI::App& command, PackingRequest& request) {
  // The options are returned so that `sfx` can make --archive exclude each of them; `a` ignores
  // the list.
  return {
      command.add_option("-m,--method", request.method,
                         "Compression method: 0 stored, 1 (fastest) to 4 (strongest) LZ, 5 PCM audio (WAV files; "
                         "other files stored), 6 PPM (text), 7 range-coded LZ; default 1 (smaller than gzip -6 "
                         "output, at a similar speed on text)"),
      command.add_option("--dict", request.dictionary,
                         "Dictionary of methods 1-4 (32k ... 8m) and 7 (32k ... 1g); default 4m")
          ->type_name("SIZE"),
      command.add_option("--level", request.level, "Effort of method 7: 1 (fastest) to 9 (strongest); default 7")
          ->check(CLI::Range(1, 9)),
      command.add_option("--filter", request.filter,
                         "Filters of methods 1-4 and 7: none, auto (by file type, and method 5 for PCM WAV files "
                         "under methods 1-4; default), x86, "
                         "delta:TYPE,CHANNELS[,OFFSET], image:WIDTH[,OFFSET], joined with +")
          ->type_name("FILTER"),
      command.add_option("--order", request.order, "Model order of method 6: 2 ... 64; default 16"),
      command.add_option("--mem", request.memory, "Model memory of method 6: 1m ... 1023m; default 64m")
          ->type_name("SIZE"),
      command.add_option("-x,--exclude", request.excludes,
                         "Leave out files and folders whose name matches (wildcards * and ?; a PATTERN with '/' "
                         "is matched against the whole stored name); may be repeated")
          ->type_name("PATTERN")
          ->allow_extra_args(false),
      command.add_flag("--follow", request.followLinks,
                       "Store what symbolic links inside folders lead to, instead of leaving them out"),
      command.add_option("-j,--threads", request.threads,
                         "Files packed at once, each on its own thread with its own encoder (memory grows with "
                         "N); default: one per hardware thread. The archive is the same for every N. Solid "
                         "archives are packed by one thread")
          ->type_name("N")
          ->check(CLI::Range(1u, kMaxPackingThreads)),
  };
}

// Which packing options the command line named (their defaults are not choices).
void NotePackingChoices(const CLI::App& command, PackingRequest& request) {
  // A field left at its default cannot be told from one the user set to the same value, so the
  // Given flags come from CLI11's counts; this works only after app.parse has run.
  request.dictionaryGiven = command.count("--dict") > 0;
  request.levelGiven = command.count("--level") > 0;
  request.filterGiven = command.count("--filter") > 0;
  request.orderGiven = command.count("--order") > 0;
  request.memoryGiven = command.count("--mem") > 0;
}

CLI::App* AddSfxCommand(CLI::App& app, SfxRequest& request) {
  // Every option below writes into `request`, which RunCommandLine owns and keeps alive through
  // parsing, so the references captured by the lambdas stay valid.
  CLI::App* command = app.add_subcommand("sfx", kSfxDescription);
  command->add_option("output", request.output, "The self-extractor to create")->required()->type_name("FILE");
  CLI::Option* paths = command->add_option("paths", request.paths, "Files and folders to pack")->type_name("PATH");
  CLI::Option* archive =
      command->add_option("--archive", request.archive, "Carry this existing archive instead of PATHs");
  archive->type_name("FILE");
  // With --archive the archive already exists, so PATHs and every option that shapes packing are
  // refused together with it by CLI11, a parse error with exit status 2.
  archive->excludes(paths);
  for (CLI::Option* packing : AddPackingOptions(*command, request.packing)) archive->excludes(packing);
  archive->excludes(command->add_flag("--solid", request.solid, "Make a solid archive"));
  archive->excludes(command->add_option("--comment", request.comment, "Archive comment"));
  command->add_option("--stub", request.stub, "Stub program (default: kvrsfx beside kvr)")->type_name("FILE");
  command->add_option("--lang", request.language, "Language file (default: built-in English)")->type_name("FILE");
  command->add_option("--settings", request.settingsFile, "Settings file (name = value lines)")->type_name("FILE");
  command->add_flag("-f,--force", request.force, "Replace an existing OUTPUT");
  command->add_flag("-v,--verbose", request.verbose, "Print each name as it is added");
  // Each settings field becomes a flag; each value is pushed as a name/value pair onto
  // request.settings in command-line order, with `name` pointing into the fields table.
  for (const SettingField& field : SettingFields()) {
    const char* name = field.name;
    const std::string flag = std::string("--") + field.flag;
    CLI::Option* option = nullptr;
    if (field.kind == SettingKind::Switch) {
      // The "!--no-" form is CLI11's negated flag, which counts down, so a positive sum records
      // "1" and anything else records "0".
      option = command->add_flag_function(
          flag + ",!--no-" + field.flag,
          [&request, name](std::int64_t count) { request.settings.push_back({name, count > 0 ? "1" : "0"}); },
          field.help);
    } else {
      option = command->add_option_function<std::string>(
          flag, [&request, name](const std::string& value) { request.settings.push_back({name, value}); },
          field.help);
      option->type_name(field.kind == SettingKind::Text ? "TEXT" : "N");
    }
    // Fields marked unused are listed under a help group of their own.
    option->group(field.unused ? "Settings the stub reads but does not use" : "Settings");
  }
  command->add_flag("--run-external", request.runExternal,
                    "The --run program is not packed: it is to be found on the target system")
      ->group("Settings");
  command->footer(SfxFooter());
  return command;
}

// The options that carry passwords, and where their values are parsed to, so that every copy can be
// wiped once the command line is read.
struct Secrets {
  // Options whose parsed text CLI11 keeps, and the request strings the passwords end up in; both
  // are wiped after parsing, the strings also in argv.
  std::vector<CLI::Option*> options;
  std::vector<const std::string*> values;
};

void AddEngineOptions(CLI::App& command, EngineRequest& request, Secrets& secrets) {
  // The positional archive is required for t, x and verify alike.
  command.add_option("archive", request.archive, "The archive (its first volume)")->required();
  CLI::Option* password = command.add_option("-p,--password", request.password, "Password of encrypted entries");
  CLI::Option* file = command.add_option("--password-file", request.passwordFile,
                                         "Password of encrypted entries: the first line of FILE (may be empty)")
                          ->type_name("FILE");
  // -p and --password-file cannot both be given; the file's path is not recorded as a secret, only
  // the password strings are.
  file->excludes(password);
  secrets.options.push_back(password);
  secrets.options.push_back(command.add_option("--dir-password,--header-password", request.directoryPassword,
                                               "Password of an encrypted archive directory when it is not the "
                                               "file password (needs -p or --password-file as well)"));
  secrets.values.push_back(&request.password);
  secrets.values.push_back(&request.directoryPassword);
}

void AddProtection(CLI::App& command, ProtectionRequest& request, Secrets& secrets) {
  // AddProtectionOptions returns the options whose parsed text holds a secret, so each is added
  // for wiping.
  for (CLI::Option* option : AddProtectionOptions(command, request)) secrets.options.push_back(option);
  secrets.values.push_back(&request.passwordText);
  secrets.values.push_back(&request.headerPassword);
}

// CLI11 keeps the text it parsed for every option; the passwords' copies are overwritten there too.
void WipeParsedText(const Secrets& secrets) {
  // results() is a const view of CLI11's stored texts; casting the constness away lets SecureClear
  // overwrite those copies in place.
  for (CLI::Option* option : secrets.options)
    for (std::string& text : const_cast<CLI::results_t&>(option->results())) SecureClear(text);
}

// Overwrites the password part of every argument that carries one.
void WipeSecretArguments(int argc, char** argv, const std::string& secret) {
  // An empty password has nothing to overwrite.
  if (secret.empty()) return;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An argument is a candidate when it ends with the password; "-pabc", "--password=abc" and a
    // separate "abc" after -p all qualify for the password "abc".
    if (arg.size() < secret.size() || arg.substr(arg.size() - secret.size()) != secret) continue;
    const std::string_view prefix = arg.substr(0, arg.size() - secret.size());
    // Only the password bytes after a known option prefix are zeroed, so "--password=abc" becomes
    // "--password=" followed by three zero bytes; an empty prefix means the argument equals the
    // password, and it is zeroed whichever option it followed.
    if (prefix.empty() || prefix == "-p" || prefix == "--password=" || prefix == "--dir-password=" ||
        prefix == "--header-password=")
      SecureZero(argv[i] + prefix.size(), secret.size());
  }
}

// Usage problems found after parsing share the parse errors' "kvr: " prefix and exit status 2.
int Fail(const std::string& message) {
  std::cerr << "kvr: " << message << "\n";
  return kExitUsage;
}

}  // namespace

std::optional<uint64_t> ParseVolumeSize(std::string_view text) {
  uint64_t multiplier = 1;
  if (!text.empty()) {
    switch (text.back()) {
      // Only a trailing k, m or g in either case is taken as a suffix, in powers of 1024; any
      // other last character is left for the digit loop, which rejects it unless it is a digit.
      case 'k': case 'K': multiplier = uint64_t(1) << 10; break;
      case 'm': case 'M': multiplier = uint64_t(1) << 20; break;
      case 'g': case 'G': multiplier = uint64_t(1) << 30; break;
      default: break;
    }
    if (multiplier != 1) text.remove_suffix(1);
  }
  // Nothing left after a bare suffix such as "k", or an empty text, is not a size.
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = uint64_t(c - '0');
    // Checking before multiplying keeps value * 10 + digit within uint64_t; a number past its
    // largest value is refused instead of wrapping.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Zero is refused, and so is a value whose product with the multiplier would overflow; "64m"
  // gives 64 * 1048576 = 67108864.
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
  app.set_version_flag("--version", std::string("kvr ") + kVersionText);
  // Exactly one subcommand must be given; none, or a second one, is a parse error.
  app.require_subcommand(1);
  app.footer(kFooter);

  // One Secrets collects the password options of every subcommand; all request objects live in
  // this frame until the command returns, so the pointers stored in it stay valid.
  Secrets secrets;
  AddRequest add;
  // The volume size is taken as text and converted after parsing, so the k/m/g suffix and the
  // error message are this tool's own.
  std::string volumeText;
  CLI::App* addCommand = app.add_subcommand("a", "Add files and folders (recursively) to a new archive");
  addCommand->add_option("archive", add.archive, "The archive to create")->required();
  addCommand->add_option("paths", add.paths, "Files and folders to add")->required();
  AddPackingOptions(*addCommand, add.packing);
  addCommand->add_flag("--solid", add.solid, "Make a solid archive");
  addCommand->add_option("--volume-size", volumeText, "Split into volumes of N bytes (suffix k, m or g)");
  CLI::Option* commentOption = addCommand->add_option("--comment", add.comment, "Archive comment");
  addCommand->add_flag("-f,--force", add.force, "Replace an existing archive (and its volumes)");
  addCommand->add_flag("-v,--verbose", add.verbose,
                       "Print each name as it is added, and the progress also without a terminal");
  AddProtection(*addCommand, add.protection, secrets);
  addCommand->footer(kAddFooter);

  ListRequest list;
  CLI::App* listCommand = app.add_subcommand("l", "List the entries of an archive");
  listCommand->add_option("archive", list.archive, "The archive (its first volume)")->required();
  listCommand->add_option("patterns", list.patterns, "Entries to list (default: all)");
  listCommand->add_flag("--json", list.json, "Print a JSON object instead of a table");

  EngineRequest test;
  // Test and extract share the engine options and differ by this field; `extract` keeps the
  // request's own default.
  test.extract = false;
  CLI::App* testCommand = app.add_subcommand("t", "Test every entry of an archive");
  AddEngineOptions(*testCommand, test, secrets);

  EngineRequest extract;
  CLI::App* extractCommand = app.add_subcommand("x", "Extract entries with their folders");
  AddEngineOptions(*extractCommand, extract, secrets);
  extractCommand->add_option("patterns", extract.patterns,
                             "Entries to extract (default: all); '/' or '\\' between folders, wildcards * and ?;\n"
                             "a pattern whose name starts with '*' also matches in subfolders");
  extractCommand->add_option("-o,--output", extract.outputFolder, "Target folder (default: .)");
  CLI::Option* yes =
      extractCommand->add_flag("-y,--yes", extract.overwriteAll, "Overwrite existing files without asking");
  // Overwriting all and keeping all existing files contradict each other, so CLI11 refuses the
  // pair.
  extractCommand->add_flag("--no-overwrite", extract.keepExisting, "Keep existing files without asking")
      ->excludes(yes);
  CLI::Option* freshen =
      extractCommand->add_flag("--freshen", extract.freshen, "Only replace existing files that are older");
  CLI::Option* update =
      extractCommand->add_flag("--update", extract.update, "Create new files and replace older ones");
  // --freshen and --update choose different replacement rules and cannot be combined.
  freshen->excludes(update);
  extractCommand->add_flag("--continue-on-errors", extract.continueOnErrors,
                           "Go on after a failed entry and keep its damaged output");
  extractCommand->add_flag("-v,--verbose", extract.verbose, "Print each name as it is extracted");

  SfxRequest sfx;
  CLI::App* sfxCommand = AddSfxCommand(app, sfx);
  AddProtection(*sfxCommand, sfx.protection, secrets);

  KeygenRequest keygen;
  CLI::App* keygenCommand = app.add_subcommand("keygen", "Make a signing key: NAME.key (private) and NAME.pub");
  keygenCommand->add_option("name", keygen.name, "Path and name of the two files, without extension")->required();
  keygenCommand->add_option("--bits", keygen.bits, "Key size; signing keys have 1024 bits");
  keygenCommand->add_flag("-f,--force", keygen.force, "Replace existing key files");

  CertifyRequest certify;
  CLI::App* certifyCommand =
      app.add_subcommand("certify", "Certify a signer's public key and name under a root key");
  certifyCommand->add_option("--root", certify.rootKey, "The root's private key")->required()->type_name("KEY");
  certifyCommand->add_option("--signer", certify.signerRecord, "The signer's public key (NAME.pub)")
      ->required()
      ->type_name("PUB");
  certifyCommand->add_option("--name", certify.signerName, "The signer's name as archives will show it")
      ->required();
  certifyCommand->add_option("-o,--output", certify.output, "The certificate to write")->required();
  certifyCommand->add_flag("-f,--force", certify.force, "Replace an existing certificate");

  EngineRequest verify;
  verify.extract = false;
  CLI::App* verifyCommand = app.add_subcommand("verify", "Check the signature of an archive or self-extractor");
  AddEngineOptions(*verifyCommand, verify, secrets);
  verifyCommand->footer("Prints the signer and the signing time. Exit status 0 valid signature, 1 not signed,\n"
                        "8 a broken or unreadable signature.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version arrive as ParseErrors with exit code 0; app.exit prints the help or
    // version and returns that 0.
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "kvr: " << e.what() << "\nTry 'kvr --help' for more information.\n";
    return kExitUsage;
  }
  // The argv wipe compares arguments against the parsed password strings, so it must run before
  // anything clears those strings; the subcommands not chosen have empty passwords and are
  // skipped.
  for (const std::string* secret : secrets.values) WipeSecretArguments(argc, argv, *secret);
  WipeParsedText(secrets);

  try {
    // A subcommand converts to true only when it was the one parsed; since exactly one is
    // required, the last line is reached only for t or x.
    if (*addCommand) {
      if (!volumeText.empty()) {
        const std::optional<uint64_t> size = ParseVolumeSize(volumeText);
        // A volume size that does not parse ends the command with exit status 2 before anything is
        // packed.
        if (!size) return Fail("--volume-size: expected a positive number with an optional k, m or g");
        add.volumeSize = *size;
      }
      // The count is used rather than the text, so an empty --comment "" is still a comment given.
      add.hasComment = commentOption->count() > 0;
      NotePackingChoices(*addCommand, add.packing);
      return RunAdd(add);
    }
    if (*listCommand) return RunList(list);
    if (*keygenCommand) return RunKeygen(keygen);
    if (*certifyCommand) return RunCertify(certify);
    if (*verifyCommand) return RunVerify(verify);
    if (*sfxCommand) {
      // The --comment option was made inside AddSfxCommand without keeping its pointer, so it is
      // looked up by name.
      sfx.hasComment = sfxCommand->get_option("--comment")->count() > 0;
      NotePackingChoices(*sfxCommand, sfx.packing);
      return RunSfx(sfx);
    }
    return RunEngineJob(*testCommand ? test : extract);
  } catch (const UsageError& e) {
    for (EngineRequest* request : {&test, &extract, &verify}) {
      SecureClear(request->password);
      SecureClear(request->directoryPassword);
    }
    for (ProtectionRequest* request : {&add.protection, &sfx.protection}) {
      SecureClear(request->passwordText);
      SecureClear(request->headerPassword);
    }
    return Fail(e.what());
  }
}

}  // namespace kvr::tool
