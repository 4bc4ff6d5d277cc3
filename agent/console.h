// What the agent shows on its console: the driver's events and the error
// handler's reports. Every line is flushed as soon as it is written, so a
// script reading the output sees it as the run goes on. On a terminal the
// progress line (agent/progress_line.h) shows the table in progress; each
// console line first erases it, so the two never share a line.
#pragma once

#include <cstdio>
#include <string>

#include "agent/progress_line.h"
#include "engine/conversion_events.h"
#include "engine/error_presenter.h"

class tarnwell_convertor;

class console_events : public conversion_events {
 public:
  // Prints nothing while the driver is silent, and then leaves `line`
  // undrawn too.
  console_events(const tarnwell_convertor& driver, progress_line& line) : driver_(driver), line_(line) {}

  void run_started(const std::string& service, int tables) override;
  void table_missing(const std::string& table) override;
  void table_started(const std::string& table, int records) override;
  void reconnecting(int attempt, int attempts, int wait_seconds) override;
  void run_failed(const std::string& message) override;
  bool follows_records() const override;
  void records_copied(int32_t records) override { line_.records_copied(records); }

 private:
  const tarnwell_convertor& driver_;
  progress_line& line_;
};

// The agent's reports: "Error:" and the report as two lines on standard
// output; a level-1 error ends the process; an internal error's message
// (which starts "Internal error: ") always, then the process ends.
class console_presenter : public error_presenter {
 public:
  explicit console_presenter(progress_line& line) : line_(line) {}
  bool serious_error_ends_process() const override { return true; }
  void show_internal_error(const std::string& message) override;
  void show_serious_error(const std::string& report) override;
  bool show_recoverable_error(const std::string& report, bool& dont_show_again) override;

 private:
  progress_line& line_;
};

// Writes `text` and a line end to `stream` and flushes it.
void console_line(std::FILE* stream, const std::string& text);
