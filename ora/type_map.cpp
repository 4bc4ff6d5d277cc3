#include "ora/type_map.h"

#include "tk/trace_log.h"
#include "values/variant.h"

namespace {

using enum ole_variant::vartype;

// LONG and LONG RAW have no declared size: their buffers hold the first
// 1,000,000 characters (LONG RAW: bytes).
constexpr uint32_t kLongSize = 1000000;
constexpr uint32_t kRowidSize = 255;
constexpr uint32_t kIntervalSize = 16;

constexpr auto kString = ora_handler_kind::string;
constexpr auto kNumber = ora_handler_kind::number;
constexpr auto kTextForm = ora_handler_kind::text_form;
constexpr auto kDate = ora_handler_kind::date;
constexpr auto kBinary = ora_handler_kind::binary;
constexpr auto kLob = ora_handler_kind::lob;
constexpr auto kByPrecision = ora_kind_from_precision;
constexpr auto kDescribed = ora_size_from_describe;

// Type code -> handler, fetch type, value kind, schema size. kByPrecision:
// the kind is refine_number_vartype's; kDescribed: the size is the
// describe's data size. Every timestamp arrives as a 7-byte DATE
// (fractions of seconds and time zones are lost); LONG RAW arrives as
// hexadecimal text. The handlers of strings, numbers, RAW and unsupported
// types record SQLT_STR, SQLT_NUM, SQLT_BIN and SQLT_STR as their code.
constexpr ora_type_row kTypes[] = {
    // code                      Oracle type                       handler    fetched as value kind    size
    {SQLT_CHR,                   "VARCHAR2",                       kString,   SQLT_STR,  vt_bstr,      kDescribed},
    {SQLT_STR,                   "null-terminated string",         kString,   SQLT_STR,  vt_bstr,      kDescribed},
    {SQLT_AFC,                   "CHAR",                           kString,   SQLT_STR,  vt_bstr,      kDescribed},
    {SQLT_NUM,                   "NUMBER and FLOAT",               kNumber,   SQLT_STR,  kByPrecision, 0},
    {SQLT_INT,                   "integer",                        kNumber,   SQLT_STR,  kByPrecision, 0},
    {SQLT_FLT,                   "floating point",                 kNumber,   SQLT_STR,  kByPrecision, 0},
    {SQLT_VNU,                   "VARNUM",                         kNumber,   SQLT_STR,  kByPrecision, 0},
    {SQLT_PDN,                   "packed decimal",                 kNumber,   SQLT_STR,  kByPrecision, 0},
    {SQLT_LNG,                   "LONG",                           kTextForm, SQLT_STR,  vt_bstr,      kLongSize},
    {SQLT_LBI,                   "LONG RAW",                       kTextForm, SQLT_STR,  vt_blob,      kLongSize},
    {SQLT_RID,                   "ROWID",                          kTextForm, SQLT_STR,  vt_bstr,      kRowidSize},
    {SQLT_RDD,                   "ROWID descriptor",               kTextForm, SQLT_STR,  vt_bstr,      kRowidSize},
    {SQLT_LAB,                   "MLSLABEL",                       kTextForm, SQLT_STR,  vt_bstr,      kRowidSize},
    {ora_internal_interval_ym,   "INTERVAL YEAR TO MONTH",         kTextForm, SQLT_STR,  vt_bstr,      kIntervalSize},
    {SQLT_INTERVAL_YM,           "INTERVAL YEAR TO MONTH",         kTextForm, SQLT_STR,  vt_bstr,      kIntervalSize},
    {SQLT_INTERVAL_DS,           "INTERVAL DAY TO SECOND",         kTextForm, SQLT_STR,  vt_bstr,      kIntervalSize},
    {SQLT_DAT,                   "DATE",                           kDate,     SQLT_DAT,  vt_date,      0},
    {SQLT_TIMESTAMP,             "TIMESTAMP",                      kDate,     SQLT_DAT,  vt_date,      0},
    {SQLT_TIMESTAMP_TZ,          "TIMESTAMP WITH TIME ZONE",       kDate,     SQLT_DAT,  vt_date,      0},
    {ora_internal_timestamp_ltz, "TIMESTAMP WITH LOCAL TIME ZONE", kDate,     SQLT_DAT,  vt_date,      0},
    {SQLT_TIMESTAMP_LTZ,         "TIMESTAMP WITH LOCAL TIME ZONE", kDate,     SQLT_DAT,  vt_date,      0},
    {SQLT_BIN,                   "RAW",                            kBinary,   SQLT_BIN,  vt_blob,      kDescribed},
    {SQLT_CLOB,                  "CLOB",                           kLob,      SQLT_CLOB, vt_bstr,      0},
    {SQLT_BLOB,                  "BLOB",                           kLob,      SQLT_BLOB, vt_blob,      0},
};

// Every other code (BINARY_FLOAT, BINARY_DOUBLE, BFILE, object types...):
// nothing is fetched and every row reads ora_unsupported_value.
constexpr ora_type_row kUnsupportedType{0, "any other type", ora_handler_kind::unsupported,
                                        ora_fetch_nothing, vt_bstr,
                                        sizeof ora_unsupported_value - 1};

// NUMBER(p) and NUMBER(p, s) by precision.
//
// A precision of 0 (NUMBER without one) or above the largest a NUMBER can
// declare (FLOAT's binary precision, up to 126) gives a double.
constexpr uint32_t kMaxNumberPrecision = 38;

// Without a scale, the first row whose bound lies above p gives the kind:
// the smallest integer kind that holds p digits. The dbf field map then
// makes it the field in the comment.
struct integer_band {
  uint32_t precision_below;
  uint16_t value_kind;
};

constexpr integer_band kIntegerBands[] = {
    {3, vt_i1},   // NUMBER(1..2):   1-byte integer -> N(4)
    {5, vt_i2},   // NUMBER(3..4):   2-byte integer -> N(6)
    {11, vt_i4},  // NUMBER(5..10):  4-byte integer -> N(11)
    {20, vt_i8},  // NUMBER(11..19): 8-byte integer -> no DBF integer field holds it:
                  //                 a memo holding the number's text
};
// NUMBER(20..38) without a scale: past every band, a double -> B(8).
// With a scale: a decimal of that precision and scale -> N(p + 2, s).

}  // namespace

const ora_type_row& ora_type_for(ub1 code) {
  for (const ora_type_row& row : kTypes) {
    if (row.code == code) return row;
  }
  return kUnsupportedType;
}

uint16_t refine_number_vartype(uint32_t precision, uint32_t scale) {
  if (precision == 0 || precision > kMaxNumberPrecision) return vt_r8;
  if (scale != 0) return vt_decimal;
  tk_trace(1, "Refine type mapping for int (prec=%d)", static_cast<int>(precision));
  for (const integer_band& band : kIntegerBands) {
    if (precision < band.precision_below) return band.value_kind;
  }
  return vt_r8;
}
