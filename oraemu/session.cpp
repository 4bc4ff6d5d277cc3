#include "oraemu/session.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include "oraemu/errors.h"
#include "oraemu/lexer.h"

namespace oraemu {

namespace {

const char* kDefaultBanner = "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production";

// Declared types of the catalog columns the dictionary views show.
std::string V(int n, bool nullable = true) {
  coltype t = varchar_type(n);
  t.nullable = nullable;
  return encode_decl(t);
}
std::string N(bool nullable = true) {
  coltype t = number_type();
  t.nullable = nullable;
  return encode_decl(t);
}
std::string L() {
  coltype t;
  t.t = otype::long_;
  t.size = 0;
  t.prec = 0;
  t.scale = 0;
  return encode_decl(t);
}

std::string catalog_schema() {
  std::string s;
  s += "CREATE TABLE ora_settings(key TEXT PRIMARY KEY, value);";
  s += "CREATE TABLE ora_users(name TEXT PRIMARY KEY, password TEXT NOT NULL, locked INTEGER NOT NULL DEFAULT 0);";
  s += "CREATE TABLE ora_banner(BANNER " + V(80, false) + ");";
  s += "CREATE TABLE ora_dual(DUMMY " + V(1) + ");";
  s += "INSERT INTO ora_dual VALUES('X');";
  s += "CREATE TABLE ora_objects(obj_id INTEGER PRIMARY KEY, OWNER " + V(128, false) + ", OBJECT_NAME " +
       V(128, false) + ", OBJECT_ID " + N(false) + ", OBJECT_TYPE " + V(23) + ", STATUS " + V(7) + ", \"TEMPORARY\" " +
       V(1) + ", \"GENERATED\" " + V(1) + ");";
  s += "CREATE TABLE ora_tables(obj_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, kind TEXT NOT NULL, storage_ddl TEXT,"
       " view_sql TEXT, TABLE_NAME " + V(128, false) + ", TABLESPACE_NAME " + V(30) + ", CLUSTER_NAME " + V(128) +
       ", IOT_NAME " + V(128) + ", STATUS " + V(8) + ", NUM_ROWS " + N() + ", IOT_TYPE " + V(12) +
       ", \"TEMPORARY\" " + V(1) + ", NESTED " + V(3) + ", DURATION " + V(15) + ", DROPPED " + V(3) + ");";
  s += "CREATE TABLE ora_columns(obj_id INTEGER NOT NULL, owner TEXT NOT NULL, seq INTEGER NOT NULL, hidden INTEGER "
       "NOT NULL, decl TEXT NOT NULL, TABLE_NAME " + V(128, false) + ", COLUMN_NAME " + V(128, false) +
       ", DATA_TYPE " + V(128) + ", DATA_TYPE_MOD " + V(3) + ", DATA_TYPE_OWNER " + V(128) + ", DATA_LENGTH " +
       N(false) + ", DATA_PRECISION " + N() + ", DATA_SCALE " + N() + ", NULLABLE " + V(1) + ", COLUMN_ID " + N() +
       ", DEFAULT_LENGTH " + N() + ", DATA_DEFAULT " + L() + ", CHAR_LENGTH " + N() + ", CHAR_USED " + V(1) + ");";
  s += "CREATE INDEX ora_columns_obj ON ora_columns(obj_id, seq);";
  s += "CREATE TABLE ora_constraints(table_id INTEGER NOT NULL, seq INTEGER NOT NULL, OWNER " + V(128, false) +
       ", CONSTRAINT_NAME " + V(128, false) + ", CONSTRAINT_TYPE " + V(1) + ", TABLE_NAME " + V(128, false) +
       ", SEARCH_CONDITION " + L() + ", R_OWNER " + V(128) + ", R_CONSTRAINT_NAME " + V(128) + ", DELETE_RULE " +
       V(9) + ", STATUS " + V(8) + ", \"DEFERRABLE\" " + V(14) + ", \"DEFERRED\" " + V(9) + ", VALIDATED " + V(13) +
       ", \"GENERATED\" " + V(14) + ", INDEX_OWNER " + V(128) + ", INDEX_NAME " + V(128) + ");";
  s += "CREATE TABLE ora_cons_columns(table_id INTEGER NOT NULL, OWNER " + V(128, false) + ", CONSTRAINT_NAME " +
       V(128, false) + ", TABLE_NAME " + V(128, false) + ", COLUMN_NAME " + V(4000) + ", POSITION " + N() + ");";
  s += "CREATE TABLE ora_indexes(obj_id INTEGER PRIMARY KEY, table_id INTEGER NOT NULL, owner TEXT NOT NULL,"
       " sqlite_index TEXT, INDEX_NAME " + V(128, false) + ", INDEX_TYPE " + V(27) + ", TABLE_OWNER " +
       V(128, false) + ", TABLE_NAME " + V(128, false) + ", TABLE_TYPE " + V(11) + ", UNIQUENESS " + V(9) +
       ", TABLESPACE_NAME " + V(30) + ", STATUS " + V(8) + ", \"GENERATED\" " + V(1) + ", \"TEMPORARY\" " + V(1) + ");";
  s += "CREATE TABLE ora_ind_columns(index_id INTEGER NOT NULL, table_id INTEGER NOT NULL, owner TEXT NOT NULL,"
       " INDEX_NAME " + V(128, false) + ", TABLE_NAME " + V(128, false) + ", COLUMN_NAME " + V(4000) +
       ", COLUMN_POSITION " + N(false) + ", COLUMN_LENGTH " + N(false) + ", CHAR_LENGTH " + N() + ", DESCEND " +
       V(4) + ");";
  s += "CREATE TABLE ora_ind_expressions(index_id INTEGER NOT NULL, table_id INTEGER NOT NULL, owner TEXT NOT NULL,"
       " INDEX_NAME " + V(128, false) + ", TABLE_NAME " + V(128, false) + ", COLUMN_EXPRESSION " + L() +
       ", COLUMN_POSITION " + N(false) + ");";
  return s;
}

bool valid_service_name(std::string_view n) {
  if (n.empty() || n.size() > 128 || n[0] == '.') return false;
  for (char c : n) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
              c == '-' || c == '$' || c == '#';
    if (!ok) return false;
  }
  return true;
}

sqlite3* open_file(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    throw ora_error(12154, ora_text(12154));
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_extended_result_codes(db, 0);
  // A double-quoted name that matches no column must stay an error, never
  // turn into a string literal.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  return db;
}

void exec_on(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    throw ora_error(600, "internal error code, arguments: [oraemu], [" + msg + "]");
  }
}

}  // namespace

std::string service_home() {
  const char* h = std::getenv("ORAEMU_HOME");
  return h ? h : "";
}

std::string service_path(std::string_view home, std::string_view name) {
  if (name.empty()) raise(12162);
  if (home.empty() || !valid_service_name(name)) raise(12154);
  std::string file;
  for (char c : name) file += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  std::string dir(home);
  if (dir.back() != '/') dir += '/';
  return dir + file + ".db";
}

std::string fold_name(std::string_view name) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return std::string(name.substr(1, name.size() - 2));
  return upper(name);
}

namespace admin {

void create_service(const std::string& path, std::string_view charset) {
  const oraemu::charset* database = find_charset(charset);
  if (!database || database->id == national_charset().id) raise(12715);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "cannot create";
    sqlite3_close(db);
    throw ora_error(600, "internal error code, arguments: [oraemu], [" + msg + "]");
  }
  try {
    exec_on(db, "BEGIN;" + catalog_schema() + "INSERT INTO ora_banner VALUES(" + sql_literal(kDefaultBanner) +
                    ");INSERT INTO ora_settings VALUES('next_object', 70001);"
                    "INSERT INTO ora_settings VALUES('next_constraint', 10001);"
                    "INSERT INTO ora_settings VALUES('fail_logon', 0);"
                    "INSERT INTO ora_settings VALUES('charset', " + sql_literal(database->name) + ");COMMIT;");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
}

namespace {
sqlite3* open_admin(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) raise(12154);
  std::fclose(f);
  return open_file(path, SQLITE_OPEN_READWRITE);
}
struct closer {
  sqlite3* db;
  ~closer() { sqlite3_close(db); }
};
int changes_of(sqlite3* db, const std::string& sql) {
  exec_on(db, sql);
  return sqlite3_changes(db);
}
}  // namespace

void add_user(const std::string& path, std::string_view user, std::string_view password) {
  closer c{open_admin(path)};
  std::string u = fold_name(user);
  if (u.empty() || password.empty()) raise(1017);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(c.db, "SELECT 1 FROM ora_users WHERE name = ?", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  bool exists = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  if (exists) raise(1920, "user name '" + u + "' conflicts with another user or role name");
  exec_on(c.db,
          "INSERT INTO ora_users(name, password) VALUES(" + sql_literal(u) + ", " + sql_literal(password) + ")");
}

void set_locked(const std::string& path, std::string_view user, bool locked) {
  closer c{open_admin(path)};
  std::string u = fold_name(user);
  if (changes_of(c.db, "UPDATE ora_users SET locked = " + std::string(locked ? "1" : "0") +
                           " WHERE name = " + sql_literal(u)) == 0)
    raise(1918, "user '" + u + "' does not exist");
}

void set_banner(const std::string& path, std::string_view banner) {
  closer c{open_admin(path)};
  exec_on(c.db, "UPDATE ora_banner SET BANNER = " + sql_literal(banner));
}

void set_fail_logon(const std::string& path, int code) {
  closer c{open_admin(path)};
  exec_on(c.db, "UPDATE ora_settings SET value = " + std::to_string(code) + " WHERE key = 'fail_logon'");
}

}  // namespace admin

const column_def* table_def::find(std::string_view col) const {
  for (const column_def& c : cols)
    if (!c.hidden && c.name == col) return &c;
  return nullptr;
}

int table_def::visible_count() const {
  int n = 0;
  for (const column_def& c : cols) n += c.hidden ? 0 : 1;
  return n;
}

// ---- cursor -------------------------------------------------------------

cursor::~cursor() {
  if (st_) sqlite3_finalize(st_);
}

void cursor::start() {
  rows_ = 0;
  switch (kind_) {
    case kind::query: sqlite3_reset(st_); break;
    case kind::dml:
      if (action_) {
        rows_ = action_();
      } else {
        sqlite3_reset(st_);
        int rc;
        while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
          sqlite3_reset(st_);
          s_.raise_sqlite(rc);
        }
        rows_ = static_cast<uint64_t>(sqlite3_changes(s_.db()));
      }
      break;
    case kind::ddl: rows_ = action_(); break;
    case kind::noop: break;
  }
}

bool cursor::next() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(st_);
  s_.raise_sqlite(rc);
}

// ---- session ------------------------------------------------------------

session::~session() {
  if (db_) sqlite3_close_v2(db_);
}

void session::open(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) raise(12154);
  std::fclose(f);
  db_ = open_file(path, SQLITE_OPEN_READWRITE);
  // A service made before character sets were kept is in the default one.
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM ora_settings WHERE key = 'charset'", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (const charset* known = name ? find_charset(name) : nullptr) charset_ = known;
  }
  sqlite3_finalize(st);
}

std::shared_ptr<session> session::logon(const std::string& path, std::string_view user, std::string_view password) {
  std::shared_ptr<session> s(new session());
  s->open(path);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(s->db_, "SELECT value FROM ora_settings WHERE key = 'fail_logon'", -1, &st, nullptr) !=
      SQLITE_OK)
    raise(12154);
  int fail = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
  sqlite3_finalize(st);
  if (fail != 0) raise(fail);

  std::string u = fold_name(user);
  sqlite3_prepare_v2(s->db_, "SELECT password, locked FROM ora_users WHERE name = ?", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  bool found = sqlite3_step(st) == SQLITE_ROW;
  std::string pw = found ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
  bool locked = found && sqlite3_column_int(st, 1) != 0;
  sqlite3_finalize(st);
  if (!found || password.empty() || pw != password) raise(1017);
  if (locked) raise(28000);
  s->user_ = u;
  register_functions(s->db_, s.get());
  s->install_views();
  return s;
}

std::shared_ptr<session> session::open_as(const std::string& path, std::string_view user) {
  std::shared_ptr<session> s(new session());
  s->open(path);
  std::string u = fold_name(user);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s->db_, "SELECT 1 FROM ora_users WHERE name = ?", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  if (!found) raise(1918, "user '" + u + "' does not exist");
  s->user_ = u;
  register_functions(s->db_, s.get());
  s->install_views();
  return s;
}

void session::install_views() {
  std::string o = sql_literal(user_);
  std::string s;
  s += "CREATE TEMP VIEW DUAL AS SELECT DUMMY FROM main.ora_dual;";
  s += "CREATE TEMP VIEW \"V$VERSION\" AS SELECT BANNER FROM main.ora_banner;";
  // Reference, "NLS_DATABASE_PARAMETERS": the database's permanent NLS
  // parameters, one row each; the character sets are the ones that count.
  s += "CREATE TEMP TABLE ora_nls_database(PARAMETER " + V(128, false) + ", VALUE " + V(64) + ");";
  s += "INSERT INTO temp.ora_nls_database VALUES('NLS_LANGUAGE', 'AMERICAN'), ('NLS_TERRITORY', 'AMERICA'),"
       " ('NLS_CHARACTERSET', " + sql_literal(charset_->name) + "), ('NLS_NCHAR_CHARACTERSET', " +
       sql_literal(national_charset().name) + "), ('NLS_NUMERIC_CHARACTERS', '.,');";
  s += "CREATE TEMP VIEW NLS_DATABASE_PARAMETERS AS SELECT PARAMETER, VALUE FROM temp.ora_nls_database;";
  s += "CREATE TEMP VIEW USER_TABLES AS SELECT TABLE_NAME, TABLESPACE_NAME, CLUSTER_NAME, IOT_NAME, STATUS,"
       " NUM_ROWS, IOT_TYPE, \"TEMPORARY\", NESTED, DURATION, DROPPED FROM main.ora_tables WHERE owner = " + o +
       " AND kind <> 'VIEW' ORDER BY obj_id;";
  s += "CREATE TEMP VIEW USER_TAB_COLUMNS AS SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_TYPE_MOD,"
       " DATA_TYPE_OWNER, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID, DEFAULT_LENGTH,"
       " DATA_DEFAULT, CHAR_LENGTH, CHAR_USED FROM main.ora_columns WHERE owner = " + o + " AND hidden = 0;";
  s += "CREATE TEMP VIEW USER_CONSTRAINTS AS SELECT OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME,"
       " SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, DELETE_RULE, STATUS, \"DEFERRABLE\", \"DEFERRED\", VALIDATED,"
       " \"GENERATED\", INDEX_OWNER, INDEX_NAME FROM main.ora_constraints WHERE OWNER = " + o + ";";
  s += "CREATE TEMP VIEW USER_CONS_COLUMNS AS SELECT OWNER, CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION"
       " FROM main.ora_cons_columns WHERE OWNER = " + o + ";";
  s += "CREATE TEMP VIEW USER_INDEXES AS SELECT INDEX_NAME, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, TABLE_TYPE,"
       " UNIQUENESS, TABLESPACE_NAME, STATUS, \"GENERATED\", \"TEMPORARY\" FROM main.ora_indexes WHERE owner = " + o + ";";
  s += "CREATE TEMP VIEW USER_IND_COLUMNS AS SELECT INDEX_NAME, TABLE_NAME, COLUMN_NAME, COLUMN_POSITION,"
       " COLUMN_LENGTH, CHAR_LENGTH, DESCEND FROM main.ora_ind_columns WHERE owner = " + o + ";";
  s += "CREATE TEMP VIEW USER_IND_EXPRESSIONS AS SELECT INDEX_NAME, TABLE_NAME, COLUMN_EXPRESSION,"
       " COLUMN_POSITION FROM main.ora_ind_expressions WHERE owner = " + o + ";";
  s += "CREATE TEMP VIEW USER_OBJECTS AS SELECT OBJECT_NAME, OBJECT_ID, OBJECT_TYPE, STATUS, \"TEMPORARY\", \"GENERATED\""
       " FROM main.ora_objects WHERE OWNER = " + o + ";";
  exec_on(db_, s);
}

void session::exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raise_sqlite(rc);
}

int64_t session::next_counter(const char* key) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db_, "UPDATE ora_settings SET value = value + 1 WHERE key = ?1 RETURNING value - 1", -1, &st,
                     nullptr);
  sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
  int rc = sqlite3_step(st);
  int64_t v = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) raise_sqlite(rc);
  return v;
}

std::string session::sys_constraint_name() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "SYS_C%07lld", static_cast<long long>(next_counter("next_constraint")));
  return buf;
}

void session::ensure_temp_storage(const table_def& t) {
  if (!t.temporary) return;
  for (int64_t id : temp_ready_)
    if (id == t.id) return;
  // Rows of a temporary table belong to the session that wrote them.
  std::string ddl = t.storage_ddl;
  const char* prefix = "CREATE TABLE ";
  if (ddl.compare(0, std::strlen(prefix), prefix) == 0)
    ddl = "CREATE TEMP TABLE IF NOT EXISTS " + ddl.substr(std::strlen(prefix));
  exec(ddl.c_str());
  temp_ready_.push_back(t.id);
}

std::optional<table_def> session::load_table(std::string_view name) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db_,
                     "SELECT obj_id, kind, \"TEMPORARY\", storage_ddl FROM ora_tables WHERE owner = ?1 AND TABLE_NAME = ?2",
                     -1, &st, nullptr);
  sqlite3_bind_text(st, 1, user_.data(), static_cast<int>(user_.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st) != SQLITE_ROW) {
    sqlite3_finalize(st);
    return std::nullopt;
  }
  table_def t;
  t.id = sqlite3_column_int64(st, 0);
  t.owner = user_;
  t.name = std::string(name);
  t.kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
  const unsigned char* tmp = sqlite3_column_text(st, 2);
  t.temporary = tmp && tmp[0] == 'Y';
  const unsigned char* ddl = sqlite3_column_text(st, 3);
  if (ddl) t.storage_ddl = reinterpret_cast<const char*>(ddl);
  sqlite3_finalize(st);

  sqlite3_prepare_v2(db_, "SELECT COLUMN_NAME, decl, DATA_DEFAULT, hidden FROM ora_columns WHERE obj_id = ?1 ORDER BY seq",
                     -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, t.id);
  while (sqlite3_step(st) == SQLITE_ROW) {
    column_def c;
    c.name.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                  static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    decode_decl(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), c.type);
    if (sqlite3_column_type(st, 2) != SQLITE_NULL)
      c.default_text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                            static_cast<size_t>(sqlite3_column_bytes(st, 2)));
    c.hidden = sqlite3_column_int(st, 3) != 0;
    t.cols.push_back(std::move(c));
  }
  sqlite3_finalize(st);
  return t;
}

namespace {

// "tN.COL" -> the table's Oracle owner, name and column.
bool describe_storage_column(session& s, std::string_view ref, std::string& owner, std::string& table,
                             std::string& column, int64_t& id) {
  size_t dot = ref.find('.');
  if (dot == std::string_view::npos || ref.empty() || ref[0] != 't') return false;
  id = std::atoll(std::string(ref.substr(1, dot - 1)).c_str());
  column = std::string(ref.substr(dot + 1));
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s.db(), "SELECT owner, TABLE_NAME FROM ora_tables WHERE obj_id = ?1", -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, id);
  bool ok = sqlite3_step(st) == SQLITE_ROW;
  if (ok) {
    owner = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    table = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
  }
  sqlite3_finalize(st);
  return ok;
}

std::string quoted_path(std::string_view dotted) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t dot = dotted.find('.', start);
    std::string_view part = dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!out.empty()) out += '.';
    out += quote_ident(decode_ident(part));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

void session::raise_sqlite(int) {
  std::string msg = sqlite3_errmsg(db_);
  if (msg.compare(0, 4, "ORA-") == 0 && msg.size() >= 11) {
    int code = std::atoi(msg.c_str() + 4);
    throw ora_error(code, msg.size() > 11 ? msg.substr(11) : "");
  }
  auto starts = [&](const char* p) { return msg.compare(0, std::strlen(p), p) == 0; };
  if (starts("no such column: ")) raise_invalid_identifier(quoted_path(msg.substr(16)));
  if (starts("no such function: ")) raise_invalid_identifier(quote_ident(upper(msg.substr(18))));
  if (starts("no such table")) raise(942);
  if (starts("ambiguous column name")) raise(918);
  if (starts("wrong number of arguments")) raise(909);
  if (starts("incomplete input")) raise(921);
  if (starts("misuse of aggregate")) raise(934, "group function is not allowed here");
  if (starts("sub-select returns")) raise(913);
  if (msg.find("do not have the same number of result columns") != std::string::npos)
    raise(1789, "query block has incorrect number of result columns");
  if (starts("NOT NULL constraint failed: ")) {
    std::string owner, table, column;
    int64_t id;
    if (describe_storage_column(*this, msg.substr(28), owner, table, column, id))
      raise(1400, "cannot insert NULL into (" + quote_ident(owner) + "." + quote_ident(table) + "." +
                      quote_ident(decode_ident(column)) + ")");
    raise(1400);
  }
  if (starts("UNIQUE constraint failed: ")) {
    // The first column names the table; find the constraint or unique
    // index whose SQLite index enforces these columns.
    std::string cols = msg.substr(26);
    std::string owner, table, column;
    int64_t id = 0;
    size_t comma = cols.find(',');
    describe_storage_column(*this, cols.substr(0, comma), owner, table, column, id);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT INDEX_NAME, sqlite_index FROM ora_indexes WHERE table_id = ?1 AND sqlite_index IS NOT NULL",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, id);
    std::string name;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string idx = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      // The SQLite index lists its columns in the same order.
      sqlite3_stmt* info = nullptr;
      const std::string columns_sql =
          "SELECT group_concat(name, ', ') FROM pragma_index_info(" + sql_literal(idx) + ")";
      sqlite3_prepare_v2(db_, columns_sql.c_str(), -1, &info, nullptr);
      std::string want;
      if (sqlite3_step(info) == SQLITE_ROW && sqlite3_column_text(info, 0))
        want = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
      sqlite3_finalize(info);
      std::string got;
      size_t start = 0;
      while (start < cols.size()) {
        size_t c = cols.find(", ", start);
        std::string part = cols.substr(start, c == std::string::npos ? std::string::npos : c - start);
        size_t dot = part.find('.');
        if (!got.empty()) got += ", ";
        got += part.substr(dot + 1);
        if (c == std::string::npos) break;
        start = c + 2;
      }
      if (want == got) {
        name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        break;
      }
    }
    sqlite3_finalize(st);
    raise(1, "unique constraint (" + owner + "." + name + ") violated");
  }
  if (msg.find("syntax error") != std::string::npos) {
    size_t q = msg.find('"');
    std::string near = q == std::string::npos ? "" : msg.substr(q + 1, msg.find('"', q + 1) - q - 1);
    if (near == ")" || near == "," || iequals(near, "FROM") || near.empty()) raise(936);
    raise(933);
  }
  throw ora_error(600, "internal error code, arguments: [oraemu], [" + msg + "]");
}

void atomically(session& s, const std::function<void()>& f) {
  s.exec("SAVEPOINT oraemu_ddl");
  try {
    f();
  } catch (...) {
    sqlite3_exec(s.db(), "ROLLBACK TO oraemu_ddl; RELEASE oraemu_ddl", nullptr, nullptr, nullptr);
    throw;
  }
  s.exec("RELEASE oraemu_ddl");
}

void session::run_script(std::string_view script, int* failed_line) {
  std::vector<script_statement> stmts = split_script(script);
  exec("BEGIN");
  for (const script_statement& ss : stmts) {
    try {
      std::unique_ptr<cursor> c = prepare(ss.text);
      c->start();
      if (c->what() == cursor::kind::query)
        while (c->next()) {
        }
    } catch (...) {
      if (failed_line) *failed_line = ss.line;
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
  exec("COMMIT");
}

}  // namespace oraemu
