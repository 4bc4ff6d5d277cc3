// Dialog 121: the destination folder already exists; the user picks how it
// is treated, as one of the four destination modes.
#pragma once

#include <string>

#include "engine/conversion_progress.h"
#include "gui2/failure_dialogs.h"

class QButtonGroup;

class overwrite_dlg2 : public dlg_base {
  Q_OBJECT
 public:
  static constexpr int id = 121;
  // The radio buttons' control ids, one per destination mode.
  enum mode_control : int {
    control_overwrite_all = 1329,
    control_overwrite_existing = 1330,
    control_skip_existing = 1331,
    control_merge = 1332,
  };
  enum result { result_ok = control_ok, result_cancel = control_cancel };

  // Needs the wizard frame (its caption is the frame's title and
  // " Warning"); without one it is an internal error.
  overwrite_dlg2(int help_topic, const std::string& message);

  // The chosen destination mode; mode_overwrite_all until OK is pressed.
  int mode() const { return mode_; }

  void reject() override { done(result_cancel); }

 private slots:
  void on_ok();
  void on_help();

 private:
  std::string message_;
  int help_topic_;
  int mode_ = mode_overwrite_all;
  QButtonGroup* modes_;
};
