#include "agent/console.h"

#include <cstdio>

#include "engine/converter.h"

void console_line(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void console_events::run_started(const std::string& service, int tables) {
  if (driver_.silent()) return;
  line_.clear();
  console_line(stdout, "Converting database " + service + "(" + std::to_string(tables) + " tables)");
}

void console_events::table_missing(const std::string& table) {
  if (driver_.silent()) return;
  line_.clear();
  console_line(stderr, "Table " + table + " not exists");
}

void console_events::table_started(const std::string& table, int records) {
  if (driver_.silent()) return;
  line_.clear();
  console_line(stdout, "Converting table " + table + "(" + std::to_string(records) + " records)");
  line_.table_started(table, records);
}

void console_events::reconnecting(int attempt, int attempts, int wait_seconds) {
  if (driver_.silent()) return;
  line_.clear();
  console_line(stdout, "Connection to Oracle lost, logging on again in " + std::to_string(wait_seconds) +
                           " s (attempt " + std::to_string(attempt) + " of " +
                           std::to_string(attempts) + ")");
}

bool console_events::follows_records() const { return line_.enabled() && !driver_.silent(); }

void console_events::run_failed(const std::string& message) {
  if (driver_.silent()) return;
  line_.clear();
  console_line(stderr, message);
}

void console_presenter::show_internal_error(const std::string& message) {
  line_.clear();
  // The message already begins with "Internal error: ".
  console_line(stdout, message);
}

void console_presenter::show_serious_error(const std::string& report) {
  line_.clear();
  console_line(stdout, "Error:");
  console_line(stdout, report);
}

bool console_presenter::show_recoverable_error(const std::string& report, bool& /*dont_show_again*/) {
  line_.clear();
  console_line(stdout, "Error:");
  console_line(stdout, report);
  return true;
}
