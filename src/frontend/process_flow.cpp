// The process flow. The silent flow shows nothing of its own; the dialog flow leaves its outcome in
// the state and the summary or error box follows once the dialog has closed.
#include "frontend/process_flow.h"

#include "frontend/extraction_runs.h"
#include "frontend/front_end.h"
#include "frontend/main_dialog.h"
#include "frontend/run_outcome.h"
#include "frontend/native_path.h"
#include "frontend/run_state.h"
#include "frontend/sfx_commands.h"
#include "frontend/startup.h"
#include "frontend/ui_choice.h"
#include "platform/file_info.h"
#include "platform/fs_paths.h"
#include "platform/memory_exhaustion.h"
#include "crypto/secure_zero.h"
#include "platform/console.h"
#include "platform/file.h"
#include "util/exit_code.h"
#include "util/path.h"
#include "util/terminal_text.h"
#include "util/version.h"

namespace kvr {
namespace {

constexpr int kUsageExitStatus = 2;
constexpr size_t kPasswordFileLimit = 4096;  // a password is on the first line of these bytes

// Receives the user interface's commands while the silent run has no dialog: a cancel request (such
// as Ctrl-C on a terminal) stops the run like the dialog's Cancel button would.
class SilentRunCommands final : public DialogHandler {
 public:
  explicit SilentRunCommands(FrontEndState& state) : state_(state) {}
  void OnInit() override {}
  void OnMessage(int message) override {
    if (message == kCancelButton) state_.cancelled = true;
  }

 private:
  FrontEndState& state_;
};

int SilentFlow(FrontEnd& fe) {
  FrontEndState& state = fe.state;
  SilentRunCommands commands(state);
  fe.ui.SetRunHandler(&commands);
  state.result = ExtractRun(fe, state.settings.defaultFolder);
  if (state.result == ERR_NONE && !state.settings.runProgram.empty()) RunAfterSilent(fe);
  fe.ui.SetRunHandler(nullptr);
  return state.result == ERR_NONE ? state.programStatus : ExitCodeFor(state.result);
}

int DialogFlow(FrontEnd& fe) {
  RunMainDialog(fe);
  const FrontEndState& state = fe.state;
  if (state.result != ERR_NONE) return ShowRunError(fe);
  // Closed before anything was extracted (Cancel, end of input, No to the info question, or no
  // interface to show the dialog on): a script must not mistake that for a completed extraction.
  if (state.cancelled) return ExitCodeFor(ERR_CANCELLED);
  // A program run in the foreground after extraction decides the exit status.
  if (!state.settings.runProgram.empty() || state.entryCount == 0) return state.programStatus;
  ShowSummary(fe);
  return 0;
}

// The first line of a password file, for entries and the directory alike. False when it cannot be
// read. The bytes read are wiped.
bool ReadPasswordFile(const std::string& path, FrontEndState& state) {
  ScopedFile file(OpenFile(path.c_str(), "rb"));
  if (!file.IsOpen()) return false;
  char bytes[kPasswordFileLimit];
  const int64_t got = ReadBytes(bytes, sizeof bytes, file.Get());
  if (got < 0) return false;
  std::string_view line(bytes, size_t(got));
  line = line.substr(0, line.find_first_of("\r\n"));
  state.filePassword.Set(line);
  state.directoryPassword.Set(line);
  state.directoryPasswordKnown = true;
  SecureZero(bytes, sizeof bytes);
  return true;
}

// The command line's changes to the payload's choices.
void ApplyOptions(FrontEndState& state, const SfxOptions& options) {
  if (!options.target.empty()) {
    state.settings.defaultFolder = options.target;
    ToNativeSeparators(state.settings.defaultFolder);
  }
  if (options.silent) state.overwriteAll = true;
  if (options.replace) state.overwriteAll = true;
  if (options.keep) {
    state.overwriteAll = false;
    state.keepExisting = true;
  }
  if (options.noExec) state.settings.runProgram.clear();
}

int RunAction(FrontEnd& fe, SfxAction action) {
  switch (action) {
    case SfxAction::List: return ListOwnArchive(fe);
    case SfxAction::Check: return CheckOwnArchive(fe);
    case SfxAction::Info: return DescribeOwnArchive(fe);
    case SfxAction::Extract: return SilentFlow(fe);
    default: return fe.state.settings.silent != 0 ? SilentFlow(fe) : DialogFlow(fe);
  }
}

// --help, --version and usage errors need no payload; -1 when the run goes on.
int AnswerWithoutPayload(const SfxOptions& options, const char* program) {
  const std::string name = CopyFileName(program != nullptr ? program : "kvrsfx");
  if (!options.error.empty()) {
    WriteToStderr(name + ": " + options.error + "\nTry '" + name + " --help' for the options.\n");
    return kUsageExitStatus;
  }
  if (options.action == SfxAction::Help) return WriteToStdout(SfxHelpText(name)) ? 0 : 1;
  if (options.action == SfxAction::Version) return WriteToStdout(name + " " + kVersionText + "\n") ? 0 : 1;
  return -1;
}

int64_t ExecutableSize(const std::string& path) {
  FileInfo info;
  return QueryFileInfo(path.c_str(), info) ? int64_t(info.size) : -1;
}

}  // namespace

int RunSelfExtractor(FrontEndState& state, EngineBase& engine, Ui& ui, const SfxOptions& options) {
  if (int startup = LoadPayload(state, ui)) return StartupExitStatus(startup);
  DeriveRunState(state, ExecutableSize(state.ownPath));
  ApplyOptions(state, options);
  if (!options.passwordFile.empty() && !ReadPasswordFile(options.passwordFile, state)) {
    WriteToStderr("cannot read the password file '" + TerminalSafe(options.passwordFile, LineBreaks::Replace) + "'\n");
    return kUsageExitStatus;
  }
  FrontEnd fe{state, engine, ui, {}};
  const int status = RunAction(fe, options.action);
  engine.CloseArchive();
  return status;
}

int SelfExtractorMain(int argc, const char* const* argv) {
  ExitWhenMemoryRunsOut("kvrsfx", ExitCodeFor(ERR_NO_MEMORY));
  const SfxOptions options = ParseSfxOptions(argc, argv);
  if (int answered = AnswerWithoutPayload(options, argc > 0 ? argv[0] : nullptr); answered >= 0) return answered;
  static ArchiveEngine engine;
  FrontEndState state;
  state.ownPath = OwnExecutablePath();
  std::unique_ptr<Ui> ui = ChooseUi(state.strings);
  return RunSelfExtractor(state, engine, *ui, options);
}

}  // namespace kvr
