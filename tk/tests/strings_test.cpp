// Text helpers: case, padding, trimming, splitting, hex, case-insensitive
// comparison.
#include <gtest/gtest.h>

#include <map>

#include "tk/strings.h"
#include "test_support.h"

namespace {

TEST(Strings, CaseChangeAltersTheTextAndReturnsACopy) {
  struct {
    std::string in, upper, lower;
  } cases[] = {
      {"Emp_No 7", "EMP_NO 7", "emp_no 7"},
      {"", "", ""},
      {"\xe4\xf6x", "\xe4\xf6X", "\xe4\xf6x"},  // 8-bit bytes pass through in the C locale
  };
  for (const auto& c : cases) {
    tk_string up(c.in);
    EXPECT_EQ(up.to_upper(), c.upper);
    EXPECT_EQ(up, c.upper);
    tk_string down(c.in);
    EXPECT_EQ(down.to_lower(), c.lower);
    EXPECT_EQ(down, c.lower);
  }
}

TEST(Strings, PaddingNeverCuts) {
  struct {
    std::string in;
    std::size_t width;
    char fill;
    std::string left, right;
  } cases[] = {
      {"42", 5, ' ', "   42", "42   "},
      {"abcde", 3, ' ', "abcde", "abcde"},
      {"abc", 3, '*', "abc", "abc"},
      {"", 2, '0', "00", "00"},
      {"x", 0, ' ', "x", "x"},
  };
  for (const auto& c : cases) {
    tk_string l(c.in), r(c.in);
    EXPECT_EQ(l.pad_left(c.width, c.fill), c.left);
    EXPECT_EQ(l, c.left);
    EXPECT_EQ(r.pad_right(c.width, c.fill), c.right);
  }
}

TEST(Strings, TrimmingRemovesOnlySpaces) {
  struct {
    std::string in, ltrim, rtrim, trim;
  } cases[] = {
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"\tx ", "\tx ", "\tx", "\tx"},
      {" x\t", "x\t", " x\t", "x\t"},
      {"x", "x", "x", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tk_ltrim(c.in), c.ltrim) << '[' << c.in << ']';
    EXPECT_EQ(tk_rtrim(c.in), c.rtrim) << '[' << c.in << ']';
    EXPECT_EQ(tk_trim(c.in), c.trim) << '[' << c.in << ']';
  }
  trace_capture trace(1);
  tk_rtrim("   ");
  EXPECT_TRUE(trace.contains("tk_rtrim(   )"));
  EXPECT_TRUE(trace.contains("Special processing for all-spaces-string"));
}

TEST(Strings, SplitKeepsEmptyPieces) {
  using list = std::vector<std::string>;
  struct {
    std::string in;
    char sep;
    list out;
  } cases[] = {
      {"a,,b,", ',', {"a", "", "b", ""}},
      {"", ',', {}},
      {",", ',', {"", ""}},
      {"one", ',', {"one"}},
      {"EMP\nDEPT\n", '\n', {"EMP", "DEPT", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(tk_split(c.in, c.sep), c.out) << '[' << c.in << ']';
}

TEST(Strings, BytesToHexIsUpperCaseAndZeroEnded) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  char out[2 * sizeof bytes + 1];
  std::fill(std::begin(out), std::end(out), '#');
  tk_bytes_to_hex(sizeof bytes, bytes, out);
  EXPECT_STREQ(out, "000FA5FF");
  tk_bytes_to_hex(0, bytes, out);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(internal_code_of([&] { tk_bytes_to_hex(4, bytes, nullptr); }), "746b5f7574696c735c343430");
}

TEST(Strings, CaseInsensitiveComparison) {
  struct {
    std::string a, b;
    int sign;
  } cases[] = {
      {"Emp", "EMP", 0}, {"emp", "empx", -1}, {"EMPX", "emp", 1},
      {"a", "B", -1},    {"", "", 0},         {"ab\xe4", "AB\xe4", 0},
  };
  for (const auto& c : cases) {
    const int r = tk_stricmp(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(tk_iequals(c.a, c.b), c.sign == 0);
  }
  std::map<std::string, int, tk_iless> names{{"Emp", 1}, {"DEPT", 2}};
  EXPECT_EQ(names.count("EMP"), 1u);
  EXPECT_EQ(names.find("dept")->second, 2);
  EXPECT_FALSE(names.emplace("emp", 3).second);
}

}  // namespace
