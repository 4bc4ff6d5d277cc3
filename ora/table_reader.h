// The table reader: a result set over SELECT * of one table that also
// carries the table's schema with column defaults, its primary key and
// indexes, the foreign keys of other tables that point at it, and its row
// count, which bounds the cursor.
#ifndef TARNWELL_ORA_TABLE_READER_H
#define TARNWELL_ORA_TABLE_READER_H

#include <cstdint>
#include <string>

#include "ora/query_results.h"
#include "udb/database.h"
#include "udb/relationships.h"
#include "values/variant.h"

class ora_table : public ora_query_results {
 public:
  // Opening modes, as get_table passes them.
  static constexpr int open_without_keys = 0;
  static constexpr int open_with_keys = udb_database::open_read;

  // Reads everything at once: schema and defaults, then with open_with_keys
  // keys, indexes and foreign keys (added to `relationships`, the database's
  // list, which must outlive the table), then the row count. The table's
  // query is left executed, before its first row.
  ora_table(const std::string& table_name, udb_relationships& relationships, int mode);

  // False once record_count rows have been passed, without fetching;
  // otherwise fetches the next row and answers whether one arrived. Call
  // once per row. Its trace line keeps the earlier name, is_eof.
  bool fetch_row() override;
  void next() override;

  // A column default from the dictionary's DATA_DEFAULT text, as a value of
  // the column's vartype: quoted text is unquoted ('' read as '), unquoted
  // text columns and date columns get no default, and what does not convert
  // is dropped (an empty value).
  static ole_variant get_def_value(uint16_t vartype, const std::string& text);

 private:
  void init_schema();
  uint32_t get_columns_cnt();
  void init_indexes();
  void read_foreign_keys(const std::string& key_name, const std::vector<std::string>& key_columns);

  uint32_t m_row_index = 0;
  udb_relationships& m_relationships;
};

#endif
