// What every front-end step works with: the shared state, the process's one engine, the user
// interface, and the progress control's state while the main dialog exists.
#pragma once

#include "engine/archive_engine.h"
#include "frontend/engine_answers.h"
#include "frontend/frontend_state.h"
#include "frontend/progress_bar.h"
#include "frontend/ui.h"

namespace kvr {

struct FrontEnd {
  FrontEndState& state;
  EngineBase& engine;
  Ui& ui;
  ProgressBar progress;
  EngineAnswers answers{*this};  // installed in the engine by InstallCallbacks
};

}  // namespace kvr
