// The agent's sign of life on a terminal: one line on standard error that
// shows how far the table in progress has got (records done of the table's
// count, the percentage, rows per second, the time since the table
// started), drawn over itself at most four times a second and erased
// before any other console line is written.
//
// It is enabled only when its stream is a terminal; otherwise it writes
// nothing at all, so scripts and logs get the designed console bytes and
// nothing else. The copy loop tells it of every record; it reads the clock
// only every so many records, so a fast table pays nearly nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

// The line's text, for example
// "ITEMS: 1200 of 5000 records (24%), 3000 rows/s, 0:04".
std::string progress_text(const std::string& table, int64_t done, int64_t total, double seconds);

// Whole seconds as "m:ss", or "h:mm:ss" from an hour on.
std::string elapsed_text(double seconds);

// The text made safe and short enough for one terminal line of `columns`
// columns: control characters become '?' (a table name is the user's data
// and must not steer the terminal), and the text is cut to `columns` - 1
// columns, since writing the last column makes some terminals wrap. A UTF-8
// character is never cut in half.
std::string fit_to_width(const std::string& text, int columns);

class progress_line {
 public:
  using clock = std::chrono::steady_clock;

  // How often the line is redrawn at most.
  static constexpr clock::duration refresh_period = std::chrono::milliseconds(250);
  // Width assumed when the terminal does not tell its own.
  static constexpr int default_columns = 80;

  // Draws on `stream` only when `enabled`.
  progress_line(std::FILE* stream, bool enabled) : stream_(stream), enabled_(enabled) {}
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  // Whether a line is wanted on `stream`: it is a terminal.
  static bool wanted_on(std::FILE* stream);

  bool enabled() const { return enabled_; }

  // A table of `records` records starts; nothing is drawn yet, so a table
  // that is done within one refresh period never shows a line.
  void table_started(const std::string& table, int64_t records);

  // `done` records of the table have been copied.
  void records_copied(int64_t done) {
    if (done >= next_check_) check_clock(done);
  }

  // Erases the line if one is shown and puts the cursor back at the start
  // of the line, ready for a console line.
  void clear();

 private:
  void check_clock(int64_t done);
  void draw(int64_t done, clock::time_point now);
  int columns() const;

  std::FILE* stream_;
  bool enabled_;
  std::string table_;
  int64_t records_ = 0;
  clock::time_point started_{};
  clock::time_point drawn_{};
  clock::time_point last_reading_{};
  // The clock is read once `done` reaches next_check_; the stride between
  // two readings grows while readings come quicker than needed and falls
  // back to one record when they come late.
  int64_t next_check_ = std::numeric_limits<int64_t>::max();
  int64_t stride_ = 1;
  // Columns of the text on the terminal now; 0 when no line is shown.
  std::size_t shown_ = 0;
};
