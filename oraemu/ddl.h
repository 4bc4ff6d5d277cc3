// Pieces shared by the DDL statements: a small wrapper over catalog
// statements, a token cursor, the parsed forms of columns and constraints,
// and the catalog writers.
#ifndef TARNWELL_ORAEMU_DDL_H
#define TARNWELL_ORAEMU_DDL_H

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "oraemu/errors.h"
#include "oraemu/lexer.h"
#include "oraemu/session.h"

namespace oraemu {

// From the translator.
std::string translate_query(session& s, const std::vector<token>& t, size_t start, std::string_view sql);
std::string translate_expression(session& s, std::string_view text);

namespace ddl {

// A SQL string literal.
std::string sql_text(std::string_view v);

// A prepared catalog statement with positional binds.
class stmt {
 public:
  stmt(session& s, const char* sql) : s_(s) {
    if (sqlite3_prepare_v2(s.db(), sql, -1, &st_, nullptr) != SQLITE_OK) s.raise_sqlite(0);
  }
  ~stmt() { sqlite3_finalize(st_); }
  stmt& bind(int i, std::string_view v) {
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  stmt& bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  stmt& bind(int i, const char* v) {
    if (v) sqlite3_bind_text(st_, i, v, -1, SQLITE_TRANSIENT);
    else sqlite3_bind_null(st_, i);
    return *this;
  }
  stmt& null(int i) {
    sqlite3_bind_null(st_, i);
    return *this;
  }
  bool row() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) s_.raise_sqlite(rc);
    return false;
  }
  void run() {
    while (row()) {
    }
    sqlite3_reset(st_);
  }
  std::string text(int i) {
    const unsigned char* p = sqlite3_column_text(st_, i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st_, i))) : "";
  }
  int64_t integer(int i) { return sqlite3_column_int64(st_, i); }
  // Ends a read early so the statement does not hold the tables it read.
  void reset() { sqlite3_reset(st_); }

 private:
  session& s_;
  sqlite3_stmt* st_ = nullptr;
};

struct cursor_t {
  const std::vector<token>& t;
  std::string_view src;
  size_t i = 0;

  const token& cur() const { return t[i]; }
  const token& at(size_t k) const { return t[k < t.size() ? k : t.size() - 1]; }
  bool word(const char* w) const { return cur().word(w); }
  bool op(const char* o) const { return cur().op_is(o); }
  bool end() const { return cur().is(tok::end); }
  void next() { ++i; }
  void expect_word(const char* w, int code) {
    if (!word(w)) raise(code);
    ++i;
  }
  void expect_op(const char* o, int code) {
    if (!op(o)) raise(code);
    ++i;
  }
  bool accept(const char* w) {
    if (!word(w)) return false;
    ++i;
    return true;
  }
  // An object or column name; unquoted reserved words are refused.
  std::string name(int code = 904) {
    const token& k = cur();
    if (!k.is_name()) raise(code, code == 904 ? ": invalid identifier" : ora_text(code));
    if (k.kind == tok::ident && is_reserved(k.text)) raise(code, code == 904 ? ": invalid identifier" : ora_text(code));
    if (k.text.size() > 128) raise(972);
    ++i;
    return k.text;
  }
  int integer() {
    if (!cur().is(tok::number)) raise(1727);
    int v = std::atoi(cur().text.c_str());
    ++i;
    return v;
  }
  // Skips a balanced parenthesised group starting at '('.
  void skip_group() {
    int depth = 0;
    do {
      if (op("(")) ++depth;
      if (op(")")) --depth;
      if (end()) raise(907);
      ++i;
    } while (depth > 0);
  }
  std::string raw(size_t from, size_t to) const { return std::string(src.substr(t[from].begin, t[to].begin - t[from].begin)); }
};

struct constraint {
  std::string name;  // empty: the system names it
  char type = 'C';   // P U R C (C with `not_null` for NOT NULL)
  bool not_null = false;
  std::vector<std::string> cols;
  std::string ref_table;
  std::vector<std::string> ref_cols;
  std::string delete_rule = "NO ACTION";
  std::string search;
};

struct new_column {
  column_def def;
  bool not_null = false;
};

struct index_item {
  std::string column;      // a plain column, or the hidden SYS_NCnnnnn$ column
  std::string expression;  // for function-based items
  bool desc = false;
};

// Parsing (ddl_parser.cpp).
coltype parse_type(cursor_t& c);
std::vector<std::string> name_list(cursor_t& c);
constraint table_constraint(cursor_t& c);
bool starts_constraint(const cursor_t& c);
new_column column_definition(session& s, cursor_t& c, std::vector<constraint>& cons);

// Catalog writers (catalog.cpp).
bool name_taken(session& s, std::string_view name);
bool index_taken(session& s, std::string_view name);
bool constraint_taken(session& s, std::string_view name);
void add_object(session& s, int64_t id, std::string_view name, const char* type, bool temporary, bool generated);
std::string storage_ddl(const table_def& t);
void insert_column(session& s, const table_def& t, const column_def& c, int seq, int column_id);
void create_index_rows(session& s, const table_def& t, const std::string& name, bool unique, bool generated,
                       const char* index_type, const std::vector<index_item>& items);
std::string find_key(session& s, int64_t table_id, std::vector<std::string>& cols, bool primary_only);
void add_constraint(session& s, table_def& t, constraint& k, bool iot, int64_t& seq);
void delete_table_rows(session& s, int64_t id);
void rebuild_storage(session& s, const table_def& old_t);
int64_t next_constraint_seq(session& s, int64_t table_id);

}  // namespace ddl
}  // namespace oraemu

#endif
