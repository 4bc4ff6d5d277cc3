// The Oracle side of the type map: for each type code a described column
// can carry, the handler that reads it, the external type it is fetched
// as, the value kind (ole_variant::vt_*) it becomes and its size in the
// schema. A NUMBER's value kind comes from its precision and scale
// (refine_number_vartype, with the bounds in type_map.cpp). Both are
// looked up once per column when a result set is described, never per row.
//
// What each value kind becomes in a DBF file is the dbf layer's field map
// (dbf/field_map.cpp); the two tables together say what a column becomes.
#ifndef TARNWELL_ORA_TYPE_MAP_H
#define TARNWELL_ORA_TYPE_MAP_H

#include <cstdint>

#include "oci/oci_api.h"

// Codes a server's describe reports that have no SQLT_ name of their own:
// its internal codes of INTERVAL YEAR TO MONTH and of TIMESTAMP WITH LOCAL
// TIME ZONE (the external codes are SQLT_INTERVAL_YM and SQLT_TIMESTAMP_LTZ).
constexpr ub1 ora_internal_interval_ym = 182;
constexpr ub1 ora_internal_timestamp_ltz = 231;

// The value every row of a column without a handler reads.
inline constexpr char ora_unsupported_value[] = "<unsupported type>";

// The column handler classes of column_handlers.h.
enum class ora_handler_kind {
  string,       // ora_string
  number,       // ora_number
  text_form,    // ora_str_repr: fetched as the server's text of the value
  date,         // ora_date
  binary,       // ora_binary
  lob,          // ora_lob
  unsupported,  // ora_dummy
};

// A row's value_kind when the kind comes from the column's precision and
// scale rather than from its type code.
constexpr uint16_t ora_kind_from_precision = 0;
// A row's size when the column's size is the data size its describe reports.
constexpr uint32_t ora_size_from_describe = UINT32_MAX;
// A row's fetch_type when nothing is bound for the column.
constexpr ub2 ora_fetch_nothing = 0;

struct ora_type_row {
  ub1 code;                 // the describe's data type code
  const char* oracle_type;  // what the code stands for
  ora_handler_kind handler;
  ub2 fetch_type;       // the external type the column's buffer is bound as
  uint16_t value_kind;  // ole_variant::vt_*
  uint32_t size;        // the schema size: characters or bytes, 0 for none
};

// The row of a type code; a code without a row of its own gets the row of
// the unsupported types.
const ora_type_row& ora_type_for(ub1 code);

// The scale a describe reports for FLOAT(b) (its precision being b, a
// count of bits) and for NUMBER without a precision (precision 0). Oracle's
// reference of the describe attributes OCI_ATTR_PRECISION and
// OCI_ATTR_SCALE: a nonzero precision with the scale -127 is a FLOAT,
// otherwise a NUMBER(p, s); precision 0 is a NUMBER without either (Oracle
// Call Interface Programmer's Guide, Attributes of Parameters).
constexpr int ora_float_scale = -127;

// The value kind of a NUMBER(p, s) column (a negative scale counts as 0):
// no precision or one above 38 gives a double; a scale gives a decimal; an
// integer gives the smallest integer kind that holds p digits (up to 19),
// else a double.
uint16_t refine_number_vartype(uint32_t precision, uint32_t scale);

#endif
