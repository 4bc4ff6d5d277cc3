// The wizard's side of the conversion engine: how the error handler's
// reports reach the user (dialogs 114 and 115, the frame's error box, the
// list for the finish page) and what the wizard does with the driver's
// events (start the progress timer, show a failed run).
//
// The error handler calls it on the thread that met the error, usually the
// conversion worker: every dialog is handed to the GUI thread and the
// worker waits for the answer.
#pragma once

#include <atomic>
#include <string>

#include "engine/conversion_events.h"
#include "engine/error_presenter.h"

class tk_exception;

class wizard_presenter : public error_presenter, public conversion_events {
 public:
  bool serious_error_ends_process() const override { return false; }
  void show_internal_error(const std::string& message) override;
  void collect(const std::string& report) override;
  void show_serious_error(const std::string& report) override;
  bool show_recoverable_error(const std::string& report, bool& dont_show_again) override;
  [[noreturn]] void end_process(int status) override;

  void conversion_started() override;
  void run_failed(const std::string& message) override;

  // Set once the user has confirmed leaving the wizard during a run: no
  // more questions are asked (a recoverable error then aborts the run) and
  // no error boxes are shown while the run winds down.
  void set_stopping(bool stopping) { stopping_ = stopping; }
  bool stopping() const { return stopping_; }

 private:
  std::atomic<bool> stopping_{false};
};

// The text shown for a failure outside the conversion run: the friendly
// message of its code when the Oracle error table has one, else its own.
std::string friendly_message(const tk_exception& e);

// Ends the process at once with `status` (exit_status_failure): other
// threads may still run, so no static destructors are run and nothing is
// saved.
[[noreturn]] void end_wizard_process(int status);
