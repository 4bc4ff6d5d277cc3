// Oracle NUMBER arithmetic the stand-in needs: reading decimal text exactly,
// rounding to a column's scale or precision, the server's range and its
// 20 base-100 digit mantissa, and the text Oracle prints for a number.
#ifndef TARNWELL_ORAEMU_NUMBERS_H
#define TARNWELL_ORAEMU_NUMBERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace oraemu {

// value = (neg ? -1 : 1) * 0.d1 d2 ... dn * 10^exp, digits without leading
// or trailing zeros; zero has n == 0. Fixed storage: no allocation.
struct decnum {
  static constexpr int kMaxDigits = 64;
  bool neg = false;
  int n = 0;
  int exp = 0;
  char d[kMaxDigits] = {};  // '0'..'9'
  bool sticky = false;      // digits were dropped beyond kMaxDigits (for rounding)

  bool is_zero() const { return n == 0; }
};

// Reads [+-]digits[.digits][(e|E)[+-]digits], blanks around allowed.
bool parse_decimal(std::string_view text, decnum& out);
decnum from_int64(int64_t v);
// The shortest decimal that reads back as v. False for NaN or infinity.
bool from_double(double v, decnum& out);

// Rounds half away from zero so that no digit remains below 10^-scale.
void round_to_scale(decnum& x, int scale);
// Rounds half away from zero to at most sig significant digits.
void round_to_digits(decnum& x, int sig);
// What the server stores: at most 20 base-100 digits, values below 1e-130
// become 0. Raises ORA-01426 for values of 1e126 and above.
void normalize_oracle(decnum& x);

// Oracle's text: no leading zero before the point (".5", "-.5"), no
// trailing fractional zeros, never an exponent. At most 172 characters.
// Writes into buf (no terminator) and returns the length.
size_t format_number(const decnum& x, char* buf);
std::string format_number(const decnum& x);
size_t format_int64(int64_t v, char* buf);
// Text of a double as the server prints a NUMBER holding it.
size_t format_double(double v, char* buf);

// Oracle's default number-to-text conversion (the TM format: "fixed
// notation unless the output exceeds 64 characters", then scientific;
// Oracle Database SQL Language Reference, Format Models, TM) of a number
// whose plain text is given, with decimal as the decimal character
// (NLS_NUMERIC_CHARACTERS). Scientific form: 1E+100, -1.5E-130. Writes into
// buf (at least kNumberTextMax bytes, may be plain's own storage) and
// returns the length.
size_t format_number_tm(std::string_view plain, char decimal, char* buf);

bool to_int64(const decnum& x, int64_t& out);  // exact integers only
double to_double(const decnum& x);

// Longest text format_number produces, plus room for a terminator.
constexpr size_t kNumberTextMax = 176;

}  // namespace oraemu

#endif
