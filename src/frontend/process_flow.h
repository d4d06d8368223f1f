// The self-extractor's main routine: load the payload, derive the run state, run the silent or the
// dialog flow, and turn the outcome into a message and the process exit status.
#pragma once

#include "engine/archive_engine.h"
#include "frontend/frontend_state.h"
#include "frontend/sfx_options.h"
#include "frontend/ui.h"

namespace kvr {

// Everything after state.ownPath is known. Returns the exit status (0..255): a start-up failure's
// status, or the run's (0 success or nothing to do, 9 cancelled, ... 8 any other failure). `options`
// from the command line replace the payload's flow or adjust it.
int RunSelfExtractor(FrontEndState& state, EngineBase& engine, Ui& ui, const SfxOptions& options = {});

// The process entry: options, own path, user interface (KVRSFX_UI or what the session offers),
// engine, run.
int SelfExtractorMain(int argc, const char* const* argv);

}  // namespace kvr
