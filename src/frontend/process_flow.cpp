// The process flow. The silent flow shows nothing of its own; the dialog flow leaves its outcome in
// the state and the summary or error box follows once the dialog has closed.
#include "frontend/process_flow.h"

#include "frontend/extraction_runs.h"
#include "frontend/front_end.h"
#include "frontend/main_dialog.h"
#include "frontend/run_outcome.h"
#include "frontend/run_state.h"
#include "frontend/startup.h"
#include "frontend/ui_choice.h"
#include "platform/file_info.h"
#include "platform/fs_paths.h"
#include "platform/memory_exhaustion.h"
#include "util/exit_code.h"

namespace kvr {
namespace {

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
  return ExitCodeFor(state.result);
}

int DialogFlow(FrontEnd& fe) {
  RunMainDialog(fe);
  const FrontEndState& state = fe.state;
  if (state.result != ERR_NONE) return ShowRunError(fe);
  if (!state.settings.runProgram.empty() || state.entryCount == 0) return 0;
  ShowSummary(fe);
  return 0;
}

int64_t ExecutableSize(const std::string& path) {
  FileInfo info;
  return QueryFileInfo(path.c_str(), info) ? int64_t(info.size) : -1;
}

}  // namespace

int RunSelfExtractor(FrontEndState& state, EngineBase& engine, Ui& ui) {
  if (int startup = LoadPayload(state, ui)) return StartupExitStatus(startup);
  DeriveRunState(state, ExecutableSize(state.ownPath));
  FrontEnd fe{state, engine, ui, {}};
  const int status = state.settings.silent != 0 ? SilentFlow(fe) : DialogFlow(fe);
  engine.CloseArchive();
  return status;
}

int SelfExtractorMain() {
  ExitWhenMemoryRunsOut("kvrsfx", ExitCodeFor(ERR_NO_MEMORY));
  static ArchiveEngine engine;
  FrontEndState state;
  state.ownPath = OwnExecutablePath();
  std::unique_ptr<Ui> ui = ChooseUi(state.strings);
  return RunSelfExtractor(state, engine, *ui);
}

}  // namespace kvr
