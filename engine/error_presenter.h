// How the error handler's reports reach the user.
//
// error_handler (engine/error_handler.h) does the common part of every report:
// tracing, the context prefix, the friendly text of a known error code and
// the decision whether work goes on. What the user sees is up to the
// program, through this interface: the agent prints console lines
// (agent/console.h), the wizard shows its dialogs and keeps the list for
// its finish page.
//
// All calls come on the thread that reported the error: in the wizard that
// is the conversion worker, which must block until the user has answered.
#pragma once

#include <string>

// The exit status of a process ended by an error: -1. Windows reports it
// whole (0xFFFFFFFF); a POSIX system keeps its low byte, 255. Scripts test
// for it.
constexpr int exit_status_failure = -1;

class error_presenter {
 public:
  virtual ~error_presenter() = default;

  // A level-1 error: true when it ends the whole process (the agent: status
  // 255 after the report), false when it ends only the current conversion
  // run (the wizard).
  virtual bool serious_error_ends_process() const = 0;

  // A level-2 (internal) error, shown even in silent mode. `message` is the
  // exception's own message ("Internal error: \ncode=..."). The handler ends
  // the process with status 255 once this returns.
  virtual void show_internal_error(const std::string& message) = 0;

  // Called once for every level-0 and level-1 report, silent or not, with
  // the line feeds already replaced by spaces. The wizard keeps the first 20
  // for its finish page; the agent ignores it.
  virtual void collect(const std::string& report) { (void)report; }

  // A level-1 error, not called in silent mode.
  virtual void show_serious_error(const std::string& report) = 0;

  // A level-0 error, not called in silent mode. Answer true to go on, false
  // to abort the run (the wizard's "Abort"). Set `dont_show_again` to stop
  // later level-0 reports from being shown (they are still traced and
  // collected); it arrives false.
  virtual bool show_recoverable_error(const std::string& report, bool& dont_show_again) = 0;

  // Ends the process with `status` (exit_status_failure). The default
  // flushes the standard streams and calls std::exit. A program whose other
  // threads may still run (the wizard) should override it with something
  // that does not run static destructors under them. Tests override it to
  // throw instead.
  [[noreturn]] virtual void end_process(int status);
};
