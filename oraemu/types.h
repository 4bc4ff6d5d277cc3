// Oracle column types: what a declaration means, how OCI describes it, how
// the dictionary shows it, and how it is written into the declared type of
// the SQLite column that stores it (so that a result column's declared type
// tells the describe what the Oracle type is, also through views).
#ifndef TARNWELL_ORAEMU_TYPES_H
#define TARNWELL_ORAEMU_TYPES_H

#include <cstdint>
#include <string>
#include <string_view>

namespace oraemu {

enum class otype : uint8_t {
  varchar2, nvarchar2, char_, nchar, number, float_, binary_float, binary_double, long_, date, raw, long_raw,
  clob, nclob, blob, bfile, rowid, timestamp, timestamp_tz, timestamp_ltz, interval_ym, interval_ds
};

struct coltype {
  otype t = otype::varchar2;
  int32_t size = 4000;    // declared length of character and RAW types
  int16_t prec = 0;       // NUMBER precision (0: none or *), FLOAT bits, interval leading precision
  int16_t scale = -127;   // NUMBER scale (-127: none), fractional-second precision
  bool nullable = true;
  bool char_semantics = false;  // VARCHAR2(n CHAR)

  uint16_t type_code() const;   // OCI_ATTR_DATA_TYPE
  // OCI_ATTR_DATA_SIZE: bytes of the database character set, whose widest
  // character takes database_max_bytes (a VARCHAR2(n CHAR) takes n of them).
  uint16_t data_size(int database_max_bytes = 1) const;
  int16_t oci_precision() const;
  int8_t oci_scale() const;
  uint8_t charset_form() const;  // 1 implicit, 2 national
  bool is_character() const;     // VARCHAR2, NVARCHAR2, CHAR, NCHAR
  bool is_numeric() const;       // NUMBER, FLOAT, BINARY_FLOAT, BINARY_DOUBLE
  bool is_datetime() const;      // DATE and the timestamps
  bool is_lob() const;           // CLOB, NCLOB, BLOB, BFILE
  bool is_long() const;          // LONG, LONG RAW
  bool is_binary() const;        // RAW, LONG RAW, BLOB

  // USER_TAB_COLUMNS: DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE
  // (a negative precision or scale means NULL), CHAR_LENGTH, CHAR_USED.
  std::string dict_type() const;
  int dict_length() const;
  int dict_precision() const;
  int dict_scale() const;
  int dict_char_length() const;
  const char* dict_char_used() const;  // "B", "C" or nullptr
};

// The type of a select-list expression that is not a plain column.
coltype expression_type();
coltype number_type();
coltype varchar_type(int size);

// Declared SQLite type holding the Oracle type. It contains "BLOB" and none
// of INT, CHAR, CLOB, TEXT, so SQLite gives the column no affinity and
// stores values exactly as the stand-in writes them.
std::string encode_decl(const coltype& t);
bool decode_decl(std::string_view decl, coltype& out);

}  // namespace oraemu

#endif
