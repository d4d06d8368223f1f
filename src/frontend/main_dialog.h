// The main dialog's logic: what it shows when it opens, the info box and signature check posted to
// run once it is visible, and its commands (start, cancel, help, about, browse) with their enable and
// hide rules. The user interface delivers messages here; nothing here draws.
#pragma once

#include "frontend/front_end.h"
#include "frontend/ui.h"

namespace kvr {

class MainDialog final : public DialogHandler {
 public:
  explicit MainDialog(FrontEnd& fe) : fe_(fe) {}
  ~MainDialog() override;

  void OnInit() override;
  void OnMessage(int message) override;

 private:
  void ShowInfoBox();
  void CheckSignatureAtStart();
  void Start();
  void Cancel();
  void ShowHelp();
  void ShowAbout();
  void Browse();

  FrontEnd& fe_;
};

// Runs the main dialog on fe.ui until it ends; the outcome is in fe.state.
void RunMainDialog(FrontEnd& fe);

}  // namespace kvr
