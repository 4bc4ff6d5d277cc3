#include "oraemu/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "oraemu/errors.h"

namespace oraemu {

namespace {

void strip(decnum& x) {
  int lead = 0;
  while (lead < x.n && x.d[lead] == '0') ++lead;
  if (lead > 0) {
    std::memmove(x.d, x.d + lead, static_cast<size_t>(x.n - lead));
    x.n -= lead;
    x.exp -= lead;
  }
  while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
  if (x.n == 0) {
    x.exp = 0;
    x.neg = false;
  }
}

// Keeps the first `keep` digits, rounding half away from zero.
void round_keep(decnum& x, int keep) {
  if (keep >= x.n) return;
  if (keep < 0) {
    x = decnum{};
    return;
  }
  bool up = x.d[keep] >= '5';
  x.n = keep;
  x.sticky = false;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && x.d[i] == '9') {
      x.d[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++x.d[i];
    } else {
      // All nines: 0.999 -> 1.000, one place up.
      x.d[0] = '1';
      x.n = 1;
      x.exp += 1;
      if (keep == 0) x.n = 1;
    }
  }
  strip(x);
}

}  // namespace

bool parse_decimal(std::string_view s, decnum& out) {
  out = decnum{};
  size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n' || s[n - 1] == '\r')) --n;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    out.neg = s[i] == '-';
    ++i;
  }
  bool any = false;
  bool point = false;
  int int_digits = 0;  // digits before the point, counting leading zeros out
  bool started = false;
  for (; i < n; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (!started && c == '0') {
        if (point) --int_digits;  // leading fractional zero shifts the exponent
        continue;
      }
      started = true;
      if (out.n < decnum::kMaxDigits)
        out.d[out.n++] = c;
      else if (c != '0')
        out.sticky = true;
      if (!point) ++int_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  long e = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      eneg = s[i] == '-';
      ++i;
    }
    if (i >= n || s[i] < '0' || s[i] > '9') return false;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
      if (e < 100000) e = e * 10 + (s[i] - '0');
    if (eneg) e = -e;
  }
  if (i != n) return false;
  out.exp = int_digits + static_cast<int>(e);
  strip(out);
  return true;
}

decnum from_int64(int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  decnum x;
  parse_decimal(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), x);
  return x;
}

bool from_double(double v, decnum& out) {
  if (!std::isfinite(v)) return false;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return parse_decimal(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), out);
}

void round_to_scale(decnum& x, int scale) {
  if (x.is_zero()) return;
  round_keep(x, x.exp + scale);
}

void round_to_digits(decnum& x, int sig) {
  if (x.is_zero()) return;
  round_keep(x, sig);
}

void normalize_oracle(decnum& x) {
  if (x.is_zero()) return;
  // The mantissa holds 20 base-100 digits. When the decimal exponent is odd
  // the first base-100 digit holds a single decimal digit, so 39 remain.
  int odd = ((x.exp % 2) + 2) % 2;
  round_keep(x, odd ? 39 : 40);
  if (x.is_zero()) return;
  if (x.exp > 126) raise(1426);
  if (x.exp < -129) x = decnum{};
}

size_t format_number(const decnum& x, char* buf) {
  char* p = buf;
  if (x.is_zero()) {
    *p++ = '0';
    return 1;
  }
  if (x.neg) *p++ = '-';
  if (x.exp >= x.n) {
    std::memcpy(p, x.d, static_cast<size_t>(x.n));
    p += x.n;
    std::memset(p, '0', static_cast<size_t>(x.exp - x.n));
    p += x.exp - x.n;
  } else if (x.exp > 0) {
    std::memcpy(p, x.d, static_cast<size_t>(x.exp));
    p += x.exp;
    *p++ = '.';
    std::memcpy(p, x.d + x.exp, static_cast<size_t>(x.n - x.exp));
    p += x.n - x.exp;
  } else {
    *p++ = '.';
    std::memset(p, '0', static_cast<size_t>(-x.exp));
    p += -x.exp;
    std::memcpy(p, x.d, static_cast<size_t>(x.n));
    p += x.n;
  }
  return static_cast<size_t>(p - buf);
}

std::string format_number(const decnum& x) {
  char buf[kNumberTextMax + 64];
  return std::string(buf, format_number(x, buf));
}

size_t format_int64(int64_t v, char* buf) {
  auto r = std::to_chars(buf, buf + 24, v);
  return static_cast<size_t>(r.ptr - buf);
}

namespace {

// Most stored numbers are money-like: a double that is the nearest one to
// some decimal with at most two places. Below 1e12 the doubles are closer
// together than 0.01, so that decimal is the only one of two places that
// reads back as v, and no shorter text does: it is the shortest text, which
// the general route below would find, and its 14 digits at most need none
// of the server's rounding. Answers 0 when v is not such a double.
size_t format_hundredths(double v, char* buf) {
  if (!(v > -1e12 && v < 1e12)) return 0;
  const double h = std::nearbyint(v * 100.0);
  if (h / 100.0 != v) return 0;
  const int64_t m = static_cast<int64_t>(h);
  if (m == 0) {
    buf[0] = '0';
    return 1;
  }
  char* p = buf;
  if (m < 0) *p++ = '-';
  const uint64_t a = m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
  const uint64_t whole = a / 100;
  const unsigned cents = static_cast<unsigned>(a % 100);
  if (whole != 0) p = std::to_chars(p, p + 24, whole).ptr;
  if (cents != 0) {
    *p++ = '.';
    *p++ = static_cast<char>('0' + cents / 10);
    if (cents % 10 != 0) *p++ = static_cast<char>('0' + cents % 10);
  }
  return static_cast<size_t>(p - buf);
}

}  // namespace

size_t format_double(double v, char* buf) {
  if (size_t n = format_hundredths(v, buf)) return n;
  decnum x;
  if (!from_double(v, x)) {
    std::memcpy(buf, "~", 1);  // what the server shows for an infinite NUMBER
    return 1;
  }
  normalize_oracle(x);
  return format_number(x, buf);
}

namespace {

// The longest text the TM format writes in fixed notation.
constexpr size_t kTmFixedMax = 64;

size_t format_scientific(const decnum& x, char* buf) {
  char* p = buf;
  if (x.neg) *p++ = '-';
  *p++ = x.d[0];
  if (x.n > 1) {
    *p++ = '.';
    std::memcpy(p, x.d + 1, static_cast<size_t>(x.n - 1));
    p += x.n - 1;
  }
  const int e = x.exp - 1;  // 0.d1d2... * 10^exp = d1.d2... * 10^(exp - 1)
  *p++ = 'E';
  *p++ = e < 0 ? '-' : '+';
  p += std::snprintf(p, 8, "%02d", e < 0 ? -e : e);
  return static_cast<size_t>(p - buf);
}

}  // namespace

size_t format_number_tm(std::string_view plain, char decimal, char* buf) {
  size_t n;
  if (plain.size() > kTmFixedMax) {
    decnum x;
    if (!parse_decimal(plain, x) || x.is_zero()) {
      std::memmove(buf, plain.data(), plain.size());
      n = plain.size();
    } else {
      n = format_scientific(x, buf);
    }
  } else {
    std::memmove(buf, plain.data(), plain.size());
    n = plain.size();
  }
  if (decimal != '.')
    for (size_t i = 0; i < n; ++i)
      if (buf[i] == '.') buf[i] = decimal;
  return n;
}

bool to_int64(const decnum& x, int64_t& out) {
  if (x.is_zero()) {
    out = 0;
    return true;
  }
  if (x.exp < x.n || x.exp > 19) return false;
  char buf[32];
  size_t len = 0;
  if (x.neg) buf[len++] = '-';
  for (int i = 0; i < x.exp; ++i) buf[len++] = i < x.n ? x.d[i] : '0';
  auto r = std::from_chars(buf, buf + len, out);
  return r.ec == std::errc() && r.ptr == buf + len;
}

double to_double(const decnum& x) {
  if (x.is_zero()) return 0.0;
  char buf[96];
  size_t len = 0;
  if (x.neg) buf[len++] = '-';
  buf[len++] = '.';
  std::memcpy(buf + len, x.d, static_cast<size_t>(x.n));
  len += static_cast<size_t>(x.n);
  len += static_cast<size_t>(std::snprintf(buf + len, sizeof buf - len, "e%d", x.exp));
  return std::strtod(std::string(buf, len).c_str(), nullptr);
}

}  // namespace oraemu
