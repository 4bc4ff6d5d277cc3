// The DBF side of the type map, both ways: the field each value kind
// becomes, and the value kind each field reads back as. The byte-level
// round trip of every kind is in table_file_test; here the edges of each
// row and the kinds no test table writes a value for.
#include <gtest/gtest.h>

#include <string>

#include "dbf/field_map.h"
#include "values/variant.h"

namespace {

struct field_case {
  uint16_t vartype;
  uint32_t size;
  int32_t kind;
  char type;
  uint32_t length;
  uint32_t decimals;
};

TEST(dbf_field_map, each_value_kind_becomes_its_field) {
  using v = ole_variant;
  const field_case cases[] = {
      {v::vt_i1, 0, 0, 'N', 4, 0},
      {v::vt_i2, 0, 0, 'N', 6, 0},
      {v::vt_ui1, 0, 0, 'N', 6, 0},
      {v::vt_i4, 0, 0, 'N', 11, 0},
      {v::vt_ui2, 0, 0, 'N', 11, 0},
      {v::vt_int, 0, 0, 'N', 11, 0},
      {v::vt_i8, 0, 0, 'M', 10, 0},   // NUMBER(11..19): the number's text in a memo
      {v::vt_ui8, 0, 0, 'M', 10, 0},
      {v::vt_r4, 0, 0, 'N', 19, 5},
      {v::vt_cy, 0, 0, 'N', 19, 5},
      {v::vt_ui4, 0, 0, 'N', 19, 5},
      {v::vt_r8, 0, 0, 'B', 8, 0},
      {v::vt_bool, 0, 0, 'L', 1, 0},
      {v::vt_decimal, 0, decimal_kind{8, 2}.pack(), 'N', 10, 2},
      {v::vt_decimal, 0, decimal_kind{38, 0}.pack(), 'N', 40, 0},
      {v::vt_decimal, 0, decimal_kind{254, 3}.pack(), 'N', 255, 3},  // never above 255
      {v::vt_decimal, 0, 0, 'N', 2, 0},
      {v::vt_date, 0, ftd_date_only, 'D', 8, 0},
      {v::vt_date, 0, ftd_date_and_time, 'T', 8, 0},
      {v::vt_date, 0, ftd_date_and_time_too, 'T', 8, 0},
      {v::vt_date, 0, 0, 'C', 19, 0},
      {v::vt_date, 0, 4, 'C', 19, 0},
      {v::vt_bstr, 1, 0, 'C', 2, 0},
      {v::vt_bstr, 255, 0, 'C', 255, 0},
      {v::vt_bstr, 256, 0, 'M', 10, 0},
      {v::vt_bstr, 0, 0, 'M', 10, 0},
      {v::vt_blob, 0, 0, 'M', 10, 0},
      {v::vt_byte_array, 0, 0, 'M', 10, 0},
      {v::vt_empty, 0, 0, 'M', 10, 0},
      {999, 0, 0, 'M', 10, 0},
  };
  for (const field_case& c : cases) {
    const t_ftd column(c.size, "F", c.vartype, false, ole_variant(), c.kind);
    const std::string what = std::to_string(c.vartype) + "/" + std::to_string(c.size) + "/" +
                             std::to_string(c.kind);
    const dbf_field_shape field = dbf_field_for(column);
    EXPECT_EQ(field.type, c.type) << what;
    EXPECT_EQ(field.length, c.length) << what;
    EXPECT_EQ(field.decimals, c.decimals) << what;
    const dbf_descriptor d = dbf_create_field(column);
    EXPECT_EQ(d[11], static_cast<uint8_t>(c.type)) << what;
    EXPECT_EQ(d[16], c.length) << what;
    EXPECT_EQ(d[17], c.type == 'C' ? 0u : c.decimals) << what;
  }
}

struct letter_case {
  char type;
  uint8_t length;
  uint8_t decimals;
  uint16_t vartype;
};

TEST(dbf_field_map, each_field_reads_as_its_value_kind) {
  using v = ole_variant;
  const letter_case cases[] = {
      {'B', 8, 0, v::vt_r8},     {'D', 8, 0, v::vt_date},  {'T', 8, 0, v::vt_date},
      {'F', 20, 4, v::vt_r4},    {'G', 10, 0, v::vt_blob}, {'P', 10, 0, v::vt_blob},
      {'I', 4, 0, v::vt_i4},     {'L', 1, 0, v::vt_bool},  {'Y', 8, 4, v::vt_cy},
      {'C', 10, 0, v::vt_bstr},  {'M', 10, 0, v::vt_bstr}, {'X', 3, 0, v::vt_bstr},
      {'N', 1, 0, v::vt_i1},     {'N', 2, 0, v::vt_i1},    {'N', 3, 0, v::vt_i2},
      {'N', 4, 0, v::vt_i2},     {'N', 5, 0, v::vt_i4},    {'N', 9, 0, v::vt_i4},
      {'N', 10, 0, v::vt_i8},    {'N', 19, 0, v::vt_i8},   {'N', 20, 0, v::vt_r8},
      {'N', 127, 0, v::vt_r8},   {'N', 128, 0, v::vt_i1},  // 128 and above count as negative
      {'N', 10, 2, v::vt_decimal},
  };
  for (const letter_case& c : cases) {
    dbf_descriptor d{};
    d[11] = static_cast<uint8_t>(c.type);
    d[16] = c.length;
    d[17] = c.decimals;
    EXPECT_EQ(dbf_get_vartype(d), c.vartype)
        << c.type << " " << int{c.length} << "," << int{c.decimals};
  }
}

}  // namespace
