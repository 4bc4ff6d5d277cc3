// A scoped OCI statement, and a forward-only result set over any SELECT:
// it describes the select list, makes one column handler per column, binds
// the handlers' buffers and turns each fetched row into a record.
#ifndef TARNWELL_ORA_QUERY_RESULTS_H
#define TARNWELL_ORA_QUERY_RESULTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oci/oci_api.h"
#include "ora/column_handlers.h"
#include "udb/database.h"

class ora_engine;

// An OCI statement handle that lives as long as the object.
class ora_stmt {
 public:
  ora_stmt();
  ~ora_stmt();
  ora_stmt(const ora_stmt&) = delete;
  ora_stmt& operator=(const ora_stmt&) = delete;

  OCIStmt* handle() const { return m_handle; }

  // The checked steps every caller makes: prepare in native syntax, execute
  // (0 iterations: no row is fetched; 1: the first row arrives), fetch the
  // next single row. Execute and fetch return OCI_NO_DATA to the caller.
  void prepare(const std::string& text);
  sword execute(ub4 iterations);
  sword fetch();

 private:
  ora_engine& m_engine;
  OCIStmt* m_handle = nullptr;
};

class ora_query_results : public udb_table {
 public:
  // Runs a dictionary query of column_count columns, positioned before its
  // first row.
  ora_query_results(uint32_t column_count, const std::string& statement_text);
  ~ora_query_results() override;

  // Rows are only ever read from Oracle: an internal error.
  void append_record(const udb_record& record) override;
  // The record of the row fetched by the last fetch_row (fetching one first
  // when none is pending); nullptr past the last row. The same record object
  // is refilled for every row and lives until the result set goes.
  udb_record* get_item() override;
  // Fetches the next row; true when one arrived, false past the last row.
  // Each call moves on. Its trace line keeps the earlier name, is_eof.
  bool fetch_row() override;

 protected:
  // For a table reader, which initializes once it knows its column count.
  explicit ora_query_results(const std::string& table_name);

  // Describes the statement, makes the handlers and the schema, binds the
  // buffers and executes without fetching. prefetch_rows > 0 lets the client
  // bring that many rows per round trip, and prefetch_memory > 0 caps the
  // bytes of such a batch; the rows seen are the same.
  void initialize(uint32_t column_count, const std::string& statement_text,
                  ub4 prefetch_rows = 0, ub4 prefetch_memory = 0);

  // One row into the handlers' buffers; checked.
  sword fetch_into_buffers();

  bool m_fetched = false;
  bool m_cut = false;  // the last fetch came with OCI_SUCCESS_WITH_INFO
  uint32_t m_column_count = 0;
  bool m_initialized = false;
  ora_stmt m_stmt;
  std::vector<std::unique_ptr<ora_type>> m_handlers;
  std::unique_ptr<ora_record> m_record;
};

#endif
