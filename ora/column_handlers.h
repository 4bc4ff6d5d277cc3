// Column handlers: one per column of a result set, chosen by the column's
// Oracle type code through the type map (type_map.h). A handler reads the
// column's description, owns the buffer OCI fetches the column into (bound
// once, reused for every row), describes the column for the schema and
// turns each fetched value into a variant.
#ifndef TARNWELL_ORA_COLUMN_HANDLERS_H
#define TARNWELL_ORA_COLUMN_HANDLERS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oci/oci_api.h"
#include "ora/type_map.h"
#include "udb/database.h"
#include "udb/schema.h"
#include "values/variant.h"

class ora_engine;

class ora_type {
 public:
  // The handler for a column described by `parameter` with the data type
  // code `type` (only its low 8 bits count), as the type map's row for the
  // code names it.
  static std::unique_ptr<ora_type> gen_co_by_type(OCIParam* parameter, ub2 type);

  virtual ~ora_type();
  ora_type(const ora_type&) = delete;
  ora_type& operator=(const ora_type&) = delete;

  // The column's value kind, as the type map's row gives it.
  virtual uint16_t get_vartype() const;
  // The column's descriptor for the schema.
  virtual std::unique_ptr<t_ftd> make_ftd() const;
  // The fetched value (not NULL) into out, reusing its storage.
  virtual void to_variant(ole_variant& out) = 0;
  // Binds the handler's buffer at a 1-based select-list position.
  virtual void define(OCIStmt* statement, ub4 position) = 0;

  const std::string& name() const { return m_name; }
  uint32_t size() const { return m_size; }
  ub1 type_code() const { return m_type_code; }
  bool nullable() const { return m_nullable != 0; }
  // OCI writes -1 here when the fetched value is NULL.
  bool is_null() const { return m_indicator == OCI_IND_NULL; }

 protected:
  // `type_code` is the code the handler records (and traces); the row gives
  // the fetch type, the value kind and the size (read from the describe
  // when the row says so).
  ora_type(OCIParam* parameter, ub1 type_code, const ora_type_row& row);
  // OCIDefineByPos into the handler's define handle, indicator and (when
  // given) returned length; checked.
  void define_buffer(OCIStmt* statement, ub4 position, void* buffer, sb4 value_size, ub2 fetch_type,
                     ub2* returned_length = nullptr);
  ub2 data_size(OCIParam* parameter) const;
  // m_size from the row: its size, or the describe's data size.
  void take_size(OCIParam* parameter, const ora_type_row& row);

  ora_engine& m_engine;
  OCIDefine* m_define = nullptr;
  std::string m_name;
  ub1 m_nullable = 0;
  uint32_t m_size = 0;
  ub1 m_type_code;
  ub2 m_fetch_type;
  uint16_t m_vartype;
  sb2 m_indicator = 0;
};

// NUMBER and the other numeric codes, fetched as the server's text. The
// value kind comes from the column's precision and scale
// (refine_number_vartype), not from its row.
class ora_number : public ora_type {
 public:
  ora_number(OCIParam* parameter, const ora_type_row& row);
  uint16_t get_vartype() const override { return m_vartype; }
  std::unique_ptr<t_ftd> make_ftd() const override;
  void to_variant(ole_variant& out) override;
  void define(OCIStmt* statement, ub4 position) override;

  uint32_t precision() const { return m_precision; }
  uint32_t scale() const { return m_scale; }

 private:
  uint32_t m_precision = 0;
  uint32_t m_scale = 0;
  char m_buffer[255] = {};
};

// VARCHAR2, CHAR and plain strings.
class ora_string : public ora_type {
 public:
  ora_string(OCIParam* parameter, const ora_type_row& row);
  void to_variant(ole_variant& out) override;
  void define(OCIStmt* statement, ub4 position) override;

 private:
  std::vector<char> m_buffer;
};

// RAW: a byte array of the column's declared size.
class ora_binary : public ora_type {
 public:
  ora_binary(OCIParam* parameter, const ora_type_row& row);
  void to_variant(ole_variant& out) override;
  void define(OCIStmt* statement, ub4 position) override;

 private:
  std::vector<uint8_t> m_buffer;
  ub2 m_length = 0;
};

// Types fetched through their text form: LONG, LONG RAW (as hexadecimal),
// ROWID, intervals.
class ora_str_repr : public ora_type {
 public:
  ora_str_repr(OCIParam* parameter, const ora_type_row& row);
  void to_variant(ole_variant& out) override;
  void define(OCIStmt* statement, ub4 position) override;

 private:
  std::vector<char> m_buffer;
};

// DATE and the timestamp kinds, all fetched as 7-byte DATEs (fractions of
// seconds and time zones are lost).
class ora_date : public ora_type {
 public:
  ora_date(OCIParam* parameter, const ora_type_row& row);
  void to_variant(ole_variant& out) override;
  void define(OCIStmt* statement, ub4 position) override;

  // One century or year byte of Oracle's DATE format: b - 100 above 100,
  // else 100 - b.
  static int canon_dt_item(int b);
  // The seven bytes century, year, month, day, hour + 1, minute + 1,
  // second + 1 as date parts.
  static ole_date_parts decode(const unsigned char bytes[7]);

 private:
  unsigned char m_buffer[7] = {};
};

// CLOB and BLOB, read piece by piece through their locator.
class ora_lob : public ora_type {
 public:
  ora_lob(OCIParam* parameter, const ora_type_row& row);
  ~ora_lob() override;
  void to_variant(ole_variant& out) override;
  void define(OCIStmt* statement, ub4 position) override;

 private:
  ub4 lob_length();
  template <typename Storage>
  void read_all(Storage& out, ub4 length);

  OCILobLocator* m_locator = nullptr;
  // The value being read; it changes places with the field's storage, so
  // each holds one copy of a large value and keeps its room for the next.
  std::string m_text;
  std::vector<uint8_t> m_bytes;
};

// Every type without a handler: binds nothing, and every row reads
// "<unsupported type>".
class ora_dummy : public ora_type {
 public:
  ora_dummy(OCIParam* parameter, const ora_type_row& row);
  void to_variant(ole_variant& out) override;
  void define(OCIStmt* statement, ub4 position) override;
};

// The record of one fetched row: one field per handler, in column order.
// Built once per result set and refilled from the handlers after each fetch,
// so a row costs no allocation beyond what its values need.
class ora_record : public udb_record {
 public:
  explicit ora_record(const std::vector<std::unique_ptr<ora_type>>& handlers);
  ~ora_record() override;
  void fill(const std::vector<std::unique_ptr<ora_type>>& handlers);
};

#endif
