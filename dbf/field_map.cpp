#include "dbf/field_map.h"

#include <algorithm>

#include "tk/trace_log.h"
#include "values/variant.h"

namespace {

using enum ole_variant::vartype;

// Where a descriptor keeps the type letter, the length and the decimal
// count (a C field's length continues into the decimal count's byte).
constexpr std::size_t kTypeByte = 11;
constexpr std::size_t kLengthByte = 16;
constexpr std::size_t kDecimalsByte = 17;

// Most readers take only the low byte of a field's length.
constexpr uint32_t kMaxFieldLength = 255;

// ---- value kind -> new field ----

// A memo reference: the block number in the .dbt file, ten characters.
constexpr dbf_field_shape kMemoField{'M', 10, 0};

// The value kinds whose field does not depend on the column.
struct kind_field_row {
  uint16_t value_kind;
  dbf_field_shape field;
};

constexpr kind_field_row kFixedFields[] = {
    // Integers: a numeric field wide enough for the kind's digits and sign.
    {vt_i1, {'N', 4, 0}},
    {vt_i2, {'N', 6, 0}},
    {vt_ui1, {'N', 6, 0}},
    {vt_i4, {'N', 11, 0}},
    {vt_ui2, {'N', 11, 0}},
    {vt_int, {'N', 11, 0}},
    // No DBF field holds a 19-digit integer: an 8-byte integer (Oracle's
    // NUMBER(11) to NUMBER(19)) is stored as the number's text in a memo.
    {vt_i8, kMemoField},
    {vt_ui8, kMemoField},
    {vt_r4, {'N', 19, 5}},
    {vt_cy, {'N', 19, 5}},
    {vt_ui4, {'N', 19, 5}},
    {vt_r8, {'B', 8, 0}},  // the double's 8 bytes
    {vt_bool, {'L', 1, 0}},
};

// A date column by its ftd_date_* kind; any other kind is stored as the
// date's text.
struct date_field_row {
  int32_t date_kind;
  dbf_field_shape field;
};

constexpr date_field_row kDateFields[] = {
    {ftd_date_only, {'D', 8, 0}},          // YYYYMMDD
    {ftd_date_and_time, {'T', 8, 0}},      // day number and milliseconds
    {ftd_date_and_time_too, {'T', 8, 0}},
};
constexpr dbf_field_shape kDateAsText{'C', ftd_date_text_size, 0};

// A decimal's numeric field has room for the sign and the point beside the
// precision's digits.
constexpr uint32_t kDecimalSignAndPoint = 2;

dbf_field_shape decimal_field(const t_ftd& column) {
  const decimal_kind decimal = decimal_kind::unpack(column.kind);
  return {'N', std::min<uint32_t>(decimal.precision + kDecimalSignAndPoint, kMaxFieldLength),
          decimal.scale};
}

dbf_field_shape date_field(const t_ftd& column) {
  for (const date_field_row& row : kDateFields) {
    if (row.date_kind == column.kind) return row.field;
  }
  return kDateAsText;
}

// A text of 1 to 255 characters is a character field one byte longer than
// the column holds, but never above 255; an unbounded or longer one a memo.
dbf_field_shape text_field(const t_ftd& column) {
  if (column.size >= 1 && column.size <= kMaxFieldLength)
    return {'C', std::min<uint32_t>(column.size + 1, kMaxFieldLength), 0};
  return kMemoField;
}

// ---- existing field -> value kind ----

struct letter_kind_row {
  char type;
  uint16_t value_kind;
};

// Every letter not here (C, M and the unknown ones) reads as text; N has
// its own rows below.
constexpr letter_kind_row kLetterKinds[] = {
    {'B', vt_r8},   {'D', vt_date}, {'T', vt_date}, {'F', vt_r4},
    {'G', vt_blob}, {'P', vt_blob}, {'I', vt_i4},   {'L', vt_bool},
    {'Y', vt_cy},
};

// A numeric field without decimals, by its length: the smallest integer
// kind that holds its digits; longer than the last row, a double.
struct numeric_length_row {
  int max_length;
  uint16_t value_kind;
};

constexpr numeric_length_row kNumericLengths[] = {
    {2, vt_i1},
    {4, vt_i2},
    {9, vt_i4},
    {19, vt_i8},
};

uint16_t numeric_kind(const dbf_descriptor& d) {
  if (d[kDecimalsByte] != 0) return vt_decimal;
  const int length = static_cast<int8_t>(d[kLengthByte]);  // 128 and above count as negative
  for (const numeric_length_row& row : kNumericLengths) {
    if (length <= row.max_length) return row.value_kind;
  }
  return vt_r8;
}

}  // namespace

dbf_field_shape dbf_field_for(const t_ftd& column) {
  switch (column.vartype) {
    case vt_decimal: return decimal_field(column);
    case vt_date: return date_field(column);
    case vt_bstr: return text_field(column);
    default: break;
  }
  for (const kind_field_row& row : kFixedFields) {
    if (row.value_kind == column.vartype) return row.field;
  }
  return kMemoField;  // every other kind, binary data included
}

dbf_descriptor dbf_create_field(const t_ftd& column) {
  tk_trace(1, "dbf_create_field(vt=%d, size=%d)", column.vartype, static_cast<int>(column.size));
  const dbf_field_shape field = dbf_field_for(column);
  dbf_descriptor d{};
  d[kTypeByte] = static_cast<uint8_t>(field.type);
  d[kLengthByte] = static_cast<uint8_t>(field.length);
  d[kDecimalsByte] = static_cast<uint8_t>(field.type == 'C' ? field.length >> 8 : field.decimals);
  return d;
}

uint16_t dbf_get_vartype(const dbf_descriptor& d) {
  const char type = static_cast<char>(d[kTypeByte]);
  tk_trace(1, "dbf_get_vartype(%c)", type);
  if (type == 'N') return numeric_kind(d);
  for (const letter_kind_row& row : kLetterKinds) {
    if (row.type != type) continue;
    if (row.value_kind == vt_blob) tk_trace(1, "Got BINARY data type");
    return row.value_kind;
  }
  return vt_bstr;
}
