// A service (one SQLite file) and a session of one user on it: logon
// checks, the catalog behind the data dictionary, and cursors that run
// Oracle statements translated to SQLite.
#ifndef TARNWELL_ORAEMU_SESSION_H
#define TARNWELL_ORAEMU_SESSION_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oraemu/nls.h"
#include "oraemu/types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace oraemu {

// The folder of service files: $ORAEMU_HOME, or "" when unset.
std::string service_home();
// Path of the service file for a connect string (a TNS alias, compared
// without regard to case). Raises ORA-12154 when the name cannot be one.
std::string service_path(std::string_view home, std::string_view name);

// Administration of services, for the command-line tool.
namespace admin {
void create_service(const std::string& path);
void add_user(const std::string& path, std::string_view user, std::string_view password);
void set_locked(const std::string& path, std::string_view user, bool locked);
void set_banner(const std::string& path, std::string_view banner);
void set_fail_logon(const std::string& path, int code);
}  // namespace admin

// Folds a user name the way Oracle does: unquoted names to upper case,
// "quoted" ones kept.
std::string fold_name(std::string_view name);

struct column_desc {
  std::string name;
  coltype type;
};

struct column_def {
  std::string name;
  coltype type;
  std::string default_text;  // DATA_DEFAULT as typed, "" for none
  bool hidden = false;
};

struct table_def {
  int64_t id = 0;
  std::string owner, name;
  std::string kind;  // TABLE, VIEW, OVERFLOW
  bool temporary = false;
  std::string storage_ddl;
  std::vector<column_def> cols;

  std::string storage() const { return "t" + std::to_string(id); }
  const column_def* find(std::string_view col) const;
  int visible_count() const;
};

class session;
struct token;
struct insert_plan;

// One compiled statement.
class cursor {
 public:
  enum class kind { query, dml, ddl, noop };

  ~cursor();
  kind what() const { return kind_; }
  uint16_t stmt_type() const { return stmt_type_; }
  const std::vector<column_desc>& columns() const { return cols_; }
  bool has_long_or_lob() const { return long_or_lob_; }
  sqlite3_stmt* stmt() const { return st_; }
  uint64_t rows_affected() const { return rows_; }

  // Queries: positions before the first row. Others: runs the statement.
  void start();
  // Queries: the next row; false at the end.
  bool next();

 private:
  friend class session;
  friend class translator;
  explicit cursor(session& s) : s_(s) {}

  session& s_;
  kind kind_ = kind::noop;
  uint16_t stmt_type_ = 0;
  sqlite3_stmt* st_ = nullptr;
  std::vector<column_desc> cols_;
  bool long_or_lob_ = false;
  uint64_t rows_ = 0;
  std::function<uint64_t()> action_;  // DDL and INSERT ... SELECT
};

class session {
 public:
  // Opens the service and checks the user (ORA-12154, the service's
  // configured logon failure, ORA-01017, ORA-28000).
  static std::shared_ptr<session> logon(const std::string& path, std::string_view user, std::string_view password);
  // Opens as the tool does: no password, the user must exist.
  static std::shared_ptr<session> open_as(const std::string& path, std::string_view user);
  ~session();

  session(const session&) = delete;
  session& operator=(const session&) = delete;

  const std::string& user() const { return user_; }
  sqlite3* db() const { return db_; }

  // The session's NLS_NUMERIC_CHARACTERS: the client's territory at logon,
  // then whatever ALTER SESSION sets.
  const nls_locale& numeric() const { return numeric_; }
  void set_numeric(const nls_locale& n) { numeric_ = n; }

  // Translates and compiles one statement (no trailing ';').
  std::unique_ptr<cursor> prepare(std::string_view sql);
  // Runs a script of statements; stops at the first error, which it raises
  // with the 1-based line where the failing statement starts.
  void run_script(std::string_view script, int* failed_line);

  // Catalog.
  std::optional<table_def> load_table(std::string_view name);
  void exec(const char* sql);  // SQLite text, raises on error
  int64_t next_counter(const char* key);
  std::string sys_constraint_name();
  void ensure_temp_storage(const table_def& t);
  // Raises the ORA error matching SQLite's last error.
  [[noreturn]] void raise_sqlite(int rc);

 private:
  session() = default;
  void open(const std::string& path);
  void install_views();

  // prepare, one statement kind each: they translate the statement and
  // compile it into the cursor prepare made.
  void prepare_query(cursor& c, const std::vector<token>& t, std::string_view sql);
  void prepare_insert(cursor& c, const std::vector<token>& t, std::string_view sql);
  void prepare_insert_values(cursor& c, const std::vector<token>& t, std::string_view sql, size_t i,
                             const insert_plan& plan);
  void prepare_insert_select(cursor& c, const std::vector<token>& t, std::string_view sql, size_t i,
                             const insert_plan& plan);
  void prepare_update(cursor& c, const std::vector<token>& t, std::string_view sql);
  void prepare_delete(cursor& c, const std::vector<token>& t, std::string_view sql);
  // Compiles SQLite text into the cursor's statement (SQLite's error raised
  // as Oracle's).
  void compile(cursor& c, const std::string& sqlite_sql);
  // ALTER SESSION SET name = 'value' ...: NLS_NUMERIC_CHARACTERS is
  // honoured, other parameters are accepted and ignored.
  void alter_session(const std::vector<token>& t);

  nls_locale numeric_;
  sqlite3* db_ = nullptr;
  std::string user_;
  std::vector<int64_t> temp_ready_;
};

// Runs f inside a savepoint: all of it or nothing.
void atomically(session& s, const std::function<void()>& f);

// SQL functions the translated statements call (TO_DATE, NVL, ora_put...).
void register_functions(sqlite3* db, session* s);

// DDL statements, parsed from tokens: CREATE TABLE / INDEX / VIEW, ALTER
// TABLE, DROP TABLE / INDEX / VIEW, TRUNCATE, COMMENT.
bool is_ddl(const std::vector<token>& t);
std::function<uint64_t()> plan_ddl(session& s, const std::vector<token>& t, std::string_view sql, uint16_t& type);

// Splits a script into statements: ';' ends one, so does a line holding
// only '/'. SQL*Plus commands (SET, PROMPT, ...) are dropped.
struct script_statement {
  std::string text;
  int line;
};
std::vector<script_statement> split_script(std::string_view script);

}  // namespace oraemu

#endif
