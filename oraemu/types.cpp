#include "oraemu/types.h"

#include <charconv>
#include <cstdio>

namespace oraemu {

uint16_t coltype::type_code() const {
  switch (t) {
    case otype::varchar2:
    case otype::nvarchar2: return 1;
    case otype::char_:
    case otype::nchar: return 96;
    case otype::number:
    case otype::float_: return 2;
    case otype::binary_float: return 100;
    case otype::binary_double: return 101;
    case otype::long_: return 8;
    case otype::date: return 12;
    case otype::raw: return 23;
    case otype::long_raw: return 24;
    case otype::clob:
    case otype::nclob: return 112;
    case otype::blob: return 113;
    case otype::bfile: return 114;
    case otype::rowid: return 104;
    case otype::timestamp: return 187;
    case otype::timestamp_tz: return 188;
    case otype::timestamp_ltz: return 232;
    case otype::interval_ym: return 189;
    case otype::interval_ds: return 190;
  }
  return 1;
}

// The largest VARCHAR2 and CHAR in bytes (SQL Language Reference, "Data
// Types": 4000 and 2000 bytes with MAX_STRING_SIZE = STANDARD).
constexpr int kVarchar2MaxBytes = 4000;
constexpr int kCharMaxBytes = 2000;

uint16_t coltype::data_size(int database_max_bytes) const {
  switch (t) {
    case otype::varchar2:
    case otype::char_: {
      if (!char_semantics) return static_cast<uint16_t>(size);
      const int limit = t == otype::varchar2 ? kVarchar2MaxBytes : kCharMaxBytes;
      const int bytes = size * database_max_bytes;
      return static_cast<uint16_t>(bytes < limit ? bytes : limit);
    }
    case otype::raw: return static_cast<uint16_t>(size);
    case otype::nvarchar2:
    case otype::nchar: return static_cast<uint16_t>(size * 2);  // AL16UTF16 bytes
    case otype::number:
    case otype::float_: return 22;
    case otype::binary_float: return 4;
    case otype::binary_double: return 8;
    case otype::long_:
    case otype::long_raw: return 0;
    case otype::date: return 7;
    case otype::clob:
    case otype::nclob:
    case otype::blob: return 4000;
    case otype::bfile: return 530;
    case otype::rowid: return 10;
    case otype::timestamp:
    case otype::timestamp_ltz: return 11;
    case otype::timestamp_tz: return 13;
    case otype::interval_ym: return 5;
    case otype::interval_ds: return 11;
  }
  return 0;
}

int16_t coltype::oci_precision() const {
  switch (t) {
    case otype::number:
      if (prec == 0 && scale != -127) return 38;  // NUMBER(*,s), INTEGER
      return prec;
    case otype::float_: return prec;
    case otype::interval_ym:
    case otype::interval_ds: return prec;
    default: return 0;
  }
}

int8_t coltype::oci_scale() const {
  switch (t) {
    case otype::number: return static_cast<int8_t>(scale);
    case otype::float_: return -127;
    case otype::timestamp:
    case otype::timestamp_tz:
    case otype::timestamp_ltz:
    case otype::interval_ds: return static_cast<int8_t>(scale);
    default: return 0;
  }
}

uint8_t coltype::charset_form() const {
  switch (t) {
    case otype::nvarchar2:
    case otype::nchar:
    case otype::nclob: return 2;
    case otype::varchar2:
    case otype::char_:
    case otype::long_:
    case otype::clob: return 1;
    default: return 0;
  }
}

bool coltype::is_character() const {
  return t == otype::varchar2 || t == otype::nvarchar2 || t == otype::char_ || t == otype::nchar;
}
bool coltype::is_numeric() const {
  return t == otype::number || t == otype::float_ || t == otype::binary_float || t == otype::binary_double;
}
bool coltype::is_datetime() const {
  return t == otype::date || t == otype::timestamp || t == otype::timestamp_tz || t == otype::timestamp_ltz;
}
bool coltype::is_lob() const {
  return t == otype::clob || t == otype::nclob || t == otype::blob || t == otype::bfile;
}
bool coltype::is_long() const { return t == otype::long_ || t == otype::long_raw; }
bool coltype::is_binary() const { return t == otype::raw || t == otype::long_raw || t == otype::blob; }

std::string coltype::dict_type() const {
  char buf[64];
  switch (t) {
    case otype::varchar2: return "VARCHAR2";
    case otype::nvarchar2: return "NVARCHAR2";
    case otype::char_: return "CHAR";
    case otype::nchar: return "NCHAR";
    case otype::number: return "NUMBER";
    case otype::float_: return "FLOAT";
    case otype::binary_float: return "BINARY_FLOAT";
    case otype::binary_double: return "BINARY_DOUBLE";
    case otype::long_: return "LONG";
    case otype::date: return "DATE";
    case otype::raw: return "RAW";
    case otype::long_raw: return "LONG RAW";
    case otype::clob: return "CLOB";
    case otype::nclob: return "NCLOB";
    case otype::blob: return "BLOB";
    case otype::bfile: return "BFILE";
    case otype::rowid: return "ROWID";
    case otype::timestamp: std::snprintf(buf, sizeof buf, "TIMESTAMP(%d)", scale); return buf;
    case otype::timestamp_tz: std::snprintf(buf, sizeof buf, "TIMESTAMP(%d) WITH TIME ZONE", scale); return buf;
    case otype::timestamp_ltz:
      std::snprintf(buf, sizeof buf, "TIMESTAMP(%d) WITH LOCAL TIME ZONE", scale);
      return buf;
    case otype::interval_ym: std::snprintf(buf, sizeof buf, "INTERVAL YEAR(%d) TO MONTH", prec); return buf;
    case otype::interval_ds:
      std::snprintf(buf, sizeof buf, "INTERVAL DAY(%d) TO SECOND(%d)", prec, scale);
      return buf;
  }
  return "VARCHAR2";
}

int coltype::dict_length() const {
  switch (t) {
    case otype::varchar2:
    case otype::char_:
    case otype::raw: return size;
    case otype::nvarchar2:
    case otype::nchar: return size * 2;
    case otype::long_:
    case otype::long_raw: return 0;
    default: return data_size();
  }
}

int coltype::dict_precision() const {
  switch (t) {
    case otype::number: return prec == 0 ? -1 : prec;
    case otype::float_: return prec;
    case otype::interval_ym:
    case otype::interval_ds: return prec;
    default: return -1;
  }
}

int coltype::dict_scale() const {
  switch (t) {
    case otype::number: return scale == -127 ? -1 : scale;
    case otype::timestamp:
    case otype::timestamp_tz:
    case otype::timestamp_ltz:
    case otype::interval_ds: return scale;
    case otype::interval_ym: return 0;
    default: return -1;
  }
}

int coltype::dict_char_length() const {
  switch (t) {
    case otype::varchar2:
    case otype::nvarchar2:
    case otype::char_:
    case otype::nchar: return size;
    default: return 0;
  }
}

const char* coltype::dict_char_used() const {
  switch (t) {
    case otype::varchar2:
    case otype::char_: return char_semantics ? "C" : "B";
    case otype::nvarchar2:
    case otype::nchar: return "C";
    default: return nullptr;
  }
}

coltype expression_type() { return varchar_type(4000); }

coltype number_type() {
  coltype c;
  c.t = otype::number;
  c.size = 22;
  c.prec = 0;
  c.scale = -127;
  return c;
}

coltype varchar_type(int size) {
  coltype c;
  c.t = otype::varchar2;
  c.size = size;
  c.prec = 0;
  c.scale = 0;
  return c;
}

namespace {

void put_int(std::string& s, int v) {
  s += '_';
  if (v < 0) {
    s += 'm';
    v = -v;
  }
  s += std::to_string(v);
}

bool get_int(std::string_view& s, int& v) {
  if (s.empty() || s[0] != '_') return false;
  s.remove_prefix(1);
  bool neg = false;
  if (!s.empty() && s[0] == 'm') {
    neg = true;
    s.remove_prefix(1);
  }
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc()) return false;
  s.remove_prefix(static_cast<size_t>(r.ptr - s.data()));
  if (neg) v = -v;
  return true;
}

}  // namespace

std::string encode_decl(const coltype& c) {
  std::string s = "OBLOB";
  put_int(s, static_cast<int>(c.t));
  put_int(s, c.size);
  put_int(s, c.prec);
  put_int(s, c.scale);
  put_int(s, (c.nullable ? 1 : 0) | (c.char_semantics ? 2 : 0));
  return s;
}

bool decode_decl(std::string_view s, coltype& c) {
  if (s.substr(0, 5) != "OBLOB") return false;
  s.remove_prefix(5);
  int t, size, prec, scale, flags;
  if (!get_int(s, t) || !get_int(s, size) || !get_int(s, prec) || !get_int(s, scale) || !get_int(s, flags) ||
      !s.empty())
    return false;
  if (t < 0 || t > static_cast<int>(otype::interval_ds)) return false;
  c.t = static_cast<otype>(t);
  c.size = size;
  c.prec = static_cast<int16_t>(prec);
  c.scale = static_cast<int16_t>(scale);
  c.nullable = (flags & 1) != 0;
  c.char_semantics = (flags & 2) != 0;
  return true;
}

}  // namespace oraemu
