#include "values/date_time.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "tk/exceptions.h"
#include "tk/strings.h"
#include "values/numbers.h"
#include "values/value_trace.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "ole_date";

namespace {

bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 1899-12-30, day 0 of OLE dates, counted from 1970-01-01.
constexpr int64_t kOleEpoch = -25569;

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

bool is_real_date(int y, int m, int d) {
  return y >= 100 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

// 0 = Sunday; 1899-12-30 was a Saturday.
uint16_t day_of_week(int64_t ole_day) { return static_cast<uint16_t>(((ole_day % 7) + 13) % 7); }

// The parts of a C library sscanf the fixed formats need, over a text that
// need not end with a zero byte.
class scanf_reader {
 public:
  explicit scanf_reader(std::string_view s) : s_(s) {}

  // "%hd": white space skipped, an optional sign, then digits (at least one).
  // Values beyond 16 bits wrap, as storing into a short does.
  bool read_short(int16_t& v) {
    skip_spaces();
    size_t p = p_;
    bool negative = false;
    if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) negative = s_[p++] == '-';
    if (p >= s_.size() || !is_digit(s_[p])) return false;
    uint32_t x = 0;
    for (; p < s_.size() && is_digit(s_[p]); ++p) x = x * 10 + static_cast<uint32_t>(s_[p] - '0');
    if (negative) x = 0 - x;
    v = static_cast<int16_t>(static_cast<uint16_t>(x));
    p_ = p;
    return true;
  }
  // An ordinary character of the format: must be the next one.
  bool literal(char c) {
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // A space in the format: any amount of white space, none included.
  void skip_spaces() {
    while (p_ < s_.size() && is_c_space(s_[p_])) ++p_;
  }
  // "%s": white space skipped, then a run of other characters.
  bool word(std::string_view& w) {
    skip_spaces();
    size_t p = p_;
    while (p < s_.size() && !is_c_space(s_[p])) ++p;
    if (p == p_) return false;
    w = s_.substr(p_, p - p_);
    p_ = p;
    return true;
  }

 private:
  std::string_view s_;
  size_t p_ = 0;
};

uint16_t word_of(int16_t v) { return static_cast<uint16_t>(v); }

// Reads between min and max digits at p; fails when there are fewer.
bool read_digits(std::string_view t, size_t& p, size_t min, size_t max, int& v) {
  const size_t s = p;
  v = 0;
  while (p < t.size() && p - s < max && is_digit(t[p])) v = v * 10 + (t[p++] - '0');
  return p - s >= min;
}

// A year of 2 or 4 digits; two-digit years fall in the century window that
// starts at pivot (years below it are 20xx).
bool read_year(std::string_view t, size_t& p, int pivot, int& year) {
  const size_t s = p;
  if (!read_digits(t, p, 2, 4, year)) return false;
  if (p - s == 3) return false;
  if (p - s == 2) year += year < pivot ? 2000 : 1900;
  return true;
}

bool read_month_name(std::string_view t, size_t& p, int& month) {
  static constexpr const char* names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (p + 3 > t.size()) return false;
  for (int i = 0; i < 12; ++i) {
    bool same = true;
    for (int j = 0; j < 3 && same; ++j) {
      const char c = t[p + j];
      const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      same = upper == names[i][j];
    }
    if (same) {
      month = i + 1;
      p += 3;
      return true;
    }
  }
  return false;
}

// The date forms of the text reader's step 4; p ends after the date.
bool read_platform_date(std::string_view t, size_t& p, int& y, int& m, int& d) {
  // M/D/YYYY, M/D/YY
  p = 0;
  if (read_digits(t, p, 1, 2, m) && p < t.size() && t[p] == '/' &&
      read_digits(t, ++p, 1, 2, d) && p < t.size() && t[p] == '/' && read_year(t, ++p, 30, y))
    return true;
  // YYYY-M-D, YYYY/M/D
  p = 0;
  if (read_digits(t, p, 4, 4, y) && p < t.size() && (t[p] == '-' || t[p] == '/')) {
    const char sep = t[p];
    if (read_digits(t, ++p, 1, 2, m) && p < t.size() && t[p] == sep &&
        read_digits(t, ++p, 1, 2, d))
      return true;
  }
  // DD-MON-YY, DD-MON-YYYY (the database's default date text)
  p = 0;
  return read_digits(t, p, 1, 2, d) && p < t.size() && t[p] == '-' &&
         read_month_name(t, ++p, m) && p < t.size() && t[p] == '-' && read_year(t, ++p, 50, y);
}

void append_padded(std::string& out, unsigned v, int width) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  for (auto n = r.ptr - buf; n < width; ++n) out.push_back('0');
  out.append(buf, r.ptr);
}

void append_date(std::string& out, const ole_date_parts& p) {
  append_padded(out, p.year, 4);
  out.push_back('-');
  append_padded(out, p.month, 2);
  out.push_back('-');
  append_padded(out, p.day, 2);
}

void append_time(std::string& out, const ole_date_parts& p) {
  append_padded(out, p.hour, 2);
  out.push_back(':');
  append_padded(out, p.minute, 2);
  out.push_back(':');
  append_padded(out, p.second, 2);
}

}  // namespace

ole_date::ole_date(const ole_date_parts& parts) : m_kind(date_time), m_parts(parts) {
  OLE_TRACE(1, "ole_date::ole_date(SYSTEMTIME)");
  refine_type();
}

ole_date::ole_date(std::string_view text) {
  // The text is a C string to the rest of the system: it ends at a zero byte.
  text = text.substr(0, text.find('\0'));
  OLE_TRACE(1, "ole_date::ole_date('%.*s')", OLE_SV(text));
  const std::string trimmed = tk_trim(std::string(text));
  OLE_TRACE(2, "After tk_trim: %s", trimmed.c_str());

  // An AM/PM marker ends the date-time text; the first spelling found wins.
  std::string buf1 = trimmed;
  for (const char* marker : {"AM", "PM", "am", "pm"}) {
    const size_t at = trimmed.find(marker);
    if (at != std::string::npos) {
      buf1 = tk_trim(trimmed.substr(0, at));
      break;
    }
  }
  OLE_TRACE(2, "Again buf1=%s", buf1.c_str());
  if (buf1.size() <= 4) {
    OLE_TRACE(2, "Invalid date/time format: '%s'", buf1.c_str());
    return;
  }

  import_from_string(buf1);

  // Day-first texts read the day into the year: 31-01-2024 gives year 31.
  if ((m_kind == date_time || m_kind == date_only) && m_parts.day > 100 && m_parts.year < 100)
    std::swap(m_parts.year, m_parts.day);
  // "12:15 AM" keeps hour 12, as the conversion always did.
  if ((trimmed.find("PM") != std::string::npos || trimmed.find("pm") != std::string::npos) &&
      m_parts.hour < 12)
    m_parts.hour = static_cast<uint16_t>(m_parts.hour + 12);
}

void ole_date::import_from_string(std::string_view text) {
  OLE_TRACE(1, "ole_date::import_from_string");
  if (try_fixed_digits(text) || try_pure_time(text) || try_platform_forms(text) ||
      try_separator_forms(text))
    return;
  OLE_TRACE(2, "Invalid date/time format: '%.*s'", OLE_SV(text));
}

// YYYYMMDDhhmmss and YYYYMMDD. Only digits are taken: a sign or a space
// inside these fixed-width fields would shift every field after it.
bool ole_date::try_fixed_digits(std::string_view t) {
  if (t.size() != 14 && t.size() != 8) return false;
  OLE_TRACE(2, t.size() == 14 ? "Trying timestamp format (1)..." : "Trying timestamp format (2)...");
  for (char c : t)
    if (!is_digit(c)) return false;
  auto field = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
    return static_cast<uint16_t>(v);
  };
  m_parts = ole_date_parts();
  m_parts.year = field(0, 4);
  m_parts.month = field(4, 2);
  m_parts.day = field(6, 2);
  if (t.size() == 8) {
    m_kind = date_only;
    return true;
  }
  m_parts.hour = field(8, 2);
  m_parts.minute = field(10, 2);
  m_parts.second = field(12, 2);
  m_kind = date_time;
  return true;
}

bool ole_date::try_pure_time(std::string_view t) {
  OLE_TRACE(2, "Trying pure time format...");
  scanf_reader r(t);
  int16_t hour;
  int16_t minute;
  std::string_view seconds;
  if (!(r.read_short(hour) && r.literal(':') && r.read_short(minute) && r.literal(':') &&
        r.word(seconds)))
    return false;
  m_parts = ole_date_parts();
  m_parts.hour = word_of(hour);
  m_parts.minute = word_of(minute);
  m_kind = time_only;
  process_milliseconds(seconds);
  return true;
}

// Stands in for the platform's own date parser: the numeric forms of US
// English and the database's default date text. The date must exist.
bool ole_date::try_platform_forms(std::string_view t) {
  size_t p = 0;
  int y;
  int m;
  int d;
  if (!read_platform_date(t, p, y, m, d) || !is_real_date(y, m, d)) return false;
  int hour = 0;
  int minute = 0;
  std::string_view seconds;
  if (p < t.size()) {
    if (t[p] != ' ') return false;
    while (p < t.size() && t[p] == ' ') ++p;
    if (!read_digits(t, p, 1, 2, hour) || p >= t.size() || t[p] != ':' ||
        !read_digits(t, ++p, 2, 2, minute))
      return false;
    if (p < t.size()) {
      if (t[p] != ':') return false;
      const size_t s = ++p;
      int whole;
      if (!read_digits(t, p, 2, 2, whole) || whole > 59) return false;
      if (p < t.size() && t[p] == '.') {
        const size_t f = ++p;
        while (p < t.size() && is_digit(t[p])) ++p;
        if (p == f) return false;
      }
      if (p != t.size()) return false;
      seconds = t.substr(s, p - s);
    }
    if (hour > 23 || minute > 59) return false;
  }
  const int64_t ole_day = ole_days_from_civil(y, m, d) - kOleEpoch;
  m_parts = ole_date_parts();
  m_parts.year = static_cast<uint16_t>(y);
  m_parts.month = static_cast<uint16_t>(m);
  m_parts.day = static_cast<uint16_t>(d);
  m_parts.day_of_week = day_of_week(ole_day);
  m_parts.hour = static_cast<uint16_t>(hour);
  m_parts.minute = static_cast<uint16_t>(minute);
  if (!seconds.empty()) process_milliseconds(seconds);
  OLE_TRACE(2, "Got datetime using Microsoft API");
  m_kind = date_time;
  refine_type();
  return true;
}

bool ole_date::try_separator_forms(std::string_view t) {
  static constexpr char separators[] = {'-', '/', '.'};
  for (int i = 0; i < 3; ++i) {
    OLE_TRACE(2, "Trying datetime format #%d", i);
    const char sep = separators[i];
    scanf_reader r(t);
    int16_t v[5] = {};
    std::string_view seconds;
    // sscanf's count: the items stored before the first mismatch.
    int items = 0;
    auto item = [&](bool stored) { return stored && ++items > 0; };
    if (item(r.read_short(v[0])) && r.literal(sep) && item(r.read_short(v[1])) && r.literal(sep) &&
        item(r.read_short(v[2]))) {
      r.skip_spaces();
      if (item(r.read_short(v[3])) && r.literal(':') && item(r.read_short(v[4])) && r.literal(':'))
        item(r.word(seconds));
    }
    if (items != 3 && items != 6) continue;
    m_parts = ole_date_parts();
    m_parts.year = word_of(v[0]);
    m_parts.month = word_of(v[1]);
    m_parts.day = word_of(v[2]);
    if (items == 3) {
      OLE_TRACE(2, "Format #%d succeeded (3 items)", i);
      m_kind = date_only;
      return true;
    }
    OLE_TRACE(2, "Format #%d succeeded (6 items)", i);
    m_parts.hour = word_of(v[3]);
    m_parts.minute = word_of(v[4]);
    m_kind = date_time;
    process_milliseconds(seconds);
    refine_type();
    return true;
  }
  return false;
}

void ole_date::process_milliseconds(const char* seconds) {
  TK_ASSERT_AT(seconds != nullptr, kLocation, 266);
  process_milliseconds(std::string_view(seconds));
}

void ole_date::process_milliseconds(std::string_view seconds) {
  OLE_TRACE(1, "ole_date::process_milliseconds");
  OLE_TRACE(2, "Got row sec: '%.*s'", OLE_SV(seconds));
  const double x = ole_atof(seconds);
  const int32_t whole = ole_trunc_i4(x);
  m_parts.second = static_cast<uint16_t>(whole);
  OLE_TRACE(2, "Got sec: %d", m_parts.second);
  m_parts.millisecond = static_cast<uint16_t>(ole_trunc_i4((x - whole) * 1000));
  OLE_TRACE(2, "Got msec: %d", m_parts.millisecond);
  // The fraction rounds the second; the millisecond part keeps its value.
  if (m_parts.millisecond > 499) ++m_parts.second;
  if (m_parts.second > 59) {
    m_parts.second = static_cast<uint16_t>(m_parts.second - 60);
    ++m_parts.minute;
  }
  if (m_parts.minute > 59) {
    m_parts.minute = static_cast<uint16_t>(m_parts.minute - 60);
    ++m_parts.hour;
  }
  if (m_parts.hour > 23) m_parts.hour = static_cast<uint16_t>(m_parts.hour - 24);
  OLE_TRACE(2, "After processing: %02d:%02d:%02d", m_parts.hour, m_parts.minute, m_parts.second);
}

void ole_date::refine_type() {
  const ole_date_parts& p = m_parts;
  OLE_TRACE(1, "ole_date::refine_type(%d,%d,%d,%d,%d,%d)", p.year, p.month, p.day, p.hour,
            p.minute, p.second);
  if (p.year == 0 && p.month == 0 && p.day == 0)
    m_kind = time_only;
  else if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.year != 0 && p.month != 0 &&
           p.day != 0)
    m_kind = date_only;
}

std::string ole_date::to_string() const {
  std::string s;
  write_string(s);
  return s;
}

void ole_date::write_string(std::string& out) const {
  OLE_TRACE(1, "ole_date::to_string");
  out.clear();
  const ole_date_parts& p = m_parts;
  switch (m_kind) {
    case date_time:
      OLE_TRACE(2, "printing datetime...");
      append_date(out, p);
      if (p.hour != 0 || p.minute != 0 || p.second != 0) {
        out.push_back(' ');
        append_time(out, p);
      }
      break;
    case date_only:
      OLE_TRACE(2, "printing date...");
      append_date(out, p);
      break;
    case time_only:
      OLE_TRACE(2, "printing time...");
      out += "0000-00-00 ";
      append_time(out, p);
      break;
    default:
      break;
  }
}

bool ole_serial_from_parts(const ole_date_parts& p, double& serial) {
  if (!is_real_date(p.year, p.month, p.day) || p.hour > 23 || p.minute > 59 || p.second > 59 ||
      p.millisecond > 999)
    return false;
  const int64_t day = ole_days_from_civil(p.year, p.month, p.day) - kOleEpoch;
  const double fraction =
      (((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond) / 86400000.0;
  serial = day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
  return true;
}

bool ole_parts_from_serial(double serial, ole_date_parts& parts) {
  // 0100-01-01 and 9999-12-31 23:59:59.999.
  if (!(serial >= -657434.0 && serial < 2958466.0)) return false;
  int64_t day = static_cast<int64_t>(std::trunc(serial));
  const double fraction = std::fabs(serial - static_cast<double>(day));
  int64_t ms = std::llround(fraction * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    ++day;
  }
  int64_t y, m, d;
  ole_civil_from_days(day + kOleEpoch, y, m, d);
  if (y < 100 || y > 9999) return false;
  parts.year = static_cast<uint16_t>(y);
  parts.month = static_cast<uint16_t>(m);
  parts.day = static_cast<uint16_t>(d);
  parts.day_of_week = day_of_week(day);
  parts.hour = static_cast<uint16_t>(ms / 3600000);
  parts.minute = static_cast<uint16_t>(ms / 60000 % 60);
  parts.second = static_cast<uint16_t>(ms / 1000 % 60);
  parts.millisecond = static_cast<uint16_t>(ms % 1000);
  return true;
}

int64_t ole_days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void ole_civil_from_days(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}
