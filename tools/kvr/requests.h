// What each command was asked to do, as the command line leaves it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvr::tool {

// How entries are packed: the method (0 stored, 1-4 LZ from fastest to strongest, 5 PCM audio, 6 PPM,
// 7 range-coded LZ), the dictionary ("32k" ... "8m", up to "1g" for method 7), method 7's effort level,
// method 6's order and memory, and the data filters ("none", "auto", "x86", "delta:...", ...); and
// which sources are walked. The `...Given` flags say what the command line named, so that an option
// the method does not use is refused instead of ignored.
struct PackingRequest {
  static constexpr int kDefaultMethod = 1;  // smaller than the usual deflate default at a similar speed
  int method = kDefaultMethod;
  std::string dictionary = "4m";
  int level = 7;
  std::string filter = "auto";
  int order = 16;             // method 6: model order 2..64
  std::string memory = "64m";  // method 6: model memory, 1m ... 1023m
  bool dictionaryGiven = false;
  bool levelGiven = false;
  bool filterGiven = false;
  bool orderGiven = false;
  bool memoryGiven = false;
  std::vector<std::string> excludes;  // -x patterns
  bool followLinks = false;           // --follow
  unsigned threads = 0;               // -j: files packed at once; 0: one per hardware thread
};

// Passwords and signing of a new archive (`a` and `sfx`). Secrets are wiped once the ciphers have
// their keys.
struct ProtectionRequest {
  bool password = false;    // -p or --password-file was given
  std::string passwordText;  // -p's value; empty: ask on the terminal
  std::string passwordFile;
  int aesBits = 256;
  bool encryptHeaders = false;
  bool headerPasswordGiven = false;
  std::string headerPassword;
  std::string signingKey;  // private key file; empty: not signed
  std::string certificate;
  std::string hash = "sha512";
};

struct AddRequest {
  std::string archive;
  std::vector<std::string> paths;
  PackingRequest packing;
  ProtectionRequest protection;
  bool solid = false;
  uint64_t volumeSize = 0;  // 0: one file
  bool hasComment = false;
  std::string comment;
  bool force = false;
  bool verbose = false;
};

struct ListRequest {
  std::string archive;
  std::vector<std::string> patterns;  // '/' or '\' separators; empty: everything
  bool json = false;
};

// `x` and `t`: both run the engine through its callbacks.
struct EngineRequest {
  bool extract = true;  // false: test
  std::string archive;
  std::vector<std::string> patterns;
  std::string outputFolder = ".";
  bool overwriteAll = false;
  bool keepExisting = false;  // --no-overwrite
  bool freshen = false;
  bool update = false;
  bool continueOnErrors = false;
  bool verbose = false;
  // Secrets: wiped as soon as the engine has its copy. passwordGiven also covers an empty password
  // read from --password-file.
  bool passwordGiven = false;
  std::string passwordFile;
  std::string password;
  std::string directoryPassword;
};

// One settings field set on the command line: the field's name in a settings file, and its value.
struct SettingAssignment {
  std::string field;
  std::string value;
};

struct SfxRequest {
  std::string output;
  std::vector<std::string> paths;  // packed like `a` packs them; or else:
  std::string archive;             // an existing single-volume archive, carried as it is
  std::string stub;                // empty: the kvrsfx beside the running kvr
  std::string language;            // language file; empty: the built-in English text
  std::string settingsFile;
  std::vector<SettingAssignment> settings;  // applied over the settings file
  bool runExternal = false;                 // the run-after program need not be among the packed files
  PackingRequest packing;
  ProtectionRequest protection;
  bool solid = false;
  bool hasComment = false;
  std::string comment;
  bool force = false;
  bool verbose = false;
};

// `keygen`, `certify` and `verify`.
struct KeygenRequest {
  std::string name;  // writes NAME.key and NAME.pub
  unsigned bits = 1024;
  bool force = false;
};

struct CertifyRequest {
  std::string rootKey;
  std::string signerRecord;
  std::string signerName;
  std::string output;
  bool force = false;
};

}  // namespace kvr::tool
