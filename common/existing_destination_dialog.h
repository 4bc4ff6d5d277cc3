// Dialog 121: the destination folder already exists; the user picks how it
// is treated, as one of the four destination modes.
#pragma once

#include <string>

#include "gui2/failure_dialogs.h"

class QButtonGroup;

class overwrite_dlg2 : public dlg_base {
  Q_OBJECT
 public:
  enum result { result_ok = 1, result_cancel = 2 };

  // Needs the wizard frame (its caption is the frame's title and
  // " Warning"); without one it is an internal error.
  overwrite_dlg2(int help_topic, const std::string& message);

  // The chosen destination mode (0 to 3); 0 until OK is pressed.
  int mode() const { return mode_; }

  void reject() override { done(result_cancel); }

 private slots:
  void on_ok();
  void on_help();

 private:
  std::string message_;
  int help_topic_;
  int mode_ = 0;
  QButtonGroup* modes_;
};
