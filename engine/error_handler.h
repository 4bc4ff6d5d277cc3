// The one place where a caught toolkit exception becomes a message for the
// user and a decision whether work goes on; and the scope object that
// stamps a conversion run's start and end into the trace log.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "dbf/errors.h"
#include "engine/error_presenter.h"
#include "tk/error_messages.h"
#include "tk/single_instance.h"

class tk_exception;
class conversion_events;

// A single instance (tk_singleton): error_handler::instance() reaches it.
// It is also the DBF layer's reporter of the failures opening a table
// survives (a missing memo file), registered for its lifetime.
class error_handler : public tk_singleton<error_handler>, public dbf_error_reporter {
 public:
  // Registers the single instance. `table` holds `count` pairs of the
  // error-message map (both programs pass the twelve Oracle errors);
  // `presenter` decides how reports are shown and must outlive the handler.
  error_handler(int count, const tk_error_entry* table, error_presenter& presenter);
  ~error_handler() override;

  // What was being worked on: a table name, or empty between runs.
  void set_context(const std::string& context);
  // The context becomes "<table>, record #<record>" (record from 1).
  void set_record_context(const std::string& table, int32_t record);
  const std::string& context() const { return context_; }

  void set_silent(bool silent) { silent_ = silent; }
  bool silent() const { return silent_; }

  // handle()'s abort_flag: whether the caller could go on after a report
  // (inside the table and record loops) or is ending anyway.
  enum caller_state : int { caller_goes_on = 0, caller_is_ending = 1 };

  // Reports `e`. Returns when work may go on, and always to a caller that
  // is ending. Otherwise raises tk_final_exception (a level-1 error, or the
  // user's "Abort", in a program whose presenter does not end the process
  // for them) or ends the process with exit_status_failure (level 2 always;
  // level 1 when the presenter says so).
  void handle(const tk_exception& e, int abort_flag);

  // The report handle() would compose for `e` now: the context and ": "
  // when there is one, then the map's text for the code or else the
  // exception's own message. Line feeds are kept.
  std::string compose(const tk_exception& e) const;

  // The source table being converted, or empty. The DBF layer knows a table
  // only by its file ("ORDER_ITEMS001"); the user knows it by this name.
  void set_table_in_work(const std::string& table) { table_in_work_ = table; }

  // dbf_error_reporter: reports `e` with the table as context (the table in
  // work when there is one); the caller goes on.
  void report(const tk_exception& e, const std::string& table) override;

 private:
  std::string context_;
  std::string table_in_work_;
  bool silent_ = false;
  tk_error_converter messages_;
  error_presenter& presenter_;
};

// Stamps a conversion run into the trace log: "Conversion started on ..."
// when built, "Conversion ended on ..." when destroyed, and then sets the
// finished flag. The driver builds one around every run.
class init_conversion {
 public:
  // `events` (may be null) hears conversion_started once the start stamp
  // is written. `com_ready` tells that COM is set up on the thread; nothing
  // here needs it.
  init_conversion(std::atomic<bool>& finished, bool com_ready, conversion_events* events);
  ~init_conversion();
  init_conversion(const init_conversion&) = delete;
  init_conversion& operator=(const init_conversion&) = delete;

 private:
  std::atomic<bool>& finished_;
};
