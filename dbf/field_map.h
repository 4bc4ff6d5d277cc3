// The DBF side of the type map: the field a column of each value kind
// (ole_variant::vt_*) becomes when a table is created, and the value kind
// an existing field reads as. Both are tables in field_map.cpp, looked up
// once per column when a table is created or opened, never per record.
//
// The Oracle side (which value kind a column type becomes) is ora's type
// map; together the two answer "what does this column become in the DBF".
#pragma once

#include <array>
#include <cstdint>

#include "udb/schema.h"

using dbf_descriptor = std::array<uint8_t, 32>;

// A field's type letter, length and decimal count, as its descriptor holds
// them.
struct dbf_field_shape {
  char type;
  uint32_t length;
  uint32_t decimals;
};

// The field a new column becomes.
dbf_field_shape dbf_field_for(const t_ftd& column);
// The descriptor of a new field for a column (name bytes left zero).
dbf_descriptor dbf_create_field(const t_ftd& column);
// The value kind of an existing field.
uint16_t dbf_get_vartype(const dbf_descriptor& d);
