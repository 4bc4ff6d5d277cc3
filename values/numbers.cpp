#include "values/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A 96-bit unsigned integer in three 32-bit limbs, least significant first:
// just the operations decimal reading and printing need, in portable C++.
struct u96 {
  uint32_t w[3] = {0, 0, 0};

  static u96 of(const ole_decimal& d) {
    u96 r;
    r.w[0] = static_cast<uint32_t>(d.lo);
    r.w[1] = static_cast<uint32_t>(d.lo >> 32);
    r.w[2] = d.hi;
    return r;
  }
  uint64_t lo() const { return w[0] | (static_cast<uint64_t>(w[1]) << 32); }
  bool is_zero() const { return (w[0] | w[1] | w[2]) == 0; }
  bool is_odd() const { return (w[0] & 1) != 0; }

  // this = this * mul + add; false, leaving this unchanged, when the result
  // needs more than 96 bits.
  bool mul_add(uint32_t mul, uint32_t add) {
    // Most numbers never leave the low 64 bits.
    if (w[2] == 0 && lo() <= (UINT64_MAX - add) / mul) {
      const uint64_t r = lo() * mul + add;
      w[0] = static_cast<uint32_t>(r);
      w[1] = static_cast<uint32_t>(r >> 32);
      return true;
    }
    uint64_t carry = add;
    uint32_t r[3];
    for (int i = 0; i < 3; ++i) {
      const uint64_t t = static_cast<uint64_t>(w[i]) * mul + carry;
      r[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) return false;
    std::copy(r, r + 3, w);
    return true;
  }

  // this /= d; returns the remainder.
  uint32_t divmod(uint32_t d) {
    uint64_t rem = 0;
    for (int i = 2; i >= 0; --i) {
      const uint64_t cur = (rem << 32) | w[i];
      w[i] = static_cast<uint32_t>(cur / d);
      rem = cur % d;
    }
    return static_cast<uint32_t>(rem);
  }
};

// The parts of a number text: sign, the digits before and after the point,
// and the exponent (capped far beyond any representable value).
struct number_text {
  bool negative = false;
  std::string_view int_digits;
  std::string_view frac_digits;
  int64_t exponent = 0;
};

bool scan_number(std::string_view t, number_text& n) {
  size_t p = 0;
  size_t e = t.size();
  while (p < e && is_c_space(t[p])) ++p;
  while (e > p && is_c_space(t[e - 1])) --e;
  if (p < e && (t[p] == '+' || t[p] == '-')) n.negative = t[p++] == '-';
  size_t s = p;
  while (p < e && is_digit(t[p])) ++p;
  n.int_digits = t.substr(s, p - s);
  if (p < e && t[p] == '.') {
    s = ++p;
    while (p < e && is_digit(t[p])) ++p;
    n.frac_digits = t.substr(s, p - s);
  }
  if (n.int_digits.empty() && n.frac_digits.empty()) return false;
  if (p < e && (t[p] == 'e' || t[p] == 'E')) {
    ++p;
    bool exp_negative = false;
    if (p < e && (t[p] == '+' || t[p] == '-')) exp_negative = t[p++] == '-';
    if (p == e || !is_digit(t[p])) return false;
    int64_t x = 0;
    for (; p < e && is_digit(t[p]); ++p)
      if (x < 10000000) x = x * 10 + (t[p] - '0');
    n.exponent = exp_negative ? -x : x;
  }
  return p == e;
}

// Reads a number text as m / 10^scale with scale <= max_scale and m < 2^96.
// Digits that do not fit are rounded to nearest, ties to even.
ole_hresult parse_fixed(std::string_view text, int max_scale, u96& m, int& scale,
                        bool& negative) {
  number_text n;
  if (!scan_number(text, n)) return ole_e_type_mismatch;
  m = u96();
  scale = 0;
  negative = n.negative;

  // The common case, a plain number of at most 19 digits with no more
  // decimals than kept: the digits are m as they stand, nothing is rounded.
  // It gives what the general reading below gives, zero included.
  if (n.exponent == 0 && n.int_digits.size() + n.frac_digits.size() <= 19 &&
      n.frac_digits.size() <= static_cast<size_t>(max_scale)) {
    uint64_t v = 0;
    for (char c : n.int_digits) v = v * 10 + static_cast<uint64_t>(c - '0');
    for (char c : n.frac_digits) v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v == 0) {
      negative = false;
      return ole_s_ok;
    }
    m.w[0] = static_cast<uint32_t>(v);
    m.w[1] = static_cast<uint32_t>(v >> 32);
    scale = static_cast<int>(n.frac_digits.size());
    return ole_s_ok;
  }

  // Significant digits start at the first non-zero one; p is the number of
  // digits before the decimal point counted from there (may be negative).
  std::string_view a = n.int_digits;
  std::string_view b = n.frac_digits;
  int64_t p;
  const size_t z = a.find_first_not_of('0');
  if (z == std::string_view::npos) {
    const size_t zb = b.find_first_not_of('0');
    if (zb == std::string_view::npos) {
      negative = false;
      return ole_s_ok;
    }
    a = {};
    b = b.substr(zb);
    p = -static_cast<int64_t>(zb) + n.exponent;
  } else {
    a = a.substr(z);
    p = static_cast<int64_t>(a.size()) + n.exponent;
  }

  int64_t i = 0;  // digits seen
  int64_t k = 0;  // digits kept in m
  bool dropped = false;
  int round_digit = 0;
  bool sticky = false;  // a non-zero digit after the rounding digit
  bool overflow = false;
  auto feed = [&](char c) {
    const int d = c - '0';
    ++i;
    if (dropped) {
      sticky = sticky || d != 0;
      return;
    }
    if (i - p > max_scale) {
      // Only the digit right after the last kept place decides the rounding;
      // a first digit further right is itself below half a unit.
      dropped = true;
      if (i - p == max_scale + 1) {
        round_digit = d;
      } else {
        sticky = d != 0;
      }
      return;
    }
    u96 t = m;
    if (!t.mul_add(10, static_cast<uint32_t>(d))) {
      if (i <= p) {
        overflow = true;  // the integer part alone needs more than 96 bits
        return;
      }
      dropped = true;
      round_digit = d;
      return;
    }
    m = t;
    ++k;
  };
  for (char c : a) {
    feed(c);
    if (overflow) return ole_e_overflow;
  }
  for (char c : b) {
    feed(c);
    if (overflow) return ole_e_overflow;
  }

  if (!dropped) {
    if (k < p) {
      for (int64_t j = k; j < p; ++j)
        if (!m.mul_add(10, 0)) return ole_e_overflow;
    } else {
      scale = static_cast<int>(k - p);
    }
  } else {
    scale = k == 0 ? max_scale : static_cast<int>(std::max<int64_t>(0, k - p));
    const bool up = round_digit > 5 || (round_digit == 5 && (sticky || m.is_odd()));
    if (up && !m.mul_add(1, 1)) {
      // m was 2^96 - 1: one place less, and 2^96 / 10 = ...033.6 rounds up.
      if (scale == 0) return ole_e_overflow;
      m.divmod(10);
      m.mul_add(1, 1);
      --scale;
    }
  }
  if (m.is_zero()) negative = false;
  return ole_s_ok;
}

// The decimal digits of m, most significant first, into buf (at least 30
// characters); returns their count. Zero gives "0".
int u96_digits(u96 m, char* buf) {
  if (m.w[2] == 0) {
    return static_cast<int>(std::to_chars(buf, buf + 30, m.lo()).ptr - buf);
  }
  char rev[30];
  int n = 0;
  do {
    rev[n++] = static_cast<char>('0' + m.divmod(10));
  } while (!m.is_zero());
  std::reverse_copy(rev, rev + n, buf);
  return n;
}

// Appends digits / 10^scale in plain notation without trailing zeros. The
// digits have no leading zeros ("0" alone for zero).
void append_scaled(bool negative, const char* digits, int count, int scale, std::string& out) {
  if (count == 1 && digits[0] == '0') {
    out.push_back('0');
    return;
  }
  int frac = scale;
  while (frac > 0 && digits[count - 1] == '0') {
    --count;
    --frac;
  }
  if (negative) out.push_back('-');
  if (count <= frac) {
    out += "0.";
    out.append(static_cast<size_t>(frac - count), '0');
    out.append(digits, static_cast<size_t>(count));
  } else {
    out.append(digits, static_cast<size_t>(count - frac));
    if (frac > 0) {
      out.push_back('.');
      out.append(digits + (count - frac), static_cast<size_t>(frac));
    }
  }
}

// Reads the magnitude of a decimal integer after white space and a sign;
// saturates at UINT64_MAX. Returns false when there is no digit.
bool read_magnitude(std::string_view t, bool& negative, uint64_t& mag) {
  size_t p = 0;
  while (p < t.size() && is_c_space(t[p])) ++p;
  negative = false;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) negative = t[p++] == '-';
  const size_t first = p;
  // Nineteen digits always fit 64 bits: no overflow test for them.
  const size_t fast_end = std::min(t.size(), p + 19);
  uint64_t v = 0;
  for (; p < fast_end && is_digit(t[p]); ++p) v = v * 10 + static_cast<uint64_t>(t[p] - '0');
  mag = v;
  bool any = p > first;
  bool saturated = false;
  for (; p < t.size() && is_digit(t[p]); ++p) {
    any = true;
    const uint64_t d = static_cast<uint64_t>(t[p] - '0');
    if (saturated) continue;
    if (mag > (UINT64_MAX - d) / 10) {
      saturated = true;
      mag = UINT64_MAX;
    } else {
      mag = mag * 10 + d;
    }
  }
  return any;
}

template <class Signed>
Signed signed_from(std::string_view text) {
  bool negative;
  uint64_t mag;
  if (!read_magnitude(text, negative, mag)) return 0;
  constexpr uint64_t max = static_cast<uint64_t>(std::numeric_limits<Signed>::max());
  if (negative) {
    if (mag > max) return std::numeric_limits<Signed>::min();
    return static_cast<Signed>(-static_cast<Signed>(mag));
  }
  return mag > max ? std::numeric_limits<Signed>::max() : static_cast<Signed>(mag);
}

template <class Unsigned>
Unsigned unsigned_from(std::string_view text) {
  bool negative;
  uint64_t mag;
  if (!read_magnitude(text, negative, mag)) return 0;
  constexpr uint64_t max = std::numeric_limits<Unsigned>::max();
  if (mag > max || mag == UINT64_MAX) return std::numeric_limits<Unsigned>::max();
  const Unsigned v = static_cast<Unsigned>(mag);
  return negative ? static_cast<Unsigned>(Unsigned(0) - v) : v;
}

}  // namespace

ole_hresult ole_cy_from_str(std::string_view text, ole_currency& out) {
  u96 m;
  int scale;
  bool negative;
  const ole_hresult hr = parse_fixed(text, 4, m, scale, negative);
  if (hr != ole_s_ok) return hr;
  for (; scale < 4; ++scale)
    if (!m.mul_add(10, 0)) return ole_e_overflow;
  if (m.w[2] != 0) return ole_e_overflow;
  const uint64_t v = m.lo();
  constexpr uint64_t max = static_cast<uint64_t>(INT64_MAX);
  if (negative) {
    if (v > max + 1) return ole_e_overflow;
    out.value = v == max + 1 ? INT64_MIN : -static_cast<int64_t>(v);
  } else {
    if (v > max) return ole_e_overflow;
    out.value = static_cast<int64_t>(v);
  }
  return ole_s_ok;
}

bool ole_plain_number(std::string_view text, std::size_t max_length, std::string& out) {
  number_text n;
  if (!scan_number(text, n)) return false;
  // The digits of both parts as one run d, with the point after `point` of
  // them once the exponent has moved it (it may lie outside the run).
  const std::string_view a = n.int_digits;
  const std::string_view b = n.frac_digits;
  const int64_t count = static_cast<int64_t>(a.size() + b.size());
  auto d = [&](int64_t i) {
    return i < static_cast<int64_t>(a.size()) ? a[static_cast<size_t>(i)]
                                             : b[static_cast<size_t>(i) - a.size()];
  };
  int64_t first = 0;
  while (first < count && d(first) == '0') ++first;
  if (first == count) {
    if (max_length < 1) return false;
    out = "0";
    return true;
  }
  int64_t last = count - 1;
  while (d(last) == '0') --last;
  const int64_t point = static_cast<int64_t>(a.size()) + n.exponent;

  const int64_t int_length = std::max<int64_t>(point - first, 0);
  const int64_t frac_length = std::max<int64_t>(last + 1 - point, 0);
  const int64_t length = (n.negative ? 1 : 0) + std::max<int64_t>(int_length, 1) +
                         (frac_length > 0 ? 1 + frac_length : 0);
  if (length > static_cast<int64_t>(max_length)) return false;

  std::string s;
  s.reserve(static_cast<size_t>(length));
  if (n.negative) s += '-';
  // Positions first .. point - 1 before the point (zeros past the run), then
  // point .. last after it (zeros before the run).
  if (int_length == 0) s += '0';
  for (int64_t i = first; i < point; ++i) s += i <= last ? d(i) : '0';
  if (frac_length > 0) {
    s += '.';
    for (int64_t i = point; i <= last; ++i) s += i >= first ? d(i) : '0';
  }
  out = std::move(s);
  return true;
}

ole_hresult ole_dec_from_str(std::string_view text, ole_decimal& out) {
  u96 m;
  int scale;
  bool negative;
  const ole_hresult hr = parse_fixed(text, ole_decimal_max_scale, m, scale, negative);
  if (hr != ole_s_ok) return hr;
  out.hi = m.w[2];
  out.lo = m.lo();
  out.scale = static_cast<uint8_t>(scale);
  out.negative = negative;
  return ole_s_ok;
}

void ole_append_dec(const ole_decimal& value, std::string& out) {
  char digits[32];
  const int n = u96_digits(u96::of(value), digits);
  append_scaled(value.negative, digits, n, std::min<int>(value.scale, ole_decimal_max_scale), out);
}

std::string ole_bstr_from_dec(const ole_decimal& value) {
  std::string s;
  ole_append_dec(value, s);
  return s;
}

void ole_append_cy(ole_currency value, std::string& out) {
  const bool negative = value.value < 0;
  // The magnitude of INT64_MIN does not fit int64; unsigned negation does.
  const uint64_t mag = negative ? 0 - static_cast<uint64_t>(value.value)
                                : static_cast<uint64_t>(value.value);
  char digits[24];
  const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, mag).ptr - digits);
  append_scaled(negative, digits, n, 4, out);
}

std::string ole_bstr_from_cy(ole_currency value) {
  std::string s;
  ole_append_cy(value, s);
  return s;
}

double ole_r8_from_cy(ole_currency value) { return static_cast<double>(value.value) / 10000.0; }

ole_hresult ole_r8_from_dec(const ole_decimal& value, double& out) {
  static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  double r;
  if (value.hi == 0 && value.lo < (uint64_t{1} << 53) && value.scale <= 22) {
    // Both operands are exact, so the one division rounds correctly.
    r = static_cast<double>(value.lo) / pow10[value.scale];
  } else {
    char buf[48];
    int n = u96_digits(u96::of(value), buf);
    buf[n++] = 'e';
    buf[n++] = '-';
    n = static_cast<int>(std::to_chars(buf + n, buf + sizeof buf, int{value.scale}).ptr - buf);
    std::from_chars(buf, buf + n, r);
  }
  out = value.negative ? -r : r;
  return ole_s_ok;
}

ole_hresult ole_i4_from_dec(const ole_decimal& value, int32_t& out) {
  u96 q = u96::of(value);
  uint32_t last = 0;
  bool sticky = false;
  for (int i = 0; i < value.scale; ++i) {
    sticky = sticky || last != 0;
    last = q.divmod(10);
  }
  const bool up = last > 5 || (last == 5 && (sticky || q.is_odd()));
  if (up) q.mul_add(1, 1);  // q < 2^96 / 10 here, so this cannot overflow
  if (q.w[2] != 0 || q.w[1] != 0) return ole_e_overflow;
  const uint32_t mag = q.w[0];
  if (value.negative) {
    if (mag > 0x80000000u) return ole_e_overflow;
    out = static_cast<int32_t>(0 - mag);
  } else {
    if (mag > 0x7FFFFFFFu) return ole_e_overflow;
    out = static_cast<int32_t>(mag);
  }
  return ole_s_ok;
}

int32_t ole_atoi(std::string_view text) { return signed_from<int32_t>(text); }
int64_t ole_atoi64(std::string_view text) { return signed_from<int64_t>(text); }
uint32_t ole_scan_u32(std::string_view text) { return unsigned_from<uint32_t>(text); }
uint64_t ole_scan_u64(std::string_view text) { return unsigned_from<uint64_t>(text); }

double ole_atof(std::string_view t, bool comma_is_point) {
  size_t p = 0;
  const size_t n = t.size();
  while (p < n && is_c_space(t[p])) ++p;
  bool negative = false;
  if (p < n && (t[p] == '+' || t[p] == '-')) negative = t[p++] == '-';
  const size_t start = p;
  size_t digits = 0;
  size_t int_end;
  for (; p < n && is_digit(t[p]); ++p) ++digits;
  int_end = p;
  size_t comma = std::string_view::npos;
  if (p < n && (t[p] == '.' || (comma_is_point && t[p] == ','))) {
    if (t[p] == ',') comma = p - start;
    for (++p; p < n && is_digit(t[p]); ++p) ++digits;
  }
  if (digits == 0) return 0.0;
  size_t end = p;
  int64_t exponent = 0;
  if (p < n && (t[p] == 'e' || t[p] == 'E')) {
    size_t q = p + 1;
    bool exp_negative = false;
    if (q < n && (t[q] == '+' || t[q] == '-')) exp_negative = t[q++] == '-';
    if (q < n && is_digit(t[q])) {
      for (; q < n && is_digit(t[q]); ++q)
        if (exponent < 10000000) exponent = exponent * 10 + (t[q] - '0');
      if (exp_negative) exponent = -exponent;
      end = q;
    }
  }

  std::string_view num = t.substr(start, end - start);
  double v = 0.0;
  std::from_chars_result r;
  if (comma != std::string_view::npos) {
    // from_chars only knows "."; copy the number with its point replaced.
    char small[128];
    std::string big;
    char* buf = small;
    if (num.size() > sizeof small) {
      big.assign(num);
      buf = big.data();
    } else {
      std::copy(num.begin(), num.end(), small);
    }
    buf[comma] = '.';
    r = std::from_chars(buf, buf + num.size(), v);
  } else {
    r = std::from_chars(num.data(), num.data() + num.size(), v);
  }
  if (r.ec == std::errc::result_out_of_range) {
    // Out of range: decide between overflow and underflow from the place of
    // the first significant digit.
    int64_t place;
    const std::string_view ints = t.substr(start, int_end - start);
    const size_t nz = ints.find_first_not_of('0');
    if (nz != std::string_view::npos) {
      place = static_cast<int64_t>(ints.size() - nz);
    } else if (int_end + 1 < end) {
      const std::string_view fr = t.substr(int_end + 1, end - int_end - 1);
      const size_t fz = fr.find_first_not_of('0');
      place = fz == std::string_view::npos ? 0 : -static_cast<int64_t>(fz);
    } else {
      place = 0;
    }
    v = place + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -v : v;
}

void ole_append_e(double value, int precision, std::string& out) {
  precision = std::clamp(precision, 0, 40);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
  char* e = std::find(buf, r.ptr, 'e');
  if (e == r.ptr) {  // inf or nan
    out.append(buf, r.ptr);
    return;
  }
  char* exp_digits = e + 2;  // after "e+" or "e-"
  out.append(buf, exp_digits);
  for (ptrdiff_t n = r.ptr - exp_digits; n < 3; ++n) out.push_back('0');
  out.append(exp_digits, r.ptr);
}

int32_t ole_trunc_i4(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}
