#include "ora/table_reader.h"

#include <stdexcept>

#include "ora/session.h"
#include "tk/exceptions.h"
#include "tk/strings.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "ora_tab";

namespace {

// Rows the client may bring per round trip while a table is read: about
// one round trip per thousand rows. The memory cap keeps wide rows from
// making the client's buffer large; they then travel in smaller batches.
// The cursor still stops after record_count rows: prefetching changes only
// how many rows travel at once.
constexpr ub4 kPrefetchRows = 1024;
constexpr ub4 kPrefetchMemory = 1024 * 1024;

const char kIndexQueryHead[] =
    "SELECT user_indexes.index_name, user_indexes.uniqueness, user_ind_columns.column_name "
    "FROM user_ind_columns, user_indexes where user_ind_columns.table_name = ";
// Oracle 8.0 and later name the indexes behind constraints themselves; those
// are not read as indexes of their own.
const char kIndexQueryGenerated[] = " AND user_indexes.generated='N'";
const char kIndexQueryTail[] =
    " AND user_ind_columns.index_name = user_indexes.index_name AND "
    "user_ind_columns.table_name = user_indexes.table_name ORDER BY user_indexes.index_name, "
    "user_ind_columns.column_position";

// Field i of a dictionary row as text (NULL gives the empty text).
std::string field_text(const udb_record& record, std::size_t i) {
  if (i >= record.size()) throw std::out_of_range("invalid vector<T> subscript");
  return record[i].to_string();
}

// Runs a COUNT(*) query: one 4-byte integer, the first row fetched by the
// execution itself. Returns the execution's status and leaves the count.
sword count_query(const std::string& text, sb4& count, bool check_execution) {
  ora_engine& engine = ora_engine::instance();
  ora_stmt stmt;
  stmt.prepare(text);
  OCIDefine* define = nullptr;
  engine.check_status(engine.oci().OCIDefineByPos(stmt.handle(), &define, engine.error_handle(), 1,
                                                  &count, sizeof count, SQLT_INT, nullptr, nullptr,
                                                  nullptr, OCI_DEFAULT));
  if (check_execution) return stmt.execute(1);
  return engine.oci().OCIStmtExecute(engine.service_context(), stmt.handle(),
                                     engine.error_handle(), 1, 0, nullptr, nullptr, OCI_DEFAULT);
}

}  // namespace

ora_table::ora_table(const std::string& table_name, udb_relationships& relationships, int mode)
    : ora_query_results(table_name), m_relationships(relationships) {
  tk_trace(2, "ora_table::ora_table(%s)", table_name.c_str());
  init_schema();
  if (schema_.empty()) {
    tk_trace(2, "Empty table");
    return;
  }
  if (mode == open_with_keys) init_indexes();
  record_count_ = static_cast<uint32_t>(ora_engine::instance().get_records_cnt(table_name));
  tk_trace(2, "Got %d records", static_cast<int>(record_count_));
}

uint32_t ora_table::get_columns_cnt() {
  tk_trace(2, "ora_table::get_columns_cnt");
  sb4 count = 0;
  const sword status = count_query(
      "SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE table_name = " + ora_sql_literal(name_), count,
      true);
  TK_ASSERT_AT(status != OCI_NO_DATA, kLocation, 413);
  return static_cast<uint32_t>(count);
}

void ora_table::init_schema() {
  tk_trace(2, "ora_table::init_schema");
  const uint32_t n = get_columns_cnt();
  tk_trace(2, "Got %d columns", static_cast<int>(n));
  tk_trace(1, "Right before extract DB structure");
  initialize(n, "SELECT * FROM " + ora_sql_identifier(name_), kPrefetchRows, kPrefetchMemory);

  ora_query_results defaults(
      2, "select COLUMN_NAME, DATA_DEFAULT from USER_TAB_COLUMNS where table_name = " +
             ora_sql_literal(name_));
  for (uint32_t i = 0; i < n; ++i) {
    if (!defaults.fetch_row()) break;
    const udb_record* record = defaults.get_item();
    if (!record) break;
    const std::string column = field_text(*record, 0);
    const std::string text = field_text(*record, 1);
    if (!schema_.has_field(column)) {
      tk_trace(2, "Field not found in schema");
      continue;
    }
    if (text.empty()) continue;
    t_ftd& field = schema_.find_field(column);
    tk_trace(1, "Got default string: %s (eye=%d, type=%d)", text.c_str(), static_cast<int>(i),
             field.vartype);
    field.default_value = get_def_value(field.vartype, text);
    tk_trace(1, "Got default variant: %s", field.default_value.to_string().c_str());
  }
}

ole_variant ora_table::get_def_value(uint16_t vartype, const std::string& text) {
  tk_trace(1, "ora_table::get_def_value(type=0x%08X, src=%s)", vartype, text.c_str());
  std::string value = text;
  bool quoted = false;
  if (value.size() > 1 && value.front() == '\'' && value.back() == '\'') {
    tk_trace(1, "Removing quotes");
    value = value.substr(1, value.size() - 2);
    tk_trace(1, "After removing quotes: %s", value.c_str());
    quoted = true;
  }
  if (!quoted && vartype == ole_variant::vt_bstr) {
    tk_trace(1, "Incorrect/empty/null default value for VT_BSTR");
    return ole_variant();
  }
  if (vartype == ole_variant::vt_date) return ole_variant();
  std::string unquoted;
  unquoted.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    unquoted += value[i];
    if (value[i] == '\'' && i + 1 < value.size() && value[i + 1] == '\'') ++i;
  }
  try {
    return ole_variant::from_string(unquoted, vartype);
  } catch (const ole_type_exception&) {
    return ole_variant();
  }
}

void ora_table::init_indexes() {
  tk_trace(2, "ora_table::init_indexes");
  const std::string table = ora_sql_literal(name_);

  // The primary key, its columns in key order.
  std::string key_name;
  std::vector<std::string> key_columns;
  {
    ora_query_results keys(
        2,
        "SELECT a.constraint_name, a.column_name FROM user_cons_columns a, user_constraints b "
        "WHERE a.table_name=" +
            table +
            " AND a.constraint_name=b.constraint_name AND b.constraint_type='P' ORDER BY "
            "a.constraint_name, a.position");
    while (keys.fetch_row()) {
      const udb_record* record = keys.get_item();
      if (!record) break;
      if (key_name.empty()) {
        key_name = field_text(*record, 0);
        tk_trace(2, "Got primary key '%s'", key_name.c_str());
      }
      std::string column = field_text(*record, 1);
      if (!schema_.has_field(column)) {
        tk_trace(2, "PK field '%s' not found - skip it", column.c_str());
        continue;
      }
      key_columns.push_back(std::move(column));
    }
  }
  if (!key_columns.empty()) indexes_.add(udb_index{key_name, true, true, key_columns});

  // The other indexes, one row per indexed column.
  {
    const bool oracle7 = ora_engine::instance().get_version() < oracle_version_8;
    std::string query = kIndexQueryHead + table;
    if (!oracle7) query += kIndexQueryGenerated;
    query += kIndexQueryTail;
    ora_query_results rows(3, query);
    while (rows.fetch_row()) {
      const udb_record* record = rows.get_item();
      if (!record) break;
      const std::string index_name = field_text(*record, 0);
      const bool unique = tk_iequals(field_text(*record, 1), "UNIQUE");
      std::string column = field_text(*record, 2);
      tk_trace(2, "Got index '%s' (unique=%d)", index_name.c_str(), unique ? 1 : 0);
      if (!schema_.has_field(column)) {
        tk_trace(2, "Index field '%s' not found - skip it", column.c_str());
        continue;
      }
      if (indexes_.is_acceptable_name(index_name)) {
        indexes_.add(udb_index{index_name, unique, false, {std::move(column)}});
        continue;
      }
      udb_index& index = indexes_.get_index(index_name);
      if (index.primary) {
        tk_trace(2, "Skip Primary Key DoubleInitialization");
        continue;
      }
      index.field_names.push_back(std::move(column));
    }
  }

  // A key that exists is looked up even when none of its columns made it
  // into the schema.
  if (!key_name.empty()) read_foreign_keys(key_name, key_columns);
}

void ora_table::read_foreign_keys(const std::string& key_name,
                                  const std::vector<std::string>& key_columns) {
  const std::string key = ora_sql_literal(key_name);
  sb4 count = 0;
  // A failed count reads as no foreign keys.
  count_query("select count(*) from USER_CONSTRAINTS where R_CONSTRAINT_NAME=" + key +
                  " and CONSTRAINT_TYPE='R'",
              count, false);
  if (count == 0) {
    tk_trace(2, "No foreign keys found");
    return;
  }
  ora_query_results rows(
      4,
      "select a.TABLE_NAME,a.CONSTRAINT_NAME,a.DELETE_RULE,b.COLUMN_NAME FROM USER_CONSTRAINTS a, "
      "USER_CONS_COLUMNS b WHERE a.CONSTRAINT_NAME=b.CONSTRAINT_NAME and a.CONSTRAINT_TYPE='R' and "
      "a.R_CONSTRAINT_NAME=" +
          key);
  while (rows.fetch_row()) {
    const udb_record* record = rows.get_item();
    if (!record) break;
    std::string foreign_table = field_text(*record, 0);
    std::string constraint = field_text(*record, 1);
    const std::string rule = field_text(*record, 2);
    std::string column = field_text(*record, 3);
    tk_trace(1, "GOT FK: %s,%s,%s,%s", foreign_table.c_str(), constraint.c_str(), column.c_str(),
             rule.c_str());
    if (m_relationships.is_acceptable_name(constraint)) {
      m_relationships.add(udb_relationship{std::move(constraint), key_name,
                                           std::move(foreign_table), name_,
                                           rule.empty() ? std::string() : "ON DELETE " + rule,
                                           {std::move(column)}, key_columns});
      continue;
    }
    std::vector<std::string>& columns = m_relationships.get_index(constraint).foreign_columns;
    bool present = false;
    for (const std::string& c : columns) present = present || c == column;
    if (!present) columns.push_back(std::move(column));
  }
}

bool ora_table::fetch_row() {
  tk_trace(1, "ora_table::is_eof(%d,%d)", static_cast<int>(m_row_index),
           static_cast<int>(record_count_));
  TK_ASSERT_AT(m_initialized, kLocation, 421);
  if (m_row_index >= record_count_) return false;
  tk_trace(1, "Step #1");
  // Through the base, which also notes a value the client cut.
  const sword status = fetch_into_buffers();
  tk_trace(1, "Step #2");
  return status != OCI_NO_DATA;
}

void ora_table::next() {
  tk_trace(1, "ora_table::next");
  ++m_row_index;
}
