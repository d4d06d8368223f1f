// A base for user interfaces without a window system of their own: it keeps the main dialog's
// controls as data, queues posted messages, and runs the modal loop. A derived interface only shows
// the dialog and reports the user's commands (WaitForCommand, PollCommand).
#pragma once

#include <deque>
#include <map>
#include <string>

#include "frontend/ui.h"

namespace kvr {

struct ControlState {
  std::string text;
  bool visible = true;
  bool enabled = true;
  bool checked = false;
};

class DialogModelUi : public Ui {
 public:
  DialogModelUi();  // out of line: every interface made shares one copy of it
  void RunMainDialog(DialogHandler& handler) override;
  void EndMainDialog() override { ended_ = true; }
  void Post(int message) override { posted_.push_back(message); }
  void PumpMessages() override;
  void SetRunHandler(DialogHandler* handler) override { runHandler_ = handler; }

  void SetTitle(std::string_view text) override { title_ = text; }
  void SetControlText(int control, std::string_view text) override { controls_[control].text = text; }
  std::string GetControlText(int control) override { return controls_[control].text; }
  void ShowControl(int control, bool show) override { controls_[control].visible = show; }
  void EnableControl(int control, bool enable) override { controls_[control].enabled = enable; }
  void SetCheck(int control, bool checked) override { controls_[control].checked = checked; }
  bool IsChecked(int control) override { return controls_[control].checked; }

 protected:
  // Called once the dialog's logic has set the controls up and before posted messages run: the place
  // to show the dialog, so that those messages find it visible.
  virtual void OnDialogOpened() {}
  // Blocks until the user gives the dialog a command (a button's id); kCancelButton when the user can
  // no longer answer. An interface that queues the user's commands with Post returns kNoCommand once
  // something is posted.
  virtual int WaitForCommand() = 0;
  static constexpr int kNoCommand = 0;
  // A command the user gave while a run is busy, without waiting; false when there is none.
  virtual bool PollCommand(int& command) = 0;

  const std::string& Title() const { return title_; }
  const ControlState& Control(int control) { return controls_[control]; }
  bool DialogRunning() const { return dialog_ != nullptr; }

 private:
  DialogHandler* Target() const { return dialog_ != nullptr ? dialog_ : runHandler_; }

  std::string title_;
  std::map<int, ControlState> controls_;
  std::deque<int> posted_;
  DialogHandler* dialog_ = nullptr;
  DialogHandler* runHandler_ = nullptr;
  bool ended_ = false;
};

}  // namespace kvr
