// The variant value: its texts, numbers and truth by kind, reading from text,
// byte arrays, value semantics and the failures of each accessor.
#include "values/variant.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tk/exceptions.h"
#include "tk/trace_log.h"

namespace {

using V = ole_variant;

ole_decimal dec(const char* text) {
  ole_decimal d;
  EXPECT_EQ(ole_dec_from_str(text, d), ole_s_ok) << text;
  return d;
}

ole_date_parts date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  ole_date_parts p;
  p.year = static_cast<uint16_t>(y);
  p.month = static_cast<uint16_t>(mo);
  p.day = static_cast<uint16_t>(d);
  p.hour = static_cast<uint16_t>(h);
  p.minute = static_cast<uint16_t>(mi);
  p.second = static_cast<uint16_t>(s);
  return p;
}

V bytes(std::vector<uint8_t> b) {
  V v;
  v.attach_binary(b);
  return v;
}

V null_value() { return V::from_string("x", V::vt_null); }

std::string assertion_message(const char* source, int line) {
  return "Internal error: \ncode=" + tk_mail_assertion::location_code(source, line);
}

struct text_case {
  V value;
  uint16_t vt;
  const char* text;
};

TEST(OleVariant, TextOfEveryKind) {
  const text_case cases[] = {
      {V(), V::vt_empty, ""},
      {null_value(), V::vt_null, ""},
      {V(-5), V::vt_i4, "-5"},
      {V(INT32_MIN), V::vt_i4, "-2147483648"},
      {V(static_cast<unsigned char>(200)), V::vt_ui1, "200"},
      {V(static_cast<signed char>(-128)), V::vt_i1, "-128"},
      {V(static_cast<short>(-32768)), V::vt_i2, "-32768"},
      {V(static_cast<unsigned short>(65535)), V::vt_ui2, "65535"},
      {V(4294967295u), V::vt_ui4, "4294967295"},
      {V(INT64_MIN), V::vt_i8, "-9223372036854775808"},
      {V(static_cast<long long>(-3)), V::vt_i8, "-3"},
      {V(UINT64_MAX), V::vt_ui8, "18446744073709551615"},
      {V(1.5), V::vt_r8, "1.500000000000000e+000"},
      {V(-0.1), V::vt_r8, "-1.000000000000000e-001"},
      {V(150.0f), V::vt_r4, "1.500000e+002"},
      {V(0.1f), V::vt_r4, "1.000000e-001"},
      {V(true), V::vt_bool, "1"},
      {V(false), V::vt_bool, "0"},
      {V(ole_currency{125000}), V::vt_cy, "12.5"},
      {V(ole_currency{-1}), V::vt_cy, "-0.0001"},
      {V(dec("-1234.5600")), V::vt_decimal, "-1234.56"},
      {V(dec("0.001")), V::vt_decimal, "0.001"},
      {V(date(2024, 1, 31, 10, 30, 0)), V::vt_date, "2024-01-31 10:30:00"},
      {V(date(2024, 1, 31)), V::vt_date, "2024-01-31"},
      {V(date(0, 0, 0, 10, 31, 0)), V::vt_date, "0000-00-00 10:31:00"},
      {V("abc"), V::vt_bstr, "abc"},
      {V(std::string("a longer text that does not fit in place")), V::vt_bstr,
       "a longer text that does not fit in place"},
      {V(std::string_view("ab\0cd", 5)), V::vt_bstr, "ab"},
      {V(static_cast<const char*>(nullptr)), V::vt_bstr, ""},
      {bytes({0x00, 0xAB, 0x10}), V::vt_byte_array, "0x00AB10"},
      {bytes({}), V::vt_byte_array, ""},
  };
  std::string reused = "a text long enough to have its storage on the heap";
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.vt(), c.vt) << c.text;
    EXPECT_EQ(c.value.to_string(), c.text);
    c.value.write_string(reused);
    EXPECT_EQ(reused, c.text);
  }
}

TEST(OleVariant, ByteArrayTextIsCapped) {
  V v;
  v.attach_binary(std::vector<uint8_t>(0x50000 + 100, 0x5A));
  const std::string text = v.to_string();
  ASSERT_EQ(text.size(), 2u + 2u * 0x50000);
  EXPECT_EQ(text.substr(0, 6), "0x5A5A");
}

TEST(OleVariant, Numbers) {
  struct {
    V value;
    int32_t as_long;
    double as_double;
    bool as_bool;
  } cases[] = {
      {V(), 0, 0.0, false},
      {null_value(), 0, 0.0, false},
      {V(true), -1, -1.0, true},
      {V(false), 0, 0.0, false},
      {V(static_cast<short>(-2)), -2, -2.0, true},
      {V(0), 0, 0.0, false},
      {V(7), 7, 7.0, true},
      {V(4294967295u), -1, 4294967295.0, true},
      {V(static_cast<signed char>(-5)), -5, -5.0, true},
      {V(static_cast<unsigned char>(250)), 250, 250.0, true},
      {V(static_cast<unsigned short>(65535)), 65535, 65535.0, true},
      {V(-2.7f), -2, static_cast<double>(-2.7f), true},
      {V(2.9), 2, 2.9, true},
      {V(0.0), 0, 0.0, false},
      {V(0.1), 0, 0.1, true},
      {V(1e10), INT32_MIN, 1e10, true},
      {V(int64_t{4294967297}), 1, 4294967297.0, true},  // 2^32 + 1: the low 32 bits
      {V(int64_t{-1}), -1, -1.0, true},
      {V(uint64_t{0x100000000}), 0, 4294967296.0, true},
      {V(UINT64_MAX), -1, 18446744073709551615.0, true},
      {V(dec("2.5")), 2, 2.5, true},
      {V(dec("3.5")), 4, 3.5, true},
      {V(dec("0.4")), 0, 0.4, false},  // true only when to_long() is not zero
      {V(dec("-0.6")), -1, -0.6, true},
      {V(dec("3000000000")), 0, 3e9, false},  // beyond 32 bits: the failed conversion gives 0
  };
  for (const auto& c : cases) {
    const std::string label = c.value.to_string() + " vt=" + std::to_string(c.value.vt());
    EXPECT_EQ(c.value.to_long(), c.as_long) << label;
    EXPECT_EQ(c.value.to_double(), c.as_double) << label;
    EXPECT_EQ(c.value.to_bool(), c.as_bool) << label;
  }
  EXPECT_EQ(V(ole_currency{125000}).to_double(), 12.5);
  EXPECT_EQ(V(ole_currency{-5}).to_double(), -0.0005);
}

TEST(OleVariant, AccessorsRefuseKindsTheyCannotServe) {
  using accessor = std::function<void(const V&)>;
  const accessor to_long = [](const V& v) { v.to_long(); };
  const accessor to_double = [](const V& v) { v.to_double(); };
  const accessor to_bool = [](const V& v) { v.to_bool(); };
  const accessor get_bytes = [](const V& v) {
    const uint8_t* p;
    v.get_bytes(p);
  };
  struct {
    V value;
    accessor call;
    int line;
  } cases[] = {
      {V(ole_currency{1}), to_long, 419},
      {V(date(2024, 1, 31)), to_long, 419},
      {V("12"), to_long, 419},
      {bytes({1}), to_long, 419},
      {V(date(2024, 1, 31)), to_double, 460},
      {V("12"), to_double, 460},
      {bytes({1}), to_double, 460},
      {V(ole_currency{1}), to_bool, 387},
      {V(date(2024, 1, 31)), to_bool, 387},
      {V("1"), to_bool, 387},
      {bytes({1}), to_bool, 387},
      {V(1), get_bytes, 587},
      {V("ab"), get_bytes, 587},
  };
  for (const auto& c : cases) {
    try {
      c.call(c.value);
      ADD_FAILURE() << "no internal error for line " << c.line;
    } catch (const tk_mail_assertion& e) {
      EXPECT_EQ(e.message(), assertion_message("ole_var", c.line));
      EXPECT_EQ(e.level(), el_internal);
    }
  }
}

struct from_case {
  const char* text;
  uint16_t kind;
  uint16_t vt;
  const char* printed;
};

TEST(OleVariant, FromString) {
  const from_case cases[] = {
      // Empty text: nothing, except for a string.
      {"", V::vt_i4, V::vt_empty, ""},
      {"", V::vt_r8, V::vt_empty, ""},
      {"", V::vt_date, V::vt_empty, ""},
      {"", V::vt_blob, V::vt_empty, ""},
      {"", V::vt_bstr, V::vt_bstr, ""},
      // Integers by atoi rules, narrowed to the kind.
      {"  -42xyz", V::vt_i4, V::vt_i4, "-42"},
      {"abc", V::vt_i4, V::vt_i4, "0"},
      {"99", V::vt_i1, V::vt_i1, "99"},
      {"300", V::vt_i1, V::vt_i1, "44"},
      {"70000", V::vt_i2, V::vt_i2, "4464"},
      {"-1", V::vt_ui1, V::vt_ui1, "255"},
      {"-1", V::vt_ui2, V::vt_ui2, "65535"},
      {"-1", V::vt_ui4, V::vt_ui4, "4294967295"},
      {"123456789012", V::vt_i8, V::vt_i8, "123456789012"},
      {"-9223372036854775808", V::vt_i8, V::vt_i8, "-9223372036854775808"},
      {"18446744073709551615", V::vt_ui8, V::vt_ui8, "18446744073709551615"},
      {"abc", V::vt_ui8, V::vt_ui8, "0"},
      // Floating point; a decimal comma reads as a point.
      {"1,5", V::vt_r8, V::vt_r8, "1.500000000000000e+000"},
      {"-2.5e3", V::vt_r8, V::vt_r8, "-2.500000000000000e+003"},
      {".5", V::vt_r8, V::vt_r8, "5.000000000000000e-001"},
      {"1.5", V::vt_r4, V::vt_r4, "1.500000e+000"},
      {"1e39", V::vt_r4, V::vt_r4, "inf"},
      {"-1e39", V::vt_r4, V::vt_r4, "-inf"},
      {"abc", V::vt_r8, V::vt_r8, "0.000000000000000e+000"},
      // Currency and decimal: plain numbers or nothing.
      {"12,5", V::vt_cy, V::vt_cy, "12.5"},
      {"-0.00005", V::vt_cy, V::vt_cy, "0"},
      {"1,234.5", V::vt_cy, V::vt_empty, ""},
      {"abc", V::vt_cy, V::vt_empty, ""},
      {"922337203685477.5808", V::vt_cy, V::vt_empty, ""},
      {"-12,345", V::vt_decimal, V::vt_decimal, "-12.345"},
      {"123.4500", V::vt_decimal, V::vt_decimal, "123.45"},
      {"-.5", V::vt_decimal, V::vt_decimal, "-0.5"},
      {"1e400", V::vt_decimal, V::vt_empty, ""},
      {"12 34", V::vt_decimal, V::vt_empty, ""},
      // Past 28 places or 96 bits a decimal would round: the exact text is
      // kept instead, in plain notation. Exponent forms a decimal holds
      // stay decimals.
      {"1E-29", V::vt_decimal, V::vt_bstr, "0.00000000000000000000000000001"},
      {"-.0000000000000000000000000000000000001", V::vt_decimal, V::vt_bstr,
       "-0.0000000000000000000000000000000000001"},
      {"999999999999999999999999999999999999.99", V::vt_decimal, V::vt_bstr,
       "999999999999999999999999999999999999.99"},
      {"-1.2345678901234567890123456789E+30", V::vt_decimal, V::vt_bstr,
       "-1234567890123456789012345678900"},
      {"0012345678901234567890123456.7800", V::vt_decimal, V::vt_decimal, "12345678901234567890123456.78"},
      {"1.5e3", V::vt_decimal, V::vt_decimal, "1500"},
      {"-0e-40", V::vt_decimal, V::vt_decimal, "0"},
      // Dates through ole_date.
      {"31.01.2024", V::vt_date, V::vt_date, "2024-01-31"},
      {"20240131103000", V::vt_date, V::vt_date, "2024-01-31 10:30:00"},
      {"10:30:00 PM", V::vt_date, V::vt_date, "0000-00-00 22:30:00"},
      {"garbage", V::vt_date, V::vt_empty, ""},
      {"2024", V::vt_date, V::vt_empty, ""},
      // Bool: four exact words, else a number.
      {"yes", V::vt_bool, V::vt_bool, "1"},
      {"true", V::vt_bool, V::vt_bool, "1"},
      {"no", V::vt_bool, V::vt_bool, "0"},
      {"false", V::vt_bool, V::vt_bool, "0"},
      {"YES", V::vt_bool, V::vt_bool, "0"},
      {"maybe", V::vt_bool, V::vt_bool, "0"},
      {"2", V::vt_bool, V::vt_bool, "1"},
      {" -1", V::vt_bool, V::vt_bool, "1"},
      {"0", V::vt_bool, V::vt_bool, "0"},
      // Hexadecimal into a byte array, with or without the prefix.
      {"0x1F", V::vt_blob, V::vt_byte_array, "0x1F"},
      {"0X0aFf", V::vt_byte_array, V::vt_byte_array, "0x0AFF"},
      {"00ab10", V::vt_blob, V::vt_byte_array, "0x00AB10"},
      {"0x", V::vt_blob, V::vt_byte_array, ""},
      {"ABC", V::vt_blob, V::vt_empty, ""},
      {"0x1", V::vt_blob, V::vt_empty, ""},
      {"0G1Z", V::vt_blob, V::vt_byte_array, "0x0001"},
      // A string, and the two kinds a string converts to in place.
      {"hello", V::vt_bstr, V::vt_bstr, "hello"},
      {"x", V::vt_empty, V::vt_empty, ""},
      {"x", V::vt_null, V::vt_null, ""},
  };
  for (const auto& c : cases) {
    const V v = V::from_string(c.text, c.kind);
    EXPECT_EQ(v.vt(), c.vt) << c.text << " kind " << c.kind;
    EXPECT_EQ(v.to_string(), c.printed) << c.text << " kind " << c.kind;

    // The in-place form gives the same value whatever was there before.
    V reused(std::string("a previous value with a long text of its own"));
    reused.assign_from_string(c.text, c.kind);
    EXPECT_EQ(reused, v) << c.text << " kind " << c.kind;
  }
}

TEST(OleVariant, FromStringValues) {
  const V blob = V::from_string("0x1F", V::vt_blob);
  ASSERT_EQ(blob.bytes().size(), 1u);
  EXPECT_EQ(blob.bytes()[0], 31);

  const V d = V::from_string("2024-01-31 10:30:00", V::vt_date);
  EXPECT_EQ(d.date_serial(), 45322.4375);
  ole_date_parts expected = date(2024, 1, 31, 10, 30, 0);
  expected.day_of_week = 3;  // a Wednesday
  EXPECT_EQ(d.get_systemtime(), expected);

  const V cy = V::from_string("-12,3456", V::vt_cy);
  EXPECT_EQ(cy.currency().value, -123456);

  const ole_decimal x = V::from_string("-1.50", V::vt_decimal).decimal();
  EXPECT_EQ(x, (ole_decimal{0, 150, 2, true}));

  // A value converts its own text in place.
  V own("-12,5");
  own.assign_from_string(own.text(), V::vt_decimal);
  EXPECT_EQ(own.to_string(), "-12.5");
  V hex("0x1F2E");
  hex.assign_from_string(hex.text(), V::vt_blob);
  EXPECT_EQ(hex.to_string(), "0x1F2E");
  V tail(std::string("a text long enough to live on the heap"));
  tail.attach_string(tail.text().substr(2));
  EXPECT_EQ(tail.to_string(), "text long enough to live on the heap");
  V same("short");
  same.attach_string(same.text());
  EXPECT_EQ(same.to_string(), "short");

  // The text ends at its first zero byte, as it does for the C string it
  // comes from.
  EXPECT_EQ(V::from_string(std::string_view("12\0" "34", 5), V::vt_i4).to_long(), 12);
  EXPECT_EQ(V::from_string(std::string_view("\0" "12", 3), V::vt_i4).vt(), V::vt_empty);
}

TEST(OleVariant, FromStringRefusesOtherKinds) {
  for (uint16_t kind : {9, 10, 12, 13, 15, 22, 23, 64, 70, 0x2008, 0x200C, 0xFFFF}) {
    try {
      V::from_string("12", kind);
      ADD_FAILURE() << "kind " << kind << " accepted";
    } catch (const ole_type_exception& e) {
      EXPECT_STREQ(e.what(), "The operating type is not supported yet");
      EXPECT_EQ(e.level(), el_serious);
      EXPECT_EQ(e.code(), 0);
    }
    // Empty text gives an empty value before the kind is looked at.
    EXPECT_EQ(V::from_string("", kind).vt(), V::vt_empty);
  }
}

TEST(OleVariant, DatesKeepTheirParts) {
  // A date that is no calendar date keeps its parts and an OLE date of 0.
  const ole_date_parts odd = date(2024, 13, 45, 99, 0, 0);
  const V v(odd);
  EXPECT_EQ(v.vt(), V::vt_date);
  EXPECT_EQ(v.get_systemtime(), odd);
  EXPECT_EQ(v.date_serial(), 0.0);
  EXPECT_EQ(v.to_string(), "2024-13-45 99:00:00");
  // Other kinds have no date parts.
  EXPECT_EQ(V(5).get_systemtime(), ole_date_parts());
  EXPECT_EQ(V("2024-01-31").get_systemtime(), ole_date_parts());
}

TEST(OleVariant, ByteArrays) {
  const uint8_t raw[] = {1, 2, 3, 4, 5, 6};
  V v;
  v.attach_binary(raw, 6);
  const uint8_t* data = nullptr;
  ASSERT_EQ(v.get_bytes(data), 6u);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 6), std::vector<uint8_t>(raw, raw + 6));

  // Attaching fewer bytes to an existing array leaves exactly those bytes.
  v.attach_binary(raw, 5);
  EXPECT_EQ(v.to_string(), "0x0102030405");
  v.allocate_safe_array(2);
  EXPECT_EQ(v.to_string(), "0x0102");
  v.allocate_safe_array(4);
  EXPECT_EQ(v.to_string(), "0x01020000");

  // Another kind becomes a zero-filled array.
  V s("text");
  s.allocate_safe_array(3);
  EXPECT_EQ(s.vt(), V::vt_byte_array);
  EXPECT_EQ(s.to_string(), "0x000000");
  EXPECT_TRUE(s.text().empty());

  // Empty and null values have no bytes.
  EXPECT_EQ(V().get_bytes(data), 0u);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(null_value().get_bytes(data), 0u);

  const std::vector<uint8_t> none;
  V e;
  e.attach_binary(none);
  EXPECT_EQ(e.vt(), V::vt_byte_array);
  EXPECT_EQ(e.get_bytes(data), 0u);
}

TEST(OleVariant, SwapHandsLargeValuesOverWithoutACopy) {
  ole_variant v = ole_variant::from_string("12", ole_variant::vt_i4);
  std::string text(100000, 'a');
  const char* storage = text.data();
  v.swap_string(text);
  EXPECT_EQ(v.vt(), ole_variant::vt_bstr);
  EXPECT_EQ(v.text().size(), 100000u);
  EXPECT_EQ(v.text().data(), storage);  // the same bytes, not a copy
  EXPECT_TRUE(text.empty());            // the reader gets the earlier storage back, emptied

  std::vector<uint8_t> bytes = {1, 2, 3};
  v.swap_binary(bytes);
  EXPECT_EQ(v.vt(), ole_variant::vt_byte_array);
  EXPECT_EQ(std::vector<uint8_t>(v.bytes().begin(), v.bytes().end()), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(v.text().empty());
  EXPECT_TRUE(bytes.empty());
  // Swapped back, the storage serves the next value.
  v.swap_string(text);
  EXPECT_EQ(v.to_string(), "");
  EXPECT_EQ(v.vt(), ole_variant::vt_bstr);
}

TEST(OleVariant, ByteArrayMisuseIsAnInternalError) {
  struct {
    std::function<void()> call;
    int line;
  } cases[] = {
      {[] { V().attach_binary(nullptr, 0); }, 653},
      {[] { V().allocate_safe_array(-1); }, 682},
      {[] { V(5).attach_binary(reinterpret_cast<const uint8_t*>("x"), -2); }, 682},
      {[] { bytes({1, 2}).allocate_safe_array(-1); }, 694},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no internal error for line " << c.line;
    } catch (const tk_mail_assertion& e) {
      EXPECT_EQ(e.message(), assertion_message("ole_var", c.line));
    }
  }
}

TEST(OleVariant, ValueSemantics) {
  const std::vector<V> samples = {
      V(),
      null_value(),
      V(true),
      V(static_cast<short>(7)),
      V(7),
      V(int64_t{1} << 40),
      V(uint64_t{1} << 63),
      V(2.5f),
      V(2.5),
      V(ole_currency{25000}),
      V(dec("2.5")),
      V(date(2024, 1, 31, 10, 30, 0)),
      V(std::string("a text long enough to live on the heap, not in place")),
      bytes({9, 8, 7}),
  };
  for (size_t i = 0; i < samples.size(); ++i) {
    const V& s = samples[i];
    const V copy(s);
    EXPECT_EQ(copy, s) << i;
    EXPECT_EQ(copy.to_string(), s.to_string()) << i;

    // Assignment over every other kind gives the same value.
    for (const V& other : samples) {
      V target(other);
      target = s;
      EXPECT_EQ(target, s) << i;
      if (s.vt() != V::vt_bstr) {
        EXPECT_TRUE(target.text().empty()) << i;
      }
      if (s.vt() != V::vt_byte_array) {
        EXPECT_TRUE(target.bytes().empty()) << i;
      }
    }

    V moved_from(s);
    const V moved(std::move(moved_from));
    EXPECT_EQ(moved, s) << i;
    EXPECT_TRUE(moved_from.is_empty()) << i;

    V assigned;
    V source(s);
    assigned = std::move(source);
    EXPECT_EQ(assigned, s) << i;
    EXPECT_TRUE(source.is_empty()) << i;

    V self(s);
    const V& alias = self;
    self = alias;
    EXPECT_EQ(self, s) << i;

    // Different samples differ, even when their numbers are equal.
    for (size_t j = 0; j < samples.size(); ++j) {
      if (j != i) {
        EXPECT_FALSE(samples[j] == s) << i << " vs " << j;
      }
    }
  }
  // A date assigned in place over any kind is the value the date makes,
  // calendar date or not.
  for (const ole_date_parts& p : {date(2024, 1, 31, 10, 30, 0), date(2024, 13, 45, 99, 0, 0), ole_date_parts()}) {
    const V made(p);
    for (const V& other : samples) {
      V target(other);
      target.assign_date(p);
      EXPECT_EQ(target, made) << other.to_string();
      EXPECT_EQ(target.date_serial(), made.date_serial()) << other.to_string();
      EXPECT_EQ(target.to_string(), made.to_string()) << other.to_string();
      EXPECT_TRUE(target.text().empty()) << other.to_string();
      EXPECT_TRUE(target.bytes().empty()) << other.to_string();
    }
  }
  EXPECT_FALSE(V(std::nan("")) == V(std::nan("")));
  // Decimals compare their representation.
  EXPECT_FALSE(V(dec("1.5")) == V(dec("1.50")));
}

TEST(OleVariant, FailedConversionsAreTracedForTheLog) {
  namespace fs = std::filesystem;
  const fs::path log = fs::temp_directory_path() / ("values_trace_" + std::to_string(::getpid()) + ".log");
  {
    tk_trace_log sink(log.string(), true, 3, false);
    EXPECT_TRUE(V::from_string("abc", V::vt_cy).is_empty());
    EXPECT_TRUE(V::from_string("1e400", V::vt_decimal).is_empty());
    EXPECT_FALSE(V::from_string("12", V::vt_decimal).is_empty());
  }
  std::ifstream in(log, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "VarCyFromStr failed: 80020005\r\nVarDecFromStr failed: 8002000A\r\n");
  fs::remove(log);
}

}  // namespace
