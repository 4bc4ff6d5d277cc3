#include "agent/progress_line.h"

#include <algorithm>
#include <cmath>

#include "tk/system.h"

namespace {

constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;
constexpr int kPercent = 100;
// Control characters: below the space, and DEL.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;
// A byte 10xxxxxx continues a UTF-8 character.
constexpr unsigned char kContinuationMask = 0xc0;
constexpr unsigned char kContinuationBits = 0x80;
// The clock-reading stride doubles while readings come within an eighth of
// the refresh period, and falls back to one record once a reading comes
// after half of it. Its cap bounds how long a sudden slowdown can hide.
constexpr int kQuickReadingDivisor = 8;
constexpr int kLateReadingDivisor = 2;
constexpr int64_t kMaxStride = 256;

bool is_continuation(unsigned char c) { return (c & kContinuationMask) == kContinuationBits; }

std::size_t columns_of(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !is_continuation(static_cast<unsigned char>(c)); }));
}

std::string two_digits(long n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string elapsed_text(double seconds) {
  const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
  const long hours = whole / kSecondsPerHour;
  const long minutes = whole % kSecondsPerHour / kSecondsPerMinute;
  const long secs = whole % kSecondsPerMinute;
  if (hours > 0) return std::to_string(hours) + ":" + two_digits(minutes) + ":" + two_digits(secs);
  return std::to_string(minutes) + ":" + two_digits(secs);
}

std::string progress_text(const std::string& table, int64_t done, int64_t total, double seconds) {
  const int64_t percent = total > 0 ? done * kPercent / total : 0;
  const int64_t rate = seconds > 0 ? std::llround(static_cast<double>(done) / seconds) : 0;
  return table + ": " + std::to_string(done) + " of " + std::to_string(total) + " records (" +
         std::to_string(percent) + "%), " + std::to_string(rate) + " rows/s, " + elapsed_text(seconds);
}

std::string fit_to_width(const std::string& text, int columns) {
  const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  std::string out;
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!is_continuation(c)) {
      if (used == room) break;
      ++used;
    }
    out += (c < kFirstPrintable || c == kDelete) ? '?' : text[i];
  }
  return out;
}

bool progress_line::wanted_on(std::FILE* stream) { return tk_is_terminal(stream); }

void progress_line::table_started(const std::string& table, int64_t records) {
  if (!enabled_) return;
  table_ = table;
  records_ = records;
  started_ = drawn_ = last_reading_ = clock::now();
  stride_ = 1;
  next_check_ = 1;
}

void progress_line::check_clock(int64_t done) {
  const clock::time_point now = clock::now();
  const clock::duration since_reading = now - last_reading_;
  last_reading_ = now;
  if (since_reading < refresh_period / kQuickReadingDivisor)
    stride_ = std::min(stride_ * 2, kMaxStride);
  else if (since_reading > refresh_period / kLateReadingDivisor)
    stride_ = 1;
  next_check_ = done + stride_;
  if (now - drawn_ >= refresh_period) draw(done, now);
}

void progress_line::draw(int64_t done, clock::time_point now) {
  drawn_ = now;
  const double seconds = std::chrono::duration<double>(now - started_).count();
  const std::string text = fit_to_width(progress_text(table_, done, records_, seconds), columns());
  const std::size_t width = columns_of(text);
  // Spaces over whatever is left of a longer earlier line.
  const std::string line = "\r" + text + std::string(shown_ > width ? shown_ - width : 0, ' ');
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
  shown_ = width;
}

void progress_line::clear() {
  if (shown_ == 0) return;
  const std::string blank = "\r" + std::string(shown_, ' ') + "\r";
  std::fwrite(blank.data(), 1, blank.size(), stream_);
  std::fflush(stream_);
  shown_ = 0;
}

int progress_line::columns() const {
  const int known = tk_terminal_columns(stream_);
  return known > 0 ? known : default_columns;
}
