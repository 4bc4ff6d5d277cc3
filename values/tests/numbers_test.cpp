// The number conversions: decimal and currency text in both directions, the
// conversions to double and to 32-bit integers, the C library's reading
// rules and the "%e" texts.
#include "values/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

ole_decimal dec(const std::string& text) {
  ole_decimal d;
  EXPECT_EQ(ole_dec_from_str(text, d), ole_s_ok) << text;
  return d;
}

struct dec_case {
  const char* text;
  ole_hresult hr;
  const char* printed;  // when hr is ole_s_ok
};

TEST(OleNum, DecimalFromTextAndBack) {
  const dec_case cases[] = {
      {"12.5", ole_s_ok, "12.5"},
      {"-0.25", ole_s_ok, "-0.25"},
      {".5", ole_s_ok, "0.5"},
      {"-.5", ole_s_ok, "-0.5"},
      {"100", ole_s_ok, "100"},
      {"+7", ole_s_ok, "7"},
      {"  42\t", ole_s_ok, "42"},
      {"1.", ole_s_ok, "1"},
      {"1e3", ole_s_ok, "1000"},
      {"1.5E-3", ole_s_ok, "0.0015"},
      {"-12.3400", ole_s_ok, "-12.34"},
      {"0.000", ole_s_ok, "0"},
      {"-0", ole_s_ok, "0"},
      {"000123.4500", ole_s_ok, "123.45"},
      // The largest decimal, and one more.
      {"79228162514264337593543950335", ole_s_ok, "79228162514264337593543950335"},
      {"-79228162514264337593543950335", ole_s_ok, "-79228162514264337593543950335"},
      {"79228162514264337593543950336", ole_e_overflow, ""},
      {"1e29", ole_e_overflow, ""},
      {"1e28", ole_s_ok, "10000000000000000000000000000"},
      // Past 96 bits of digits the last place is rounded, ties to even; here
      // the rounding itself overflows 96 bits and costs one more place.
      {"7922816251426433759354395033.55", ole_s_ok, "7922816251426433759354395034"},
      {"79228162514264337593543950334.5", ole_s_ok, "79228162514264337593543950334"},
      {"79228162514264337593543950335.5", ole_e_overflow, ""},
      // At most 28 decimals.
      {"0.12345678901234567890123456789", ole_s_ok, "0.1234567890123456789012345679"},
      {"0.00000000000000000000000000005", ole_s_ok, "0"},
      {"0.000000000000000000000000000050001", ole_s_ok, "0.0000000000000000000000000001"},
      {"0.00000000000000000000000000015", ole_s_ok, "0.0000000000000000000000000002"},
      {"1e-40", ole_s_ok, "0"},
      {"1.23456789e-25", ole_s_ok, "0.0000000000000000000000001235"},
      // Not numbers.
      {"", ole_e_type_mismatch, ""},
      {"   ", ole_e_type_mismatch, ""},
      {"abc", ole_e_type_mismatch, ""},
      {"1.2.3", ole_e_type_mismatch, ""},
      {"1e", ole_e_type_mismatch, ""},
      {"1e+", ole_e_type_mismatch, ""},
      {"--1", ole_e_type_mismatch, ""},
      {"-", ole_e_type_mismatch, ""},
      {".", ole_e_type_mismatch, ""},
      {"1,5", ole_e_type_mismatch, ""},
      {"12abc", ole_e_type_mismatch, ""},
      {"1 2", ole_e_type_mismatch, ""},
  };
  for (const auto& c : cases) {
    ole_decimal d{7, 7, 7, true};
    const ole_decimal before = d;
    EXPECT_EQ(ole_dec_from_str(c.text, d), c.hr) << c.text;
    if (c.hr == ole_s_ok)
      EXPECT_EQ(ole_bstr_from_dec(d), c.printed) << c.text;
    else
      EXPECT_EQ(d, before) << c.text << ": a failed conversion leaves the value";
  }
}

TEST(OleNum, DecimalKeepsScaleAndSign) {
  const ole_decimal d = dec("-1.50");
  EXPECT_EQ(d.lo, 150u);
  EXPECT_EQ(d.hi, 0u);
  EXPECT_EQ(d.scale, 2);
  EXPECT_TRUE(d.negative);
  // The 96-bit mantissa spans both words.
  const ole_decimal big = dec("18446744073709551616");  // 2^64
  EXPECT_EQ(big.hi, 1u);
  EXPECT_EQ(big.lo, 0u);
  EXPECT_EQ(big.scale, 0);
}

TEST(OleNum, DecimalRepresentationOfPlainAndLongTexts) {
  // Texts of up to nineteen digits are read straight into the low word;
  // longer ones, exponents and extra decimals go the long way. Both must
  // give the same representation, zero without scale or sign.
  struct {
    const char* text;
    uint32_t hi;
    uint64_t lo;
    int scale;
    bool negative;
  } cases[] = {
      {"007.50", 0, 750, 2, false},
      {"-0.05", 0, 5, 2, true},
      {"0.000", 0, 0, 0, false},
      {"-0.00", 0, 0, 0, false},
      {"9999999999999999999", 0, 9999999999999999999u, 0, false},
      {"99999999999999999999", 5, 7766279631452241919u, 0, false},
      {"-999999999.9999999999", 0, 9999999999999999999u, 10, true},
      {"0.0000000000000000000000000001", 0, 1, 28, false},
      {"0.00000000000000000000000000011", 0, 1, 28, false},
      {"1.5e1", 0, 15, 0, false},
  };
  for (const auto& c : cases) {
    ole_decimal d{};
    ASSERT_EQ(ole_dec_from_str(c.text, d), ole_s_ok) << c.text;
    EXPECT_EQ(d.hi, c.hi) << c.text;
    EXPECT_EQ(d.lo, c.lo) << c.text;
    EXPECT_EQ(d.scale, c.scale) << c.text;
    EXPECT_EQ(d.negative, c.negative) << c.text;
  }
}

TEST(OleNum, DecimalPrintsAnyRepresentation) {
  struct {
    ole_decimal d;
    const char* printed;
  } cases[] = {
      {{0, 5, 3, false}, "0.005"},
      {{0, 5000, 3, true}, "-5"},
      {{0, 0, 10, true}, "0"},
      {{1, 0, 0, false}, "18446744073709551616"},
      {{1, 0, 20, false}, "0.18446744073709551616"},
      {{0xFFFFFFFF, UINT64_MAX, 28, false}, "7.9228162514264337593543950335"},
  };
  for (const auto& c : cases) {
    std::string out = "keep:";
    ole_append_dec(c.d, out);
    EXPECT_EQ(out, std::string("keep:") + c.printed);
  }
}

TEST(OleNum, CurrencyFromTextAndBack) {
  struct {
    const char* text;
    ole_hresult hr;
    int64_t value;
    const char* printed;
  } cases[] = {
      {"12.5", ole_s_ok, 125000, "12.5"},
      {"-0.0001", ole_s_ok, -1, "-0.0001"},
      {"1e2", ole_s_ok, 1000000, "100"},
      {"0", ole_s_ok, 0, "0"},
      {"922337203685477.5807", ole_s_ok, INT64_MAX, "922337203685477.5807"},
      {"-922337203685477.5808", ole_s_ok, INT64_MIN, "-922337203685477.5808"},
      {"922337203685477.5808", ole_e_overflow, 0, ""},
      {"-922337203685477.5809", ole_e_overflow, 0, ""},
      {"1e30", ole_e_overflow, 0, ""},
      // Past the fourth decimal: nearest, ties to even.
      {"0.00005", ole_s_ok, 0, "0"},
      {"0.00015", ole_s_ok, 2, "0.0002"},
      {"0.000050000000000000000000000000000001", ole_s_ok, 1, "0.0001"},
      {"2.71828", ole_s_ok, 27183, "2.7183"},
      {"x", ole_e_type_mismatch, 0, ""},
      {"1,5", ole_e_type_mismatch, 0, ""},
  };
  for (const auto& c : cases) {
    ole_currency cy{42};
    EXPECT_EQ(ole_cy_from_str(c.text, cy), c.hr) << c.text;
    if (c.hr != ole_s_ok) {
      EXPECT_EQ(cy.value, 42) << c.text;
      continue;
    }
    EXPECT_EQ(cy.value, c.value) << c.text;
    EXPECT_EQ(ole_bstr_from_cy(cy), c.printed) << c.text;
  }
}

TEST(OleNum, ToDouble) {
  EXPECT_EQ(ole_r8_from_cy(ole_currency{125000}), 12.5);
  EXPECT_EQ(ole_r8_from_cy(ole_currency{-1}), -0.0001);

  struct {
    const char* text;
    double value;
  } cases[] = {
      {"12.5", 12.5},
      {"0.1", 0.1},
      {"-3.25", -3.25},
      {"9007199254740993", 9007199254740992.0},  // 2^53 + 1: nearest double
      {"79228162514264337593543950335", 79228162514264337593543950335.0},
      {"0.0000000000000000000000000001", 1e-28},
      {"123456789012345678901234.5678", 123456789012345678901234.5678},
      {"-0.3333333333333333333333333333", -0.3333333333333333333333333333},
  };
  for (const auto& c : cases) {
    double r = 0;
    EXPECT_EQ(ole_r8_from_dec(dec(c.text), r), ole_s_ok);
    EXPECT_EQ(r, c.value) << c.text;
  }
}

TEST(OleNum, DecimalToLongRoundsToEven) {
  struct {
    const char* text;
    ole_hresult hr;
    int32_t value;
  } cases[] = {
      {"2.5", ole_s_ok, 2},
      {"3.5", ole_s_ok, 4},
      {"-2.5", ole_s_ok, -2},
      {"-3.5", ole_s_ok, -4},
      {"2.51", ole_s_ok, 3},
      {"2.4999", ole_s_ok, 2},
      {"2.50000000000000000000000001", ole_s_ok, 3},
      {"0.4", ole_s_ok, 0},
      {"2147483647", ole_s_ok, INT32_MAX},
      {"2147483647.4", ole_s_ok, INT32_MAX},
      {"2147483647.5", ole_e_overflow, 0},
      {"-2147483648", ole_s_ok, INT32_MIN},
      {"-2147483648.5", ole_s_ok, INT32_MIN},
      {"-2147483649", ole_e_overflow, 0},
      {"79228162514264337593543950335", ole_e_overflow, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 99;
    EXPECT_EQ(ole_i4_from_dec(dec(c.text), v), c.hr) << c.text;
    EXPECT_EQ(v, c.hr == ole_s_ok ? c.value : 99) << c.text;
  }
}

TEST(OleNum, IntegerReadingRules) {
  struct {
    const char* text;
    int32_t atoi;
    int64_t atoi64;
    uint32_t u32;
    uint64_t u64;
  } cases[] = {
      {"42", 42, 42, 42, 42},
      {"  42abc", 42, 42, 42, 42},
      {"\t\n\v\f\r 7", 7, 7, 7, 7},
      {"+5", 5, 5, 5, 5},
      {"-17", -17, -17, 4294967279u, 18446744073709551599u},
      {"abc", 0, 0, 0, 0},
      {"", 0, 0, 0, 0},
      {"-", 0, 0, 0, 0},
      {"- 5", 0, 0, 0, 0},
      {"1.9", 1, 1, 1, 1},
      {"2147483648", INT32_MAX, 2147483648, 2147483648u, 2147483648u},
      {"-2147483649", INT32_MIN, -2147483649, 2147483647u, 18446744071562067967u},
      {"99999999999999999999999", INT32_MAX, INT64_MAX, UINT32_MAX, UINT64_MAX},
      {"-99999999999999999999999", INT32_MIN, INT64_MIN, UINT32_MAX, UINT64_MAX},
      {"18446744073709551615", INT32_MAX, INT64_MAX, UINT32_MAX, UINT64_MAX},
      // Around the nineteen digits read without overflow tests.
      {"9223372036854775807", INT32_MAX, INT64_MAX, UINT32_MAX, 9223372036854775807u},
      {"-9223372036854775808", INT32_MIN, INT64_MIN, UINT32_MAX, 9223372036854775808u},
      {"9999999999999999999", INT32_MAX, INT64_MAX, UINT32_MAX, 9999999999999999999u},
      {"18446744073709551614", INT32_MAX, INT64_MAX, UINT32_MAX, 18446744073709551614u},
      {"000000000000000000000042", 42, 42, 42, 42},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ole_atoi(c.text), c.atoi) << c.text;
    EXPECT_EQ(ole_atoi64(c.text), c.atoi64) << c.text;
    EXPECT_EQ(ole_scan_u32(c.text), c.u32) << c.text;
    EXPECT_EQ(ole_scan_u64(c.text), c.u64) << c.text;
  }
}

TEST(OleNum, FloatingReadingRules) {
  const double inf = std::numeric_limits<double>::infinity();
  struct {
    const char* text;
    bool comma;
    double value;
  } cases[] = {
      {"1.5", false, 1.5},
      {"  -2.5e3xyz", false, -2500.0},
      {"+7", false, 7.0},
      {".5", false, 0.5},
      {"5.", false, 5.0},
      {"1e", false, 1.0},
      {"1e+", false, 1.0},
      {"1E-2", false, 0.01},
      {"abc", false, 0.0},
      {"", false, 0.0},
      {".", false, 0.0},
      {"inf", false, 0.0},
      {"nan", false, 0.0},
      {"0x1A", false, 0.0},
      {"1,5", false, 1.0},
      {"1,5", true, 1.5},
      {"1,234.5", true, 1.234},
      {"1e400", false, inf},
      {"-1e400", false, -inf},
      {"1e-400", false, 0.0},
      {"0.0000001e-400", false, 0.0},
      {"0.1", false, 0.1},
      {"123456789012345678901234567890", false, 123456789012345678901234567890.0},
  };
  for (const auto& c : cases) EXPECT_EQ(ole_atof(c.text, c.comma), c.value) << c.text;

  // A long number with a decimal comma takes the copy made on the heap.
  const std::string long_text = "3," + std::string(300, '1');
  EXPECT_DOUBLE_EQ(ole_atof(long_text, true), 3.1111111111111111);
}

TEST(OleNum, ExponentTextHasThreeDigits) {
  struct {
    double value;
    int precision;
    const char* text;
  } cases[] = {
      {1.5, 15, "1.500000000000000e+000"},
      {150.0, 6, "1.500000e+002"},
      {-0.00012345, 6, "-1.234500e-004"},
      {0.1, 15, "1.000000000000000e-001"},
      {1234567.8915, 6, "1.234568e+006"},
      {0.0, 6, "0.000000e+000"},
      {1e100, 6, "1.000000e+100"},
      {1e-300, 6, "1.000000e-300"},
      {-1.7976931348623157e308, 15, "-1.797693134862316e+308"},
      {std::numeric_limits<double>::infinity(), 6, "inf"},
      {-std::numeric_limits<double>::infinity(), 15, "-inf"},
      {std::nan(""), 6, "nan"},
  };
  for (const auto& c : cases) {
    std::string out = ">";
    ole_append_e(c.value, c.precision, out);
    EXPECT_EQ(out, std::string(">") + c.text);
  }
}

TEST(OleNum, TruncationTo32Bits) {
  struct {
    double value;
    int32_t result;
  } cases[] = {
      {2.9, 2},
      {-2.7, -2},
      {2147483647.9, INT32_MAX},
      {-2147483648.9, INT32_MIN},
      {2147483648.0, INT32_MIN},
      {-2147483649.0, INT32_MIN},
      {1e300, INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MIN},
      {std::nan(""), INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ole_trunc_i4(c.value), c.result) << c.value;
}

}  // namespace
