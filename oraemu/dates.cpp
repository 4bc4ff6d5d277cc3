#include "oraemu/dates.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "oraemu/errors.h"
#include "oraemu/lexer.h"

namespace oraemu {

namespace {

const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                               "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

bool digits_at(std::string_view s, size_t pos, size_t count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

int current_year() { return now_local().year; }

// Day of week, 0 = Sunday (proleptic Gregorian; good enough for TO_CHAR).
int weekday(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  int r = (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
  return r < 0 ? r + 7 : r;
}

std::string cased(const char* word, std::string_view model, size_t len) {
  // "MON" -> "MAR", "Mon" -> "Mar", "mon" -> "mar".
  std::string w(word, len);
  bool first_upper = !model.empty() && model[0] >= 'A' && model[0] <= 'Z';
  bool second_upper = model.size() > 1 && model[1] >= 'A' && model[1] <= 'Z';
  for (size_t i = 0; i < w.size(); ++i) {
    bool up = i == 0 ? first_upper : (first_upper && second_upper);
    if (!up && w[i] >= 'A' && w[i] <= 'Z') w[i] = static_cast<char>(w[i] - 'A' + 'a');
  }
  return w;
}

}  // namespace

int days_in_month(int year, int month) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month != 2) return d[month - 1];
  int y = year < 0 ? year + 1 : year;  // astronomical year for the leap rule
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return leap ? 29 : 28;
}

void validate(const datetime& dt) {
  if (dt.year == 0 || dt.year < -4713 || dt.year > 9999) raise(1841);
  if (dt.month < 1 || dt.month > 12) raise(1843);
  if (dt.day < 1 || dt.day > days_in_month(dt.year, dt.month)) raise(1847);
  if (dt.hour < 0 || dt.hour > 23) raise(1850);
  if (dt.minute < 0 || dt.minute > 59) raise(1851);
  if (dt.second < 0 || dt.second > 59) raise(1852);
}

bool parse_stored(std::string_view s, datetime& dt) {
  dt = datetime{};
  size_t p = 0;
  bool neg = false;
  if (!s.empty() && s[0] == '-') {
    neg = true;
    p = 1;
  }
  int y, mo, d, h, mi, se;
  if (!digits_at(s, p, 4, y) || s.size() < p + 10 || s[p + 4] != '-' || !digits_at(s, p + 5, 2, mo) ||
      s[p + 7] != '-' || !digits_at(s, p + 8, 2, d))
    return false;
  dt.year = neg ? -y : y;
  dt.month = mo;
  dt.day = d;
  p += 10;
  if (p == s.size()) return true;
  if (s.size() < p + 9 || s[p] != ' ' || !digits_at(s, p + 1, 2, h) || s[p + 3] != ':' ||
      !digits_at(s, p + 4, 2, mi) || s[p + 6] != ':' || !digits_at(s, p + 7, 2, se))
    return false;
  dt.hour = h;
  dt.minute = mi;
  dt.second = se;
  p += 9;
  if (p < s.size() && s[p] == '.') {
    ++p;
    int scale = 100000000;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
      dt.nanos += (s[p] - '0') * scale;
      scale /= 10;
      ++p;
    }
  }
  if (p < s.size()) {
    int th, tm;
    if (s.size() != p + 7 || s[p] != ' ' || (s[p + 1] != '+' && s[p + 1] != '-') || !digits_at(s, p + 2, 2, th) ||
        s[p + 4] != ':' || !digits_at(s, p + 5, 2, tm))
      return false;
    dt.has_tz = true;
    dt.tz_minutes = (th * 60 + tm) * (s[p + 1] == '-' ? -1 : 1);
  }
  return true;
}

void to_oracle7(const datetime& dt, unsigned char out[7]) {
  int y = dt.year < 0 ? -dt.year : dt.year;
  if (dt.year > 0) {
    out[0] = static_cast<unsigned char>(y / 100 + 100);
    out[1] = static_cast<unsigned char>(y % 100 + 100);
  } else {
    out[0] = static_cast<unsigned char>(100 - y / 100);
    out[1] = static_cast<unsigned char>(100 - y % 100);
  }
  out[2] = static_cast<unsigned char>(dt.month);
  out[3] = static_cast<unsigned char>(dt.day);
  out[4] = static_cast<unsigned char>(dt.hour + 1);
  out[5] = static_cast<unsigned char>(dt.minute + 1);
  out[6] = static_cast<unsigned char>(dt.second + 1);
}

bool stored_to_oracle7(std::string_view s, unsigned char out[7]) {
  // The common case, "YYYY-MM-DD HH:MI:SS...", without the general parser.
  if (s.size() >= 19 && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':' && s[16] == ':') {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    auto dd = [p](int i) { return (p[i] - '0') * 10 + (p[i + 1] - '0'); };
    int c = dd(0), y = dd(2);
    if (c >= 0 && c <= 99 && y >= 0 && y <= 99 && !(c == 0 && y == 0)) {
      out[0] = static_cast<unsigned char>(c + 100);
      out[1] = static_cast<unsigned char>(y + 100);
      out[2] = static_cast<unsigned char>(dd(5));
      out[3] = static_cast<unsigned char>(dd(8));
      out[4] = static_cast<unsigned char>(dd(11) + 1);
      out[5] = static_cast<unsigned char>(dd(14) + 1);
      out[6] = static_cast<unsigned char>(dd(17) + 1);
      return true;
    }
  }
  datetime dt;
  if (!parse_stored(s, dt)) return false;
  to_oracle7(dt, out);
  return true;
}

std::string store_date(const datetime& dt) {
  char buf[40];
  int y = dt.year < 0 ? -dt.year : dt.year;
  std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d %02d:%02d:%02d", dt.year < 0 ? "-" : "", y, dt.month, dt.day,
                dt.hour, dt.minute, dt.second);
  return buf;
}

std::string store_timestamp(const datetime& dt, bool tz) {
  std::string s = store_date(dt);
  char buf[40];
  std::snprintf(buf, sizeof buf, ".%09d", dt.nanos);
  s += buf;
  if (tz) {
    int m = dt.tz_minutes < 0 ? -dt.tz_minutes : dt.tz_minutes;
    std::snprintf(buf, sizeof buf, " %c%02d:%02d", dt.tz_minutes < 0 ? '-' : '+', m / 60, m % 60);
    s += buf;
  }
  return s;
}

void round_fraction(datetime& dt, int digits) {
  if (digits >= 9) return;
  int unit = 1;
  for (int i = 0; i < 9 - digits; ++i) unit *= 10;
  int n = (dt.nanos + unit / 2) / unit * unit;
  if (n < 1000000000) {
    dt.nanos = n;
    return;
  }
  dt.nanos = 0;
  // Carry one second through minutes, hours, days, months, years.
  if (++dt.second < 60) return;
  dt.second = 0;
  if (++dt.minute < 60) return;
  dt.minute = 0;
  if (++dt.hour < 24) return;
  dt.hour = 0;
  if (++dt.day <= days_in_month(dt.year, dt.month)) return;
  dt.day = 1;
  if (++dt.month <= 12) return;
  dt.month = 1;
  dt.year = dt.year == -1 ? 1 : dt.year + 1;
}

std::string format_nls_date(const datetime& dt) {
  char buf[32];
  int y = dt.year < 0 ? -dt.year : dt.year;
  std::snprintf(buf, sizeof buf, "%02d-%.3s-%02d", dt.day, kMonths[dt.month - 1], y % 100);
  return buf;
}

std::string format_nls_timestamp(const datetime& dt, int frac, bool tz) {
  std::string s = format_nls_date(dt);
  int h12 = dt.hour % 12 == 0 ? 12 : dt.hour % 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, " %02d.%02d.%02d", h12, dt.minute, dt.second);
  s += buf;
  if (frac > 0) {
    char f[16];
    std::snprintf(f, sizeof f, "%09d", dt.nanos);
    s += '.';
    s.append(f, static_cast<size_t>(frac));
  }
  s += dt.hour < 12 ? " AM" : " PM";
  if (tz) {
    int m = dt.tz_minutes < 0 ? -dt.tz_minutes : dt.tz_minutes;
    std::snprintf(buf, sizeof buf, " %c%02d:%02d", dt.tz_minutes < 0 ? '-' : '+', m / 60, m % 60);
    s += buf;
  }
  return s;
}

namespace {

// One element of a format model.
enum class fe {
  syyyy, yyyy, yy, rrrr, rr, mm, mon, month, dd, ddd, dy, day, hh24, hh12, mi, ss, ff, am, tzh, tzm, literal
};

struct felem {
  fe kind;
  std::string text;  // literal text, or the model as written (for casing)
  int digits = 9;    // FFn
};

bool model_starts(std::string_view fmt, size_t i, std::string_view w) {
  if (i + w.size() > fmt.size()) return false;
  return iequals(fmt.substr(i, w.size()), w);
}

std::vector<felem> parse_model(std::string_view fmt) {
  std::vector<felem> out;
  size_t i = 0;
  struct kw {
    const char* w;
    fe k;
  };
  // Longest first so that "HH24" wins over "HH" and "MONTH" over "MON".
  static const kw kWords[] = {{"SYYYY", fe::syyyy}, {"YYYY", fe::yyyy},  {"RRRR", fe::rrrr}, {"MONTH", fe::month},
                              {"HH24", fe::hh24},   {"HH12", fe::hh12},  {"A.M.", fe::am},   {"P.M.", fe::am},
                              {"MON", fe::mon},     {"DAY", fe::day},    {"DDD", fe::ddd},   {"TZH", fe::tzh},
                              {"TZM", fe::tzm},     {"YY", fe::yy},      {"RR", fe::rr},     {"MM", fe::mm},
                              {"DD", fe::dd},       {"DY", fe::dy},      {"HH", fe::hh12},   {"MI", fe::mi},
                              {"SS", fe::ss},       {"AM", fe::am},      {"PM", fe::am},     {"FF", fe::ff}};
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c == '"') {
      size_t e = fmt.find('"', i + 1);
      if (e == std::string_view::npos) raise(1821);
      out.push_back({fe::literal, std::string(fmt.substr(i + 1, e - i - 1))});
      i = e + 1;
      continue;
    }
    if (std::strchr("-/,.;: ", c) != nullptr) {
      out.push_back({fe::literal, std::string(1, c)});
      ++i;
      continue;
    }
    if (c == 'X' || c == 'x') {  // the radix character
      out.push_back({fe::literal, "."});
      ++i;
      continue;
    }
    if (model_starts(fmt, i, "FX")) {  // exact-match modifier: accepted, not enforced
      i += 2;
      continue;
    }
    bool found = false;
    for (const kw& k : kWords) {
      size_t len = std::strlen(k.w);
      if (model_starts(fmt, i, k.w)) {
        felem e{k.k, std::string(fmt.substr(i, len))};
        i += len;
        if (k.k == fe::ff) {
          if (i < fmt.size() && fmt[i] >= '1' && fmt[i] <= '9') e.digits = fmt[i++] - '0';
        }
        out.push_back(std::move(e));
        found = true;
        break;
      }
    }
    if (!found) raise(1821);
  }
  return out;
}

int read_number(std::string_view s, size_t& p, size_t max_digits, bool allow_sign = false) {
  bool neg = false;
  if (allow_sign && p < s.size() && (s[p] == '-' || s[p] == '+')) {
    neg = s[p] == '-';
    ++p;
  }
  size_t start = p;
  int v = 0;
  while (p < s.size() && p - start < max_digits && s[p] >= '0' && s[p] <= '9') v = v * 10 + (s[p++] - '0');
  if (p == start) raise(1858);
  return neg ? -v : v;
}

int read_month_name(std::string_view s, size_t& p, bool full) {
  for (int m = 0; m < 12; ++m) {
    std::string_view name = kMonths[m];
    if (full) {
      if (p + name.size() <= s.size() && iequals(s.substr(p, name.size()), name)) {
        p += name.size();
        return m + 1;
      }
    }
    if (p + 3 <= s.size() && iequals(s.substr(p, 3), name.substr(0, 3))) {
      p += 3;
      // MONTH also accepts the abbreviation; skip the rest of a full name.
      if (full && p + name.size() - 3 <= s.size() && iequals(s.substr(p, name.size() - 3), name.substr(3)))
        p += name.size() - 3;
      return m + 1;
    }
  }
  raise(1843);
}

}  // namespace

datetime parse_with_format(std::string_view text, std::string_view fmt, bool timestamp) {
  if (fmt.empty()) fmt = timestamp ? "DD-MON-RR HH.MI.SSXFF AM" : "DD-MON-RR";
  std::vector<felem> model = parse_model(fmt);
  datetime now = now_local();
  datetime dt;
  dt.year = now.year;
  dt.month = now.month;
  dt.day = 1;
  bool pm = false, has_ampm = false;
  int h12 = -1;
  size_t p = 0;
  auto skip_blanks = [&]() {
    while (p < text.size() && text[p] == ' ') ++p;
  };
  for (const felem& e : model) {
    if (e.kind == fe::literal) {
      // Punctuation in the model matches any punctuation in the text.
      if (p < text.size() && std::strchr("-/,.;: ", text[p]) != nullptr) {
        ++p;
      } else if (e.text.size() > 1 && p + e.text.size() <= text.size() &&
                 iequals(text.substr(p, e.text.size()), e.text)) {
        p += e.text.size();
      } else if (p < text.size() && e.text != " ") {
        raise(1861);
      }
      continue;
    }
    skip_blanks();
    if (p >= text.size()) break;  // the rest of the model takes defaults
    switch (e.kind) {
      case fe::syyyy: dt.year = read_number(text, p, 4, true); break;
      case fe::yyyy: dt.year = read_number(text, p, 4); break;
      case fe::yy: dt.year = current_year() / 100 * 100 + read_number(text, p, 2); break;
      case fe::rrrr:
      case fe::rr: {
        size_t start = p;
        int y = read_number(text, p, 4);
        if (p - start <= 2) {
          int cur = current_year();
          int century = cur / 100 * 100;
          if (cur % 100 < 50)
            dt.year = y < 50 ? century + y : century - 100 + y;
          else
            dt.year = y < 50 ? century + 100 + y : century + y;
        } else {
          dt.year = y;
        }
        break;
      }
      case fe::mm: dt.month = read_number(text, p, 2); break;
      case fe::mon: dt.month = read_month_name(text, p, false); break;
      case fe::month: dt.month = read_month_name(text, p, true); break;
      case fe::dd: dt.day = read_number(text, p, 2); break;
      case fe::ddd: {
        int n = read_number(text, p, 3);
        dt.month = 1;
        while (n > days_in_month(dt.year, dt.month) && dt.month < 12) n -= days_in_month(dt.year, dt.month++);
        dt.day = n;
        break;
      }
      case fe::dy:
      case fe::day: {
        bool ok = false;
        for (const char* d : kDays) {
          std::string_view name = d;
          size_t len = e.kind == fe::dy ? 3 : name.size();
          if (p + len <= text.size() && iequals(text.substr(p, len), name.substr(0, len))) {
            p += len;
            ok = true;
            break;
          }
        }
        if (!ok) raise(1846, "not a valid day of the week");
        break;
      }
      case fe::hh24: dt.hour = read_number(text, p, 2); break;
      case fe::hh12:
        h12 = read_number(text, p, 2);
        if (h12 < 1 || h12 > 12) raise(1849);
        break;
      case fe::mi: dt.minute = read_number(text, p, 2); break;
      case fe::ss: dt.second = read_number(text, p, 2); break;
      case fe::ff: {
        size_t start = p;
        int scale = 100000000, n = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
          if (p - start < 9) n += (text[p] - '0') * scale;
          scale /= 10;
          ++p;
        }
        if (p == start) raise(1858);
        dt.nanos = n;
        break;
      }
      case fe::am: {
        has_ampm = true;
        if (p + 4 <= text.size() && (iequals(text.substr(p, 4), "P.M.") || iequals(text.substr(p, 4), "A.M."))) {
          pm = text[p] == 'P' || text[p] == 'p';
          p += 4;
        } else if (p + 2 <= text.size() && (iequals(text.substr(p, 2), "PM") || iequals(text.substr(p, 2), "AM"))) {
          pm = text[p] == 'P' || text[p] == 'p';
          p += 2;
        } else {
          raise(1855, "AM/A.M. or PM/P.M. required");
        }
        break;
      }
      case fe::tzh: {
        int h = read_number(text, p, 2, true);
        dt.has_tz = true;
        dt.tz_minutes = h * 60;
        break;
      }
      case fe::tzm: {
        int m = read_number(text, p, 2);
        dt.tz_minutes += dt.tz_minutes < 0 ? -m : m;
        break;
      }
      case fe::literal: break;
    }
  }
  skip_blanks();
  if (p < text.size()) raise(1830);
  if (h12 >= 0) dt.hour = (h12 % 12) + (pm ? 12 : 0);
  else if (has_ampm && pm && dt.hour < 12) dt.hour += 12;
  validate(dt);
  return dt;
}

std::string format_with(const datetime& dt, std::string_view fmt) {
  if (fmt.empty()) return format_nls_date(dt);
  std::vector<felem> model = parse_model(fmt);
  std::string out;
  char buf[32];
  int y = dt.year < 0 ? -dt.year : dt.year;
  for (const felem& e : model) {
    switch (e.kind) {
      case fe::literal: out += e.text; break;
      case fe::syyyy: std::snprintf(buf, sizeof buf, "%s%04d", dt.year < 0 ? "-" : " ", y); out += buf; break;
      case fe::yyyy:
      case fe::rrrr: std::snprintf(buf, sizeof buf, "%04d", y); out += buf; break;
      case fe::yy:
      case fe::rr: std::snprintf(buf, sizeof buf, "%02d", y % 100); out += buf; break;
      case fe::mm: std::snprintf(buf, sizeof buf, "%02d", dt.month); out += buf; break;
      case fe::mon: out += cased(kMonths[dt.month - 1], e.text, 3); break;
      case fe::month: {
        std::string m = cased(kMonths[dt.month - 1], e.text, std::strlen(kMonths[dt.month - 1]));
        m.resize(9, ' ');  // MONTH pads to the longest name
        out += m;
        break;
      }
      case fe::dd: std::snprintf(buf, sizeof buf, "%02d", dt.day); out += buf; break;
      case fe::ddd: {
        int n = dt.day;
        for (int m = 1; m < dt.month; ++m) n += days_in_month(dt.year, m);
        std::snprintf(buf, sizeof buf, "%03d", n);
        out += buf;
        break;
      }
      case fe::dy: out += cased(kDays[weekday(dt.year, dt.month, dt.day)], e.text, 3); break;
      case fe::day: {
        const char* d = kDays[weekday(dt.year, dt.month, dt.day)];
        std::string w = cased(d, e.text, std::strlen(d));
        w.resize(9, ' ');
        out += w;
        break;
      }
      case fe::hh24: std::snprintf(buf, sizeof buf, "%02d", dt.hour); out += buf; break;
      case fe::hh12: std::snprintf(buf, sizeof buf, "%02d", dt.hour % 12 == 0 ? 12 : dt.hour % 12); out += buf; break;
      case fe::mi: std::snprintf(buf, sizeof buf, "%02d", dt.minute); out += buf; break;
      case fe::ss: std::snprintf(buf, sizeof buf, "%02d", dt.second); out += buf; break;
      case fe::ff: {
        std::snprintf(buf, sizeof buf, "%09d", dt.nanos);
        out.append(buf, static_cast<size_t>(e.digits));
        break;
      }
      case fe::am: {
        bool dotted = e.text.size() == 4;
        const char* t = dt.hour < 12 ? (dotted ? "A.M." : "AM") : (dotted ? "P.M." : "PM");
        out += t;
        break;
      }
      case fe::tzh: {
        int m = dt.tz_minutes < 0 ? -dt.tz_minutes : dt.tz_minutes;
        std::snprintf(buf, sizeof buf, "%c%02d", dt.tz_minutes < 0 ? '-' : '+', m / 60);
        out += buf;
        break;
      }
      case fe::tzm: {
        int m = dt.tz_minutes < 0 ? -dt.tz_minutes : dt.tz_minutes;
        std::snprintf(buf, sizeof buf, "%02d", m % 60);
        out += buf;
        break;
      }
    }
  }
  return out;
}

datetime parse_any_date(std::string_view text) {
  datetime dt;
  if (parse_stored(text, dt)) {
    validate(dt);
    return dt;
  }
  // "YYYY-MM-DD" with single-digit parts, then the session default.
  if (text.size() >= 8 && text.size() <= 10 && text.find('-') == 4) return parse_with_format(text, "YYYY-MM-DD", false);
  return parse_with_format(text, "", false);
}

namespace {

// The broken-down local or UTC time of a moment, thread-safe on either
// system (Windows' functions take their arguments the other way round).
void broken_down(std::time_t t, std::tm& tm, bool local) {
#ifdef _WIN32
  if (local) {
    localtime_s(&tm, &t);
  } else {
    gmtime_s(&tm, &t);
  }
#else
  if (local) {
    localtime_r(&t, &tm);
  } else {
    gmtime_r(&t, &tm);
  }
#endif
}

// Seconds since 1970 of a broken-down time read as UTC.
long long seconds_of(const std::tm& tm) {
  // Days from the civil date (Howard Hinnant's algorithm).
  const int year = tm.tm_year + 1900 - (tm.tm_mon < 2 ? 1 : 0);
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = year - era * 400;
  const int month = tm.tm_mon + 1;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + tm.tm_mday - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const long long days = static_cast<long long>(era) * 146097 + day_of_era - 719468;
  return days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

}  // namespace

int local_utc_offset_minutes() {
  const std::time_t t = std::time(nullptr);
  std::tm local{}, utc{};
  broken_down(t, local, true);
  broken_down(t, utc, false);
  return static_cast<int>((seconds_of(local) - seconds_of(utc)) / 60);
}

datetime now_local() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  broken_down(t, tm, true);
  datetime dt;
  dt.year = tm.tm_year + 1900;
  dt.month = tm.tm_mon + 1;
  dt.day = tm.tm_mday;
  dt.hour = tm.tm_hour;
  dt.minute = tm.tm_min;
  dt.second = tm.tm_sec;
  return dt;
}

namespace {

int count_digits(long long v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

}  // namespace

std::string interval_ym_store(std::string_view lit, int lead) {
  std::string s(lit);
  size_t p = 0;
  while (p < s.size() && s[p] == ' ') ++p;
  bool neg = false;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) neg = s[p++] == '-';
  long long years = 0, months = 0;
  size_t start = p;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') years = years * 10 + (s[p++] - '0');
  if (p == start) raise(1867);
  if (p < s.size() && s[p] == '-') {
    ++p;
    size_t ms = p;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') months = months * 10 + (s[p++] - '0');
    if (p == ms || months > 11) raise(1867);
  }
  while (p < s.size() && s[p] == ' ') ++p;
  if (p != s.size()) raise(1867);
  if (count_digits(years) > lead) raise(1873);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%c%09lld-%02lld", neg ? '-' : '+', years, months);
  return buf;
}

std::string interval_ds_store(std::string_view lit, int lead, int frac) {
  std::string s(lit);
  size_t p = 0;
  while (p < s.size() && s[p] == ' ') ++p;
  bool neg = false;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) neg = s[p++] == '-';
  long long days = 0;
  int h = 0, m = 0, sec = 0, nanos = 0;
  size_t start = p;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') days = days * 10 + (s[p++] - '0');
  if (p == start) raise(1867);
  auto num = [&](int& out, int max) {
    size_t b = p;
    out = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') out = out * 10 + (s[p++] - '0');
    if (p == b || out > max) raise(1867);
  };
  if (p < s.size() && s[p] == ' ') {
    ++p;
    num(h, 23);
    if (p < s.size() && s[p] == ':') {
      ++p;
      num(m, 59);
      if (p < s.size() && s[p] == ':') {
        ++p;
        num(sec, 59);
        if (p < s.size() && s[p] == '.') {
          ++p;
          int scale = 100000000;
          while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
            nanos += (s[p++] - '0') * scale;
            scale /= 10;
          }
        }
      }
    }
  }
  while (p < s.size() && s[p] == ' ') ++p;
  if (p != s.size()) raise(1867);
  if (count_digits(days) > lead) raise(1873);
  datetime t;
  t.nanos = nanos;
  t.second = sec;
  round_fraction(t, frac);  // carries at most into the seconds here
  nanos = t.nanos;
  sec = t.second;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%09lld %02d:%02d:%02d.%09d", neg ? '-' : '+', days, h, m, sec, nanos);
  return buf;
}

std::string interval_ym_text(std::string_view st, int lead) {
  if (st.size() < 13) return std::string(st);
  long long years = std::atoll(std::string(st.substr(1, 9)).c_str());
  char buf[48];
  std::snprintf(buf, sizeof buf, "%c%0*lld-%.2s", st[0], lead, years, st.data() + 11);
  return buf;
}

std::string interval_ds_text(std::string_view st, int lead, int frac) {
  if (st.size() < 29) return std::string(st);
  long long days = std::atoll(std::string(st.substr(1, 9)).c_str());
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%c%0*lld %.8s", st[0], lead, days, st.data() + 11);
  std::string out(buf, static_cast<size_t>(n));
  if (frac > 0) {
    out += '.';
    out.append(st.substr(20, static_cast<size_t>(frac)));
  }
  return out;
}

}  // namespace oraemu
