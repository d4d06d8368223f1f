// The modal loop: posted messages first, then the user's next command, until the dialog has ended.
// Pumping during a run dispatches nested inside the running command, as a window system would.
#include "frontend/dialog_model_ui.h"

namespace kvr {

DialogModelUi::DialogModelUi() = default;

void DialogModelUi::RunMainDialog(DialogHandler& handler) {
  DialogHandler* outer = dialog_;
  dialog_ = &handler;
  ended_ = false;
  posted_.clear();
  handler.OnInit();
  OnDialogOpened();
  while (!ended_) {
    if (!posted_.empty()) {
      const int message = posted_.front();
      posted_.pop_front();
      handler.OnMessage(message);
    } else if (const int command = WaitForCommand(); command != kNoCommand) {
      handler.OnMessage(command);
    }
  }
  posted_.clear();
  dialog_ = outer;
}

void DialogModelUi::PumpMessages() {
  for (;;) {
    DialogHandler* target = Target();
    int command = 0;
    if (dialog_ != nullptr && !ended_ && !posted_.empty()) {
      command = posted_.front();
      posted_.pop_front();
    } else if (!PollCommand(command)) {
      return;
    }
    // An ended dialog is gone for the user; what arrives for it now is dropped.
    if (target != nullptr && !(dialog_ != nullptr && ended_)) target->OnMessage(command);
  }
}

}  // namespace kvr
