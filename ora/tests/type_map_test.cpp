// The Oracle side of the type map, read directly: the precision bands of
// NUMBER at each edge, and the codes no column of the stand-in describes
// with (the server's internal codes, the codes without a handler). The
// handlers over real columns are in column_handlers_test.
#include <gtest/gtest.h>

#include <string>

#include "ora/type_map.h"
#include "values/variant.h"

namespace {

struct precision_case {
  uint32_t precision;
  uint32_t scale;
  uint16_t vartype;
};

TEST(ora_type_map, number_precision_bands_at_their_edges) {
  using v = ole_variant;
  const precision_case cases[] = {
      {0, 0, v::vt_r8},        // NUMBER without a precision
      {0, 2, v::vt_r8},
      {1, 0, v::vt_i1},
      {2, 0, v::vt_i1},
      {3, 0, v::vt_i2},
      {4, 0, v::vt_i2},
      {5, 0, v::vt_i4},
      {10, 0, v::vt_i4},
      {11, 0, v::vt_i8},       // NUMBER(11..19): the 8-byte integer a memo holds
      {12, 0, v::vt_i8},
      {19, 0, v::vt_i8},
      {20, 0, v::vt_r8},
      {38, 0, v::vt_r8},
      {39, 0, v::vt_r8},       // past NUMBER's largest precision (FLOAT's binary ones)
      {126, 0, v::vt_r8},
      {1, 1, v::vt_decimal},
      {8, 2, v::vt_decimal},
      {38, 37, v::vt_decimal},
      {39, 2, v::vt_r8},
  };
  for (const precision_case& c : cases) {
    EXPECT_EQ(refine_number_vartype(c.precision, c.scale), c.vartype)
        << c.precision << "," << c.scale;
  }
}

struct code_case {
  int code;
  ora_handler_kind handler;
  ub2 fetch_type;
  uint16_t vartype;
  uint32_t size;
};

TEST(ora_type_map, rows_of_codes_no_stand_in_column_describes_with) {
  using v = ole_variant;
  const code_case cases[] = {
      {182, ora_handler_kind::text_form, SQLT_STR, v::vt_bstr, 16},  // internal INTERVAL YEAR TO MONTH
      {231, ora_handler_kind::date, SQLT_DAT, v::vt_date, 0},        // internal TIMESTAMP WITH LOCAL TIME ZONE
      {SQLT_INTERVAL_YM, ora_handler_kind::text_form, SQLT_STR, v::vt_bstr, 16},
      {SQLT_TIMESTAMP_LTZ, ora_handler_kind::date, SQLT_DAT, v::vt_date, 0},
      {SQLT_LBI, ora_handler_kind::text_form, SQLT_STR, v::vt_blob, 1000000},
      {SQLT_INT, ora_handler_kind::number, SQLT_STR, ora_kind_from_precision, 0},
      {SQLT_PDN, ora_handler_kind::number, SQLT_STR, ora_kind_from_precision, 0},
      {SQLT_STR, ora_handler_kind::string, SQLT_STR, v::vt_bstr, ora_size_from_describe},
      // Without a handler: nothing fetched, the placeholder's 18 characters.
      {0, ora_handler_kind::unsupported, ora_fetch_nothing, v::vt_bstr, 18},
      {SQLT_BFILEE, ora_handler_kind::unsupported, ora_fetch_nothing, v::vt_bstr, 18},
      {SQLT_IBDOUBLE, ora_handler_kind::unsupported, ora_fetch_nothing, v::vt_bstr, 18},
      {SQLT_NTY, ora_handler_kind::unsupported, ora_fetch_nothing, v::vt_bstr, 18},
      {255, ora_handler_kind::unsupported, ora_fetch_nothing, v::vt_bstr, 18},
  };
  for (const code_case& c : cases) {
    const ora_type_row& row = ora_type_for(static_cast<ub1>(c.code));
    const std::string what = std::to_string(c.code) + " " + row.oracle_type;
    EXPECT_EQ(row.handler, c.handler) << what;
    EXPECT_EQ(row.fetch_type, c.fetch_type) << what;
    EXPECT_EQ(row.value_kind, c.vartype) << what;
    EXPECT_EQ(row.size, c.size) << what;
  }
  EXPECT_EQ(sizeof ora_unsupported_value - 1, 18u);
}

}  // namespace
