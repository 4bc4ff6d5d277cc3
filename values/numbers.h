// Numbers of the value layer: the currency and decimal types, their
// conversions to and from text and to double and 32-bit integers, and the
// C library's number-reading and "%e" rules made identical on every platform.
//
// Every text here uses "." as the decimal point whatever the process locale,
// and no function allocates except the ones that return a std::string.
#ifndef TARNWELL_VALUES_NUMBERS_H
#define TARNWELL_VALUES_NUMBERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Result codes of the conversions; the trace prints them as "hr=%08X".
using ole_hresult = uint32_t;
inline constexpr ole_hresult ole_s_ok = 0;
inline constexpr ole_hresult ole_e_type_mismatch = 0x80020005;  // not a number
inline constexpr ole_hresult ole_e_overflow = 0x8002000A;       // out of range

// A currency amount: a signed 64-bit count of ten-thousandths.
struct ole_currency {
  int64_t value = 0;
  bool operator==(const ole_currency&) const = default;
};

// A decimal number: a 96-bit unsigned integer (hi:lo) divided by 10^scale,
// scale 0 to 28, with a separate sign. Equality compares the representation:
// 1.5 and 1.50 (scale 1 and 2) are different decimals of equal value.
struct ole_decimal {
  uint32_t hi = 0;
  uint64_t lo = 0;
  uint8_t scale = 0;
  bool negative = false;
  bool operator==(const ole_decimal&) const = default;
};

inline constexpr int ole_decimal_max_scale = 28;

// Text to currency (US English rules: "." is the decimal point). Accepted:
// leading and trailing white space, one leading sign, digits with at most one
// point, an exponent "e"/"E" with optional sign. Digits beyond the fourth
// decimal are rounded to nearest, ties to even. ole_e_overflow beyond the
// 64-bit range, ole_e_type_mismatch for anything else; out is then unchanged.
ole_hresult ole_cy_from_str(std::string_view text, ole_currency& out);

// Text to decimal, the same syntax. More than 28 decimals, or more digits
// than 96 bits hold, are rounded to nearest, ties to even; an integer part of
// 2^96 or more is ole_e_overflow. Zero is never negative.
ole_hresult ole_dec_from_str(std::string_view text, ole_decimal& out);

// The same syntax written out in plain notation (the form below: no
// exponent, no leading zeros, "0" before a leading point, no trailing zeros
// after the point, zero never negative), exactly, digit for digit: "1E-29"
// gives "0.00000000000000000000000000001". False when the text is not a
// number or its plain form would be longer than max_length; out is then
// unchanged.
bool ole_plain_number(std::string_view text, std::size_t max_length, std::string& out);

// Plain notation: "-" for negatives, "0" before a leading point, no trailing
// zeros after the point and no point when nothing follows it ("12.5", "-0.25",
// "100"). The append forms write at the end of out.
std::string ole_bstr_from_dec(const ole_decimal& value);
void ole_append_dec(const ole_decimal& value, std::string& out);
std::string ole_bstr_from_cy(ole_currency value);
void ole_append_cy(ole_currency value, std::string& out);

// Currency to double: the count divided by 10,000.
double ole_r8_from_cy(ole_currency value);
// Decimal to the nearest double; never fails.
ole_hresult ole_r8_from_dec(const ole_decimal& value, double& out);
// Decimal to the nearest 32-bit integer, ties to even; ole_e_overflow (out
// unchanged) outside the 32-bit range.
ole_hresult ole_i4_from_dec(const ole_decimal& value, int32_t& out);

// The C library's reading rules, without its locale or platform differences.
// White space is the C locale's (space, \t, \n, \v, \f, \r).
//
// atoi: leading white space skipped, an optional sign, then digits up to the
// first non-digit; no digits give 0; values beyond the range saturate.
int32_t ole_atoi(std::string_view text);
int64_t ole_atoi64(std::string_view text);
// scanf "%u" / "%I64u": the same, but a minus sign negates modulo 2^n (as the
// C library's unsigned reading does) and values beyond the range saturate at
// the largest one.
uint32_t ole_scan_u32(std::string_view text);
uint64_t ole_scan_u64(std::string_view text);
// atof: leading white space, sign, digits with an optional point, an optional
// exponent; reading stops at the first character that does not fit; no
// digits give 0. A value too large gives an infinity, one too small a zero.
// No hexadecimal, "inf" or "nan" forms. With comma_is_point a "," is read as
// the decimal point.
double ole_atof(std::string_view text, bool comma_is_point = false);

// printf "%.<precision>e" with an exponent of at least three digits
// (1.500000000000000e+000), appended to out. Infinities and NaNs give "inf",
// "-inf", "nan" and "-nan".
void ole_append_e(double value, int precision, std::string& out);

// Truncation toward zero to 32 bits; NaN and values outside the range give
// INT32_MIN, as the truncating conversion of x86 processors does.
int32_t ole_trunc_i4(double value);

#endif
