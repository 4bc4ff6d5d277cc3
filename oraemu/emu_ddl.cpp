// Oracle DDL on the catalog: CREATE TABLE (with its column types, defaults
// and constraints), CREATE INDEX, CREATE VIEW, ALTER TABLE ADD / DROP,
// DROP, TRUNCATE. Each statement runs inside a savepoint, so a failure
// leaves neither catalog rows nor storage behind.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "oci/oci_api.h"
#include "oraemu/emu_error.h"
#include "oraemu/emu_lex.h"
#include "oraemu/emu_session.h"

namespace oraemu {

// Defined by the translator. translate_expression is also called below only for its raising on
// untranslatable input.
std::string translate_query(session& s, const std::vector<token>& t, size_t start, std::string_view sql);
std::string translate_expression(session& s, std::string_view text);

namespace {

// Wraps v in single quotes and doubles each quote inside it, so it's becomes 'it''s'.
std::string sql_text(std::string_view v) {
  std::string out = "'";
  for (char ch : v) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

// A prepared catalog statement with positional binds.
class stmt {
 public:
  // A failed prepare raises through the session with code 0. Each object holds one prepared
  // statement, which the destructor finalizes.
  stmt(session& s, const char* sql) : s_(s) {
    if (sqlite3_prepare_v2(s.db(), sql, -1, &st_, nullptr) != SQLITE_OK) s.raise_sqlite(0);
  }
  ~stmt() { sqlite3_finalize(st_); }
  // Text is bound with SQLITE_TRANSIENT, so SQLite takes its own copy and the caller's buffer need
  // not outlive the call.
  stmt& bind(int i, std::string_view v) {
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  stmt& bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  // A null pointer binds SQL NULL; callers use this for optional catalog values such as
  // TABLESPACE_NAME or IOT_TYPE.
  stmt& bind(int i, const char* v) {
    if (v) sqlite3_bind_text(st_, i, v, -1, SQLITE_TRANSIENT);
    else sqlite3_bind_null(st_, i);
    return *this;
  }
  stmt& null(int i) {
    sqlite3_bind_null(st_, i);
    return *this;
  }
  // Returns true while a row is ready and false at SQLITE_DONE; any other result code raises.
  bool row() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) s_.raise_sqlite(rc);
    return false;
  }
  // Steps an INSERT, UPDATE or DELETE to completion, then resets it.
  void run() {
    while (row()) {
    }
    sqlite3_reset(st_);
  }
  // A NULL column reads as an empty string; drop_index and rebuild_storage treat an empty
  // sqlite_index as having no SQLite index.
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

// A position over a token vector and the source text it came from. The vector must end with an end
// token, because at() clamps to the last token and the loops below stop on end().
struct cursor_t {
  const std::vector<token>& t;
  std::string_view src;
  size_t i = 0;

  const token& cur() const { return t[i]; }
  // Indexes past the end return the last token, so look-ahead such as at(i + 1) never leaves the
  // vector.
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
    // Non-names and unquoted reserved words raise code. Code 904 gets the ": invalid identifier"
    // text, and other codes get their ora_text. Names over 128 characters raise 972.
    const token& k = cur();
    if (!k.is_name()) raise(code, code == 904 ? ": invalid identifier" : ora_text(code));
    if (k.kind == tok::ident && is_reserved(k.text)) raise(code, code == 904 ? ": invalid identifier" : ora_text(code));
    if (k.text.size() > 128) raise(972);
    ++i;
    return k.text;
  }
  int integer() {
    if (!cur().is(tok::number)) raise(1727);
    // atoi reads the token text; the kind test above already limits it to number tokens.
    int v = std::atoi(cur().text.c_str());
    ++i;
    return v;
  }
  // Skips a balanced parenthesised group starting at '('.
  void skip_group() {
    // Must start on '('. It counts depth until the matching ')' is consumed, and reaching the end
    // first raises 907.
    int depth = 0;
    do {
      if (op("(")) ++depth;
      if (op(")")) --depth;
      if (end()) raise(907);
      ++i;
    } while (depth > 0);
  }
  // Source text from the start of token from up to the start of token to, so token to itself is
  // left out.
  std::string raw(size_t from, size_t to) const { return std::string(src.substr(t[from].begin, t[to].begin - t[from].begin)); }
};

// Reads one type and leaves the cursor past it, raising 902 on an unknown type word. For example,
// NUMBER(8,2) gives number, precision 8, scale 2, size 22.
coltype parse_type(cursor_t& c) {
  coltype ty;
  ty.prec = 0;
  ty.scale = 0;
  // Reads an optional "(n [CHAR|BYTE])". When it is absent, a required size raises 906 and an
  // optional one returns dflt.
  auto size_in_parens = [&](int dflt, bool required) -> int {
    if (!c.op("(")) {
      if (required) raise(906);
      return dflt;
    }
    c.next();
    int n = c.integer();
    if (c.accept("CHAR")) ty.char_semantics = true;
    else c.accept("BYTE");
    c.expect_op(")", 907);
    return n;
  };
  if (!c.cur().is(tok::ident)) raise(902);
  std::string w = c.cur().text;
  c.next();
  if (w == "VARCHAR2" || w == "VARCHAR") {
    ty.t = otype::varchar2;
    ty.size = size_in_parens(0, true);
    if (ty.size < 1 || ty.size > 4000) raise(910);
  } else if (w == "NVARCHAR2") {
    ty.t = otype::nvarchar2;
    ty.size = size_in_parens(0, true);
    if (ty.size < 1 || ty.size > 2000) raise(910);
  } else if (w == "CHAR" || w == "CHARACTER") {
    if (c.accept("VARYING")) {
      ty.t = otype::varchar2;
      ty.size = size_in_parens(0, true);
    } else {
      ty.t = otype::char_;
      ty.size = size_in_parens(1, false);
      if (ty.size < 1 || ty.size > 2000) raise(910);
    }
  } else if (w == "NCHAR") {
    ty.t = otype::nchar;
    ty.size = size_in_parens(1, false);
    if (ty.size < 1 || ty.size > 1000) raise(910);
  } else if (w == "NUMBER" || w == "NUMERIC" || w == "DECIMAL" || w == "DEC") {
    ty.t = otype::number;
    ty.size = 22;
    // Bare NUMBER keeps scale -127, while the other numeric names default to scale 0.
    ty.scale = w == "NUMBER" ? -127 : 0;
    if (c.op("(")) {
      c.next();
      if (c.op("*")) {
        c.next();
        ty.prec = 0;
        ty.scale = 0;
      } else {
        ty.prec = static_cast<int16_t>(c.integer());
        if (ty.prec < 1 || ty.prec > 38) raise(1727);
        ty.scale = 0;
      }
      // An optional signed scale follows the precision or '*'; NUMBER(*,2) keeps precision 0 and
      // scale 2.
      if (c.op(",")) {
        c.next();
        bool neg = c.op("-");
        if (neg || c.op("+")) c.next();
        int s = c.integer();
        ty.scale = static_cast<int16_t>(neg ? -s : s);
        if (ty.scale < -84 || ty.scale > 127) raise(1728);
      }
      c.expect_op(")", 907);
    }
  } else if (w == "INTEGER" || w == "INT" || w == "SMALLINT") {
    ty.t = otype::number;
    ty.size = 22;
    ty.prec = 0;
    ty.scale = 0;
  } else if (w == "FLOAT" || w == "REAL" || w == "DOUBLE") {
    ty.t = otype::float_;
    ty.size = 22;
    ty.scale = -127;
    // REAL defaults to 63 and FLOAT and DOUBLE PRECISION to 126; only FLOAT takes a precision in
    // parentheses, in the range 1..126.
    ty.prec = w == "REAL" ? 63 : 126;
    if (w == "DOUBLE") c.expect_word("PRECISION", 902);
    if (w == "FLOAT" && c.op("(")) {
      c.next();
      ty.prec = static_cast<int16_t>(c.integer());
      if (ty.prec < 1 || ty.prec > 126) raise(1724, "floating point precision is out of range (1 to 126)");
      c.expect_op(")", 907);
    }
  } else if (w == "BINARY_FLOAT") {
    ty.t = otype::binary_float;
    ty.size = 4;
  } else if (w == "BINARY_DOUBLE") {
    ty.t = otype::binary_double;
    ty.size = 8;
  } else if (w == "DATE") {
    ty.t = otype::date;
    ty.size = 7;
  } else if (w == "TIMESTAMP") {
    ty.t = otype::timestamp;
    ty.scale = 6;
    if (c.op("(")) {
      c.next();
      ty.scale = static_cast<int16_t>(c.integer());
      if (ty.scale < 0 || ty.scale > 9) raise(30088, "datetime/interval precision is out of range");
      c.expect_op(")", 907);
    }
    if (c.accept("WITH")) {
      if (c.accept("LOCAL")) ty.t = otype::timestamp_ltz;
      else ty.t = otype::timestamp_tz;
      c.expect_word("TIME", 905);
      c.expect_word("ZONE", 905);
    }
    // The time-zone form is checked after WITH is read, so TIMESTAMP WITH TIME ZONE gets 13 and
    // the other two forms get 11.
    ty.size = ty.t == otype::timestamp_tz ? 13 : 11;
  } else if (w == "INTERVAL") {
    if (c.accept("YEAR")) {
      ty.t = otype::interval_ym;
      ty.prec = 2;
      if (c.op("(")) {
        c.next();
        ty.prec = static_cast<int16_t>(c.integer());
        c.expect_op(")", 907);
      }
      c.expect_word("TO", 905);
      c.expect_word("MONTH", 905);
      ty.size = 5;
    } else if (c.accept("DAY")) {
      ty.t = otype::interval_ds;
      ty.prec = 2;
      ty.scale = 6;
      if (c.op("(")) {
        c.next();
        ty.prec = static_cast<int16_t>(c.integer());
        c.expect_op(")", 907);
      }
      c.expect_word("TO", 905);
      c.expect_word("SECOND", 905);
      if (c.op("(")) {
        c.next();
        ty.scale = static_cast<int16_t>(c.integer());
        c.expect_op(")", 907);
      }
      ty.size = 11;
    } else {
      raise(902);
    }
    // One range check covers both interval forms: leading precision and fractional seconds must
    // each be within 0..9.
    if (ty.prec < 0 || ty.prec > 9 || ty.scale < 0 || ty.scale > 9)
      raise(30088, "datetime/interval precision is out of range");
  } else if (w == "RAW") {
    ty.t = otype::raw;
    ty.size = size_in_parens(0, true);
    if (ty.size < 1 || ty.size > 2000) raise(910);
  } else if (w == "LONG") {
    ty.t = c.accept("RAW") ? otype::long_raw : otype::long_;
    ty.size = 0;
  } else if (w == "CLOB") {
    ty.t = otype::clob;
    ty.size = 4000;
  } else if (w == "NCLOB") {
    ty.t = otype::nclob;
    ty.size = 4000;
  } else if (w == "BLOB") {
    ty.t = otype::blob;
    ty.size = 4000;
  } else if (w == "BFILE") {
    ty.t = otype::bfile;
    ty.size = 530;
  } else if (w == "ROWID" || w == "UROWID") {
    ty.t = otype::rowid;
    ty.size = 10;
    if (c.op("(")) c.skip_group();
  } else {
    raise(902);
  }
  return ty;
}

// The parsed form of one constraint, inline or table-level, before add_constraint checks it and
// writes its catalog rows.
struct constraint {
  std::string name;  // empty: the system names it
  char type = 'C';   // P U R C (C with `not_null` for NOT NULL)
  bool not_null = false;
  std::vector<std::string> cols;
  std::string ref_table;
  std::vector<std::string> ref_cols;
  // Changed only by ON DELETE CASCADE or ON DELETE SET NULL in a references clause.
  std::string delete_rule = "NO ACTION";
  // Holds the condition text of a check, or the generated "col IS NOT NULL" for an inline NOT
  // NULL.
  std::string search;
};

// not_null is kept apart from def.type.nullable; create_table and ALTER TABLE ADD copy it into the
// type after parsing.
struct new_column {
  column_def def;
  bool not_null = false;
};

// Reads a parenthesised, comma-separated name list and returns it in order; each name goes through
// cursor_t::name.
std::vector<std::string> name_list(cursor_t& c) {
  std::vector<std::string> out;
  c.expect_op("(", 906);
  while (true) {
    out.push_back(c.name());
    if (c.op(",")) {
      c.next();
      continue;
    }
    c.expect_op(")", 907);
    return out;
  }
}

// ENABLE, USING INDEX (...), DEFERRABLE... after a constraint: accepted, not kept.
void skip_constraint_state(cursor_t& c) {
  // Consumes state clauses in any order and returns at the first token that is none of them.
  while (true) {
    if (c.accept("ENABLE") || c.accept("DISABLE") || c.accept("VALIDATE") || c.accept("NOVALIDATE") ||
        c.accept("RELY") || c.accept("NORELY") || c.accept("DEFERRABLE"))
      continue;
    if (c.word("NOT") && c.at(c.i + 1).word("DEFERRABLE")) {
      c.i += 2;
      continue;
    }
    if (c.accept("INITIALLY")) {
      c.next();
      continue;
    }
    if (c.accept("USING")) {
      c.expect_word("INDEX", 905);
      if (c.op("(")) c.skip_group();
      // Stops at the next constraint keyword, DEFAULT or a non-identifier, skipping storage
      // options of USING INDEX.
      while (c.cur().is(tok::ident) && !c.word("CONSTRAINT") && !c.word("ENABLE") && !c.word("DISABLE") &&
             !c.word("NOT") && !c.word("PRIMARY") && !c.word("UNIQUE") && !c.word("CHECK") &&
             !c.word("REFERENCES") && !c.word("DEFAULT")) {
        c.next();
        if (c.cur().is(tok::number) || (c.cur().is_name() && c.at(c.i - 1).word("TABLESPACE"))) c.next();
      }
      continue;
    }
    return;
  }
}

// Reads the referenced table, dropping any schema prefix, plus an optional column list and ON
// DELETE rule.
void references_clause(cursor_t& c, constraint& k) {
  c.expect_word("REFERENCES", 905);
  std::string n = c.name(903);
  if (c.op(".")) {
    c.next();
    n = c.name(903);
  }
  k.ref_table = n;
  if (c.op("(")) k.ref_cols = name_list(c);
  if (c.accept("ON")) {
    c.expect_word("DELETE", 905);
    if (c.accept("CASCADE")) {
      k.delete_rule = "CASCADE";
    } else {
      c.expect_word("SET", 905);
      c.expect_word("NULL", 905);
      k.delete_rule = "SET NULL";
    }
  }
}

std::string check_condition(cursor_t& c) {
  c.expect_op("(", 906);
  size_t from = c.i;
  // Backs onto the '(' so that skip_group consumes the whole group; raw(from, c.i - 1) then
  // returns the inside without either parenthesis.
  c.i = from - 1;
  c.skip_group();
  return c.raw(from, c.i - 1);
}

// One table constraint: [CONSTRAINT n] PRIMARY KEY (..) | UNIQUE (..) |
// FOREIGN KEY (..) REFERENCES .. | CHECK (..)
constraint table_constraint(cursor_t& c) {
  constraint k;
  // An omitted name stays empty, and add_constraint then generates one.
  if (c.accept("CONSTRAINT")) k.name = c.name();
  if (c.accept("PRIMARY")) {
    c.expect_word("KEY", 905);
    k.type = 'P';
    k.cols = name_list(c);
  } else if (c.accept("UNIQUE")) {
    k.type = 'U';
    k.cols = name_list(c);
  } else if (c.accept("FOREIGN")) {
    c.expect_word("KEY", 905);
    k.type = 'R';
    k.cols = name_list(c);
    references_clause(c, k);
  } else if (c.accept("CHECK")) {
    k.type = 'C';
    k.search = check_condition(c);
  } else {
    raise(902);
  }
  skip_constraint_state(c);
  return k;
}

// FOREIGN counts as a constraint start only when KEY follows it.
bool starts_constraint(const cursor_t& c) {
  return c.word("CONSTRAINT") || c.word("PRIMARY") || c.word("UNIQUE") || c.word("CHECK") ||
         (c.word("FOREIGN") && c.at(c.i + 1).word("KEY"));
}

// Column definition: name type [DEFAULT expr] [inline constraints].
new_column column_definition(session& s, cursor_t& c, std::vector<constraint>& cons) {
  new_column col;
  col.def.name = c.name();
  col.def.type = parse_type(c);
  c.accept("SORT");
  // Loops over DEFAULT clauses and inline constraints until ',' or ')' or the end.
  while (!c.end() && !c.op(",") && !c.op(")")) {
    if (c.accept("DEFAULT")) {
      // DATA_DEFAULT keeps the text as typed, up to the next clause,
      // blanks and line ends included.
      size_t from = c.i;
      int depth = 0;
      while (!c.end()) {
        if (depth == 0 && (c.op(",") || c.op(")"))) break;
        // Keywords end the default only after at least one token has been taken, so DEFAULT NULL
        // keeps NULL as its text.
        if (depth == 0 && c.i > from &&
            (c.word("CONSTRAINT") || c.word("NOT") || c.word("NULL") || c.word("PRIMARY") || c.word("UNIQUE") ||
             c.word("CHECK") || c.word("REFERENCES") || c.word("ENABLE") || c.word("DISABLE")))
          break;
        if (c.op("(")) ++depth;
        if (c.op(")")) --depth;
        c.next();
      }
      if (c.i == from) raise(936);
      col.def.default_text = c.raw(from, c.i);
      // Only the raising matters; the translation itself is discarded.
      translate_expression(s, col.def.default_text);  // refuses what could not be evaluated
      continue;
    }
    std::string cname;
    if (c.accept("CONSTRAINT")) cname = c.name();
    constraint k;
    k.name = cname;
    k.cols = {col.def.name};
    // Adds a NOT NULL check constraint and also marks the column not_null.
    if (c.word("NOT") && c.at(c.i + 1).word("NULL")) {
      c.i += 2;
      col.not_null = true;
      k.type = 'C';
      k.not_null = true;
      k.search = quote_ident(col.def.name) + " IS NOT NULL";
    } else if (c.accept("NULL")) {
      skip_constraint_state(c);
      continue;
    } else if (c.accept("PRIMARY")) {
      c.expect_word("KEY", 905);
      k.type = 'P';
    } else if (c.accept("UNIQUE")) {
      k.type = 'U';
    } else if (c.word("REFERENCES")) {
      // references_clause reads REFERENCES itself, which is why the word is only tested here.
      k.type = 'R';
      references_clause(c, k);
    } else if (c.accept("CHECK")) {
      k.type = 'C';
      k.search = check_condition(c);
      k.cols.clear();
      k.cols.push_back(col.def.name);
    } else {
      raise(907);
    }
    skip_constraint_state(c);
    cons.push_back(std::move(k));
  }
  return col;
}

// Tables and views share one namespace per owner; index names are checked separately by
// index_taken.
bool name_taken(session& s, std::string_view name) {
  stmt q(s, "SELECT 1 FROM ora_objects WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE IN ('TABLE', 'VIEW')");
  q.bind(1, s.user()).bind(2, name);
  return q.row();
}

bool index_taken(session& s, std::string_view name) {
  stmt q(s, "SELECT 1 FROM ora_objects WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'INDEX'");
  q.bind(1, s.user()).bind(2, name);
  return q.row();
}

// Constraint names must be unique across all of the owner's tables, not only within one table.
bool constraint_taken(session& s, std::string_view name) {
  stmt q(s, "SELECT 1 FROM ora_constraints WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2");
  q.bind(1, s.user()).bind(2, name);
  return q.row();
}

void add_object(session& s, int64_t id, std::string_view name, const char* type, bool temporary, bool generated) {
  // ?1 appears twice, so the object id also fills a fourth column of the row.
  stmt q(s, "INSERT INTO ora_objects VALUES (?1, ?2, ?3, ?1, ?4, 'VALID', ?5, ?6)");
  q.bind(1, id).bind(2, s.user()).bind(3, name).bind(4, type).bind(5, temporary ? "Y" : "N").bind(6, generated ? "Y" : "N");
  q.run();
}

// Builds the SQLite CREATE TABLE for the visible columns. Hidden columns such as SYS_NC00004$ get
// no storage, and columns that are not nullable get NOT NULL.
std::string storage_ddl(const table_def& t) {
  std::string ddl = "CREATE TABLE " + quote_ident(t.storage()) + " (";
  bool first = true;
  for (const column_def& c : t.cols) {
    if (c.hidden) continue;
    ddl += (first ? "" : ", ") + sql_ident(c.name) + " " + encode_decl(c.type) + (c.type.nullable ? "" : " NOT NULL");
    first = false;
  }
  return ddl + ")";
}

// Writes one ora_columns row. seq is the catalog order including hidden columns, while column_id
// is the visible position; hidden columns get a NULL COLUMN_ID.
void insert_column(session& s, const table_def& t, const column_def& c, int seq, int column_id) {
  stmt q(s,
         "INSERT INTO ora_columns(obj_id, owner, seq, hidden, decl, TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH,"
         " DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID, DEFAULT_LENGTH, DATA_DEFAULT, CHAR_LENGTH, CHAR_USED)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
  q.bind(1, t.id).bind(2, t.owner).bind(3, seq).bind(4, c.hidden ? 1 : 0).bind(5, encode_decl(c.type));
  q.bind(6, t.name).bind(7, c.name).bind(8, c.type.dict_type()).bind(9, c.type.dict_length());
  // A negative dictionary precision is stored as NULL.
  if (c.type.dict_precision() >= 0) q.bind(10, c.type.dict_precision());
  else q.null(10);
  // Scale is written when dict_scale is non-negative, or for a NUMBER whose scale was given, even
  // a negative one. NUMBER(5,-2) records its dict_scale, while plain NUMBER (scale -127) gets NULL
  // when dict_scale is negative.
  if (c.type.dict_scale() >= 0 || (c.type.t == otype::number && c.type.scale != -127)) q.bind(11, c.type.dict_scale());
  else q.null(11);
  q.bind(12, c.type.nullable ? "Y" : "N");
  if (c.hidden) q.null(13);
  else q.bind(13, column_id);
  // DEFAULT_LENGTH is the byte length of the default text as typed, blanks included.
  if (c.default_text.empty()) {
    q.null(14).null(15);
  } else {
    q.bind(14, static_cast<int64_t>(c.default_text.size())).bind(15, c.default_text);
  }
  q.bind(16, c.type.dict_char_length()).bind(17, c.type.dict_char_used());
  q.run();
}

struct index_item {
  std::string column;      // a plain column, or the hidden SYS_NCnnnnn$ column
  std::string expression;  // for function-based items
  bool desc = false;
};

// Records an index in the dictionary and, when it is unique over plain
// columns of a permanent table, enforces it with a SQLite index.
void create_index_rows(session& s, const table_def& t, const std::string& name, bool unique, bool generated,
                       const char* index_type, const std::vector<index_item>& items) {
  // The object id also names the SQLite index, so id 42 gives index "i42".
  int64_t id = s.next_counter("next_object");
  bool plain = true;
  // plain holds only when no item has an expression; DESC items carry an expression by now, so
  // they also make it false.
  for (const index_item& it : items) plain &= it.expression.empty();
  std::string sqlite_index;
  // Only unique indexes over plain columns of permanent tables get a real SQLite index; all other
  // indexes exist only as catalog rows.
  if (unique && plain && !t.temporary) {
    sqlite_index = "i" + std::to_string(id);
    std::string ddl = "CREATE UNIQUE INDEX " + quote_ident(sqlite_index) + " ON " + quote_ident(t.storage()) + " (";
    for (size_t k = 0; k < items.size(); ++k) ddl += (k ? ", " : "") + sql_ident(items[k].column);
    ddl += ")";
    // Existing duplicate rows make SQLite fail with a message containing UNIQUE, which is raised
    // as 1452; any other failure raises the SQLite error.
    if (sqlite3_exec(s.db(), ddl.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::string msg = sqlite3_errmsg(s.db());
      if (msg.find("UNIQUE") != std::string::npos) raise(1452, "cannot CREATE UNIQUE INDEX; duplicate keys found");
      s.raise_sqlite(0);
    }
  }
  add_object(s, id, name, "INDEX", t.temporary, generated);
  stmt q(s,
         "INSERT INTO ora_indexes(obj_id, table_id, owner, sqlite_index, INDEX_NAME, INDEX_TYPE, TABLE_OWNER,"
         " TABLE_NAME, TABLE_TYPE, UNIQUENESS, TABLESPACE_NAME, STATUS, \"GENERATED\", \"TEMPORARY\")"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?3, ?7, 'TABLE', ?8, ?9, 'VALID', ?10, ?11)");
  // sqlite_index is NULL when no SQLite index was built; rebuild_storage and the DROP paths look
  // for it to recreate or drop the real index.
  q.bind(1, id).bind(2, t.id).bind(3, t.owner).bind(4, sqlite_index.empty() ? nullptr : sqlite_index.c_str());
  q.bind(5, name).bind(6, index_type).bind(7, t.name).bind(8, unique ? "UNIQUE" : "NONUNIQUE");
  q.bind(9, t.temporary ? nullptr : "USERS").bind(10, generated ? "Y" : "N").bind(11, t.temporary ? "Y" : "N");
  q.run();
  for (size_t k = 0; k < items.size(); ++k) {
    const index_item& it = items[k];
    // Expression items and names that t.find does not resolve keep length 22 and char length 0;
    // plain columns take their column's data size.
    int length = 22, chars = 0;
    if (it.expression.empty()) {
      const column_def* c = t.find(it.column);
      if (c) {
        length = c->type.data_size();
        chars = c->type.dict_char_length();
      }
    }
    stmt ic(s,
            "INSERT INTO ora_ind_columns(index_id, table_id, owner, INDEX_NAME, TABLE_NAME, COLUMN_NAME,"
            " COLUMN_POSITION, COLUMN_LENGTH, CHAR_LENGTH, DESCEND) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    ic.bind(1, id).bind(2, t.id).bind(3, t.owner).bind(4, name).bind(5, t.name).bind(6, it.column);
    ic.bind(7, static_cast<int64_t>(k + 1)).bind(8, length).bind(9, chars).bind(10, it.desc ? "DESC" : "ASC");
    ic.run();
    // Expression items also get an ora_ind_expressions row at the same position as their column
    // row.
    if (!it.expression.empty()) {
      stmt ie(s,
              "INSERT INTO ora_ind_expressions(index_id, table_id, owner, INDEX_NAME, TABLE_NAME, COLUMN_EXPRESSION,"
              " COLUMN_POSITION) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
      ie.bind(1, id).bind(2, t.id).bind(3, t.owner).bind(4, name).bind(5, t.name).bind(6, it.expression);
      ie.bind(7, static_cast<int64_t>(k + 1));
      ie.run();
    }
  }
}

// The primary-key or unique constraint of `table` over exactly `cols`
// (all of them when cols is empty and a primary key exists).
std::string find_key(session& s, int64_t table_id, std::vector<std::string>& cols, bool primary_only) {
  // Scans the table's P and then U constraints in seq order. With cols empty, the first primary
  // key fills cols with its columns and is returned; otherwise the first key whose columns equal
  // cols in order is returned, so (A,B) does not match a key on (B,A). Returns "" when none
  // matches.
  stmt q(s,
         "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE FROM ora_constraints WHERE table_id = ?1 AND CONSTRAINT_TYPE IN "
         "('P', 'U') ORDER BY CONSTRAINT_TYPE, seq");
  q.bind(1, table_id);
  while (q.row()) {
    std::string name = q.text(0);
    // primary_only skips unique keys.
    if (primary_only && q.text(1) != "P") continue;
    stmt cc(s, "SELECT COLUMN_NAME FROM ora_cons_columns WHERE table_id = ?1 AND CONSTRAINT_NAME = ?2 ORDER BY POSITION");
    cc.bind(1, table_id).bind(2, name);
    std::vector<std::string> kc;
    while (cc.row()) kc.push_back(cc.text(0));
    // This test comes before the comparison, so an empty cols always takes the primary key's
    // column list.
    if (cols.empty() && q.text(1) == "P") {
      cols = kc;
      return name;
    }
    if (kc == cols) return name;
  }
  return "";
}

// Checks the constraint, then writes its ora_constraints row, its ora_cons_columns rows and, for P
// and U, a unique index with the same name. seq is read for this row and then advanced for the
// caller.
void add_constraint(session& s, table_def& t, constraint& k, bool iot, int64_t& seq) {
  bool generated = k.name.empty();
  // User-given names must not already be used by any of this owner's constraints, or 2264 is
  // raised.
  if (generated) k.name = s.sys_constraint_name();
  else if (constraint_taken(s, k.name)) raise(2264);
  // Every listed column must exist in t as given, including columns added earlier in the same
  // statement.
  for (const std::string& col : k.cols)
    if (!t.find(col)) raise_invalid_identifier(quote_ident(col));

  std::string r_constraint;
  // A table may have one primary key; a second one raises 2260.
  if (k.type == 'P') {
    stmt q(s, "SELECT 1 FROM ora_constraints WHERE table_id = ?1 AND CONSTRAINT_TYPE = 'P'");
    q.bind(1, t.id);
    if (q.row()) raise(2260);
  }
  if (k.type == 'P' || k.type == 'U') {
    // A copy is passed because find_key may fill an empty list; a key over the same ordered
    // columns as an existing P or U raises 2261.
    std::vector<std::string> cols = k.cols;
    if (!find_key(s, t.id, cols, false).empty()) raise(2261);
  }
  if (k.type == 'R') {
    // A reference to the table itself uses t as passed instead of loading it from the catalog.
    std::optional<table_def> rt = k.ref_table == t.name ? std::optional<table_def>(t) : s.load_table(k.ref_table);
    if (!rt || rt->kind != "TABLE") raise(942);
    // Without a referenced column list only the primary key qualifies, and find_key fills ref_cols
    // with its columns, so the count check below compares against those.
    bool primary_only = k.ref_cols.empty();
    r_constraint = find_key(s, rt->id, k.ref_cols, primary_only);
    if (r_constraint.empty()) raise(primary_only ? 2268 : 2270, primary_only ? "referenced table does not have a primary key" : ora_text(2270));
    if (k.ref_cols.size() != k.cols.size()) raise(2256, "number of referencing columns must match referenced columns");
  }

  // Only checks carry a search condition; the other kinds bind NULL through the const char*
  // overload.
  const char* search = k.type == 'C' ? k.search.c_str() : nullptr;
  stmt q(s,
         "INSERT INTO ora_constraints(table_id, seq, OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME,"
         " SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, DELETE_RULE, STATUS, \"DEFERRABLE\", \"DEFERRED\", VALIDATED,"
         " \"GENERATED\", INDEX_OWNER, INDEX_NAME) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'ENABLED',"
         " 'NOT DEFERRABLE', 'IMMEDIATE', 'VALIDATED', ?11, ?12, ?13)");
  q.bind(1, t.id).bind(2, seq++).bind(3, t.owner).bind(4, k.name).bind(5, std::string(1, k.type)).bind(6, t.name);
  q.bind(7, search);
  if (k.type == 'R') q.bind(8, t.owner).bind(9, r_constraint).bind(10, k.delete_rule);
  else q.null(8).null(9).null(10);
  q.bind(11, generated ? "GENERATED NAME" : "USER NAME");
  // P and U constraints name their backing index after themselves.
  if (k.type == 'P' || k.type == 'U') q.bind(12, t.owner).bind(13, k.name);
  else q.null(12).null(13);
  q.run();

  for (size_t p = 0; p < k.cols.size(); ++p) {
    stmt cc(s, "INSERT INTO ora_cons_columns VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    cc.bind(1, t.id).bind(2, t.owner).bind(3, k.name).bind(4, t.name).bind(5, k.cols[p]);
    // Check columns get a NULL position; key columns are numbered from 1 in list order.
    if (k.type == 'C') cc.null(6);
    else cc.bind(6, static_cast<int64_t>(p + 1));
    cc.run();
  }

  if (k.type == 'P' || k.type == 'U') {
    // The constraint's name must also be free as an index name, or 955 is raised.
    if (index_taken(s, k.name)) raise(955);
    std::vector<index_item> items;
    for (const std::string& col : k.cols) items.push_back({col, "", false});
    // An index-organized table's primary key index gets type "IOT - TOP".
    create_index_rows(s, t, k.name, true, generated, k.type == 'P' && iot ? "IOT - TOP" : "NORMAL", items);
  }
}

// Parses the whole statement, checks it, then writes ora_objects, ora_tables and ora_columns rows
// before creating storage and adding constraints, so add_constraint and find_key see the new
// table's catalog rows.
void create_table(session& s, cursor_t& c) {
  bool temporary = false;
  if (c.accept("GLOBAL")) {
    c.expect_word("TEMPORARY", 901);
    temporary = true;
  }
  c.expect_word("TABLE", 901);
  std::string name = c.name(903);
  if (c.op(".")) {
    // A schema prefix is allowed only when it names the session's own user.
    if (name != s.user()) raise(1031, "insufficient privileges");
    c.next();
    name = c.name(903);
  }
  // CREATE TABLE ... AS and ... OF raise 3001 before the column list.
  if (c.word("AS") || c.word("OF")) raise(3001);
  c.expect_op("(", 906);

  table_def t;
  t.owner = s.user();
  t.name = name;
  t.kind = "TABLE";
  t.temporary = temporary;
  std::vector<constraint> cons;
  // not_null runs parallel to t.cols by index and is applied after parsing.
  std::vector<bool> not_null;
  while (true) {
    if (starts_constraint(c)) {
      cons.push_back(table_constraint(c));
    } else {
      new_column col = column_definition(s, c, cons);
      // Two columns with the same name raise 957.
      for (const column_def& e : t.cols)
        if (e.name == col.def.name) raise(957);
      t.cols.push_back(col.def);
      not_null.push_back(col.not_null);
    }
    if (c.op(",")) {
      c.next();
      continue;
    }
    c.expect_op(")", 907);
    break;
  }
  // A list made only of table constraints, with no columns, raises 904.
  if (t.cols.empty()) raise(904, ": invalid identifier");
  if (t.cols.size() > 1000) raise(1792, "maximum number of columns in a table or view is 1000");

  bool iot = false, overflow = false;
  // Temporary tables default to SYS$TRANSACTION; ON COMMIT PRESERVE ROWS switches to SYS$SESSION,
  // and DELETE ROWS keeps the default.
  std::string duration = temporary ? "SYS$TRANSACTION" : "";
  // Reads the options after ')' to the end, skipping unknown words one token at a time and
  // parenthesised groups whole.
  while (!c.end()) {
    if (c.word("ON") && c.at(c.i + 1).word("COMMIT")) {
      c.i += 2;
      if (c.accept("PRESERVE")) duration = "SYS$SESSION";
      else c.expect_word("DELETE", 905);
      c.expect_word("ROWS", 905);
    } else if (c.accept("ORGANIZATION")) {
      if (c.accept("INDEX")) iot = true;
      else if (!c.accept("HEAP")) raise(3001);
    } else if (c.accept("OVERFLOW")) {
      overflow = true;
    } else if (c.word("AS")) {
      raise(3001);
    } else if (c.op("(")) {
      c.skip_group();
    } else if (c.op(";")) {
      raise(911);
    } else {
      c.next();  // TABLESPACE x, PCTFREE n, LOGGING, COMPRESS ... have no effect here
    }
  }
  if (iot && temporary) raise(3001);
  // The name is checked only after the full parse, so syntax errors are raised first.
  if (name_taken(s, name)) raise(955);

  int longs = 0;
  for (const column_def& col : t.cols) longs += col.type.is_long() ? 1 : 0;
  // More than one LONG or LONG RAW column raises 1754.
  if (longs > 1) raise(1754);
  // Key columns and NOT NULL columns refuse NULL, in the describe as well.
  for (size_t k = 0; k < t.cols.size(); ++k) {
    if (not_null[k]) t.cols[k].type.nullable = false;
  }
  bool has_pk = false;
  // Primary-key columns become not nullable too; cons holds both inline and table-level keys.
  for (const constraint& k : cons)
    if (k.type == 'P') {
      has_pk = true;
      for (const std::string& col : k.cols)
        for (column_def& cd : t.cols)
          if (cd.name == col) cd.type.nullable = false;
    }
  // An index-organized table without a primary key raises 25175.
  if (iot && !has_pk) raise(25175);

  t.id = s.next_counter("next_object");
  t.storage_ddl = storage_ddl(t);
  add_object(s, t.id, name, "TABLE", temporary, false);
  {
    stmt q(s,
           "INSERT INTO ora_tables(obj_id, owner, kind, storage_ddl, TABLE_NAME, TABLESPACE_NAME, STATUS, IOT_TYPE,"
           " \"TEMPORARY\", NESTED, DURATION, DROPPED) VALUES (?1, ?2, 'TABLE', ?3, ?4, ?5, 'VALID', ?6, ?7, 'NO', ?8, 'NO')");
    q.bind(1, t.id).bind(2, t.owner).bind(3, t.storage_ddl).bind(4, name);
    // TABLESPACE_NAME is NULL for temporary and index-organized tables, and IOT_TYPE is 'IOT' only
    // for the latter.
    q.bind(5, temporary || iot ? nullptr : "USERS").bind(6, iot ? "IOT" : nullptr).bind(7, temporary ? "Y" : "N");
    q.bind(8, duration.empty() ? nullptr : duration.c_str());
    q.run();
  }
  for (size_t k = 0; k < t.cols.size(); ++k)
    insert_column(s, t, t.cols[k], static_cast<int>(k + 1), static_cast<int>(k + 1));
  // Temporary tables get no storage here; create_index and TRUNCATE call ensure_temp_storage
  // before using one.
  if (!temporary) s.exec(t.storage_ddl.c_str());

  int64_t seq = 1;
  // seq starts at 1, and add_constraint advances it, so constraints are numbered in written order,
  // with each inline one at its column's place.
  for (constraint& k : cons) add_constraint(s, t, k, iot, seq);

  if (overflow) {
    // Raised after the table's rows are written; atomically's savepoint takes them back.
    if (!iot) raise(25186, "INCLUDING clause specified for index-organized table without OVERFLOW");
    int64_t oid = s.next_counter("next_object");
    // The overflow segment is named from the table id, for example SYS_IOT_OVER_57 for id 57, and
    // tied to its table by IOT_NAME.
    std::string oname = "SYS_IOT_OVER_" + std::to_string(t.id);
    add_object(s, oid, oname, "TABLE", false, true);
    stmt q(s,
           "INSERT INTO ora_tables(obj_id, owner, kind, TABLE_NAME, TABLESPACE_NAME, IOT_NAME, STATUS, IOT_TYPE,"
           " \"TEMPORARY\", NESTED, DROPPED) VALUES (?1, ?2, 'OVERFLOW', ?3, 'USERS', ?4, 'VALID', 'IOT_OVERFLOW', 'N',"
           " 'NO', 'NO')");
    q.bind(1, oid).bind(2, t.owner).bind(3, oname).bind(4, name);
    q.run();
  }
}

// Reads [schema.]name and loads the table. A schema other than the user, an unknown name or an
// overflow segment raises 942; views are returned, and callers check kind.
table_def existing_table(session& s, cursor_t& c) {
  std::string name = c.name(903);
  if (c.op(".")) {
    if (name != s.user()) raise(942);
    c.next();
    name = c.name(903);
  }
  std::optional<table_def> t = s.load_table(name);
  if (!t || t->kind == "OVERFLOW") raise(942);
  return *t;
}

// Reads each key item, checks it against the table, replaces expression and DESC items with hidden
// SYS_NCnnnnn$ columns, refuses a duplicate name or column list, then writes the hidden columns
// and the index rows.
void create_index(session& s, cursor_t& c, bool unique) {
  c.expect_word("INDEX", 901);
  std::string name = c.name();
  if (c.op(".")) {
    c.next();
    name = c.name();
  }
  c.expect_word("ON", 969);
  table_def t = existing_table(s, c);
  if (t.kind != "TABLE") raise(942);
  c.expect_op("(", 906);
  std::vector<index_item> items;
  // Hidden columns are numbered on from the current column count, so the first one on a 3-column
  // table is SYS_NC00004$.
  int hidden_seq = static_cast<int>(t.cols.size());
  std::vector<column_def> new_hidden;
  bool function_based = false;
  while (true) {
    // Each item is the token span up to the next ',' or ')' at depth 0.
    size_t from = c.i;
    int depth = 0;
    while (!c.end()) {
      if (depth == 0 && (c.op(",") || c.op(")"))) break;
      if (c.op("(")) ++depth;
      if (c.op(")")) --depth;
      c.next();
    }
    size_t to = c.i;
    if (to == from) raise(936);
    bool desc = false;
    // A trailing ASC or DESC is stripped only from spans of two or more tokens, so a lone column
    // named DESC stays a column.
    if (to - from >= 2 && (c.t[to - 1].word("DESC") || c.t[to - 1].word("ASC"))) {
      desc = c.t[to - 1].word("DESC");
      --to;
    }
    index_item it;
    it.desc = desc;
    // A span of one name token is a plain column, and the catalog's spelling of the name is
    // recorded.
    if (to - from == 1 && c.t[from].is_name()) {
      const column_def* cd = t.find(c.t[from].text);
      if (!cd) raise_invalid_identifier(quote_ident(c.t[from].text));
      it.column = cd->name;
    } else {
      // Check the expression against the table before recording it.
      std::string text(c.src.substr(c.t[from].begin, c.t[to - 1].end - c.t[from].begin));
      // The expression is translated and prepared against the table's storage but never run; a
      // prepare failure raises. ensure_temp_storage comes first so that a temporary table has
      // storage to prepare against.
      std::string sql = "SELECT " + translate_expression(s, text) + " FROM " + quote_ident(t.storage()) + " AS " +
                        sql_ident(t.name);
      s.ensure_temp_storage(t);
      sqlite3_stmt* probe = nullptr;
      if (sqlite3_prepare_v2(s.db(), sql.c_str(), -1, &probe, nullptr) != SQLITE_OK) s.raise_sqlite(0);
      sqlite3_finalize(probe);
      // The expression text is stored uppercased.
      it.expression = upper(text);
    }
    // DESC columns also become hidden columns, with the quoted column name as their expression; (a
    // DESC) on a 3-column table gives SYS_NC00004$.
    if (desc || !it.expression.empty()) {
      // Oracle keeps such keys in a hidden virtual column.
      function_based = true;
      if (it.expression.empty()) it.expression = quote_ident(it.column);
      char buf[32];
      std::snprintf(buf, sizeof buf, "SYS_NC%05d$", ++hidden_seq);
      column_def h;
      h.name = buf;
      h.type = expression_type();
      h.hidden = true;
      new_hidden.push_back(h);
      it.column = buf;
    }
    items.push_back(it);
    if (c.op(",")) {
      c.next();
      continue;
    }
    c.expect_op(")", 907);
    break;
  }
  // The remaining index options are skipped, so done() in plan_ddl finds the end.
  while (!c.end()) {
    if (c.op("(")) c.skip_group();
    else c.next();
  }
  if (index_taken(s, name)) raise(955);
  // The same column list indexed twice.
  {
    // For each existing index of the table, compares its column list with this one; plain items
    // compare by column name and expression items contribute an empty string. An equal list raises
    // 1408.
    stmt q(s, "SELECT INDEX_NAME FROM ora_indexes WHERE table_id = ?1");
    q.bind(1, t.id);
    while (q.row()) {
      stmt ic(s, "SELECT COLUMN_NAME FROM ora_ind_columns WHERE INDEX_NAME = ?1 AND table_id = ?2 ORDER BY COLUMN_POSITION");
      ic.bind(1, q.text(0)).bind(2, t.id);
      std::vector<std::string> have;
      while (ic.row()) have.push_back(ic.text(0));
      std::vector<std::string> want;
      for (const index_item& it : items) want.push_back(it.expression.empty() ? it.column : std::string());
      if (have == want) raise(1408);
    }
  }
  // Hidden columns take seq numbers after the existing columns; the column id 0 is not stored,
  // since insert_column writes NULL for hidden columns.
  for (size_t k = 0; k < new_hidden.size(); ++k)
    insert_column(s, t, new_hidden[k], static_cast<int>(t.cols.size() + k + 1), 0);
  // A unique index with any expression item gets catalog rows but no SQLite index, because
  // create_index_rows requires plain items.
  create_index_rows(s, t, name, unique, false, function_based ? "FUNCTION-BASED NORMAL" : "NORMAL", items);
}

// Creates the SQLite view first, then its catalog rows, then describes SELECT * on the view to
// write one ora_columns row per result column.
void create_view(session& s, cursor_t& c) {
  c.expect_word("VIEW", 901);
  std::string name = c.name();
  // A column alias list after the name raises 3001.
  if (c.op("(")) raise(3001);
  c.expect_word("AS", 905);
  size_t start = c.i;
  // translate_query reads the rest of the tokens from start; the cursor is not advanced, which is
  // why plan_ddl calls no done() after a view.
  std::string sql = translate_query(s, c.t, start, c.src);
  if (name_taken(s, name)) raise(955);
  int64_t id = s.next_counter("next_object");
  table_def t;
  t.id = id;
  t.owner = s.user();
  t.name = name;
  t.kind = "VIEW";
  s.exec(("CREATE VIEW " + quote_ident(t.storage()) + " AS " + sql).c_str());
  add_object(s, id, name, "VIEW", false, false);
  stmt q(s, "INSERT INTO ora_tables(obj_id, owner, kind, view_sql, TABLE_NAME, STATUS, \"TEMPORARY\", NESTED, DROPPED)"
            " VALUES (?1, ?2, 'VIEW', ?3, ?4, 'VALID', 'N', 'NO', 'NO')");
  q.bind(1, id).bind(2, t.owner).bind(3, sql).bind(4, name);
  q.run();
  // The view's columns, as its query describes them.
  std::unique_ptr<cursor> probe = s.prepare("SELECT * FROM " + quote_ident(name));
  int seq = 0;
  for (const column_desc& d : probe->columns()) {
    column_def cd;
    cd.name = d.name;
    cd.type = d.type;
    ++seq;
    insert_column(s, t, cd, seq, seq);
  }
}

// Removes the catalog rows of one object id from each listed table, then the ora_objects rows of
// the table's indexes, then its ora_indexes rows. The index objects must go first, because their
// subquery reads ora_indexes. Storage is left to the caller.
void delete_table_rows(session& s, int64_t id) {
  const char* kTables[] = {"ora_columns WHERE obj_id", "ora_constraints WHERE table_id", "ora_cons_columns WHERE table_id",
                           "ora_ind_columns WHERE table_id", "ora_ind_expressions WHERE table_id",
                           "ora_tables WHERE obj_id", "ora_objects WHERE obj_id"};
  for (const char* t : kTables) {
    stmt q(s, (std::string("DELETE FROM ") + t + " = ?1").c_str());
    q.bind(1, id);
    q.run();
  }
  stmt objs(s, "DELETE FROM ora_objects WHERE obj_id IN (SELECT obj_id FROM ora_indexes WHERE table_id = ?1)");
  objs.bind(1, id);
  objs.run();
  stmt idx(s, "DELETE FROM ora_indexes WHERE table_id = ?1");
  idx.bind(1, id);
  idx.run();
}

void drop_table(session& s, cursor_t& c) {
  table_def t = existing_table(s, c);
  if (t.kind != "TABLE") raise(942);
  bool cascade = false;
  if (c.accept("CASCADE")) {
    c.expect_word("CONSTRAINTS", 905);
    cascade = true;
  }
  c.accept("PURGE");
  // Foreign keys of other tables that point at this one.
  stmt q(s,
         "SELECT f.CONSTRAINT_NAME, f.table_id FROM ora_constraints f JOIN ora_constraints k ON"
         " f.R_CONSTRAINT_NAME = k.CONSTRAINT_NAME AND f.R_OWNER = k.OWNER WHERE f.CONSTRAINT_TYPE = 'R' AND"
         " k.table_id = ?1 AND f.table_id <> ?1");
  // Finds foreign keys on other tables that point at this table's keys; self-references are
  // excluded and go with the table's own rows.
  q.bind(1, t.id);
  std::vector<std::pair<std::string, int64_t>> refs;
  while (q.row()) refs.emplace_back(q.text(0), q.integer(1));
  // Such references raise 2449 unless CASCADE CONSTRAINTS was given, in which case only their
  // constraint rows are deleted.
  if (!refs.empty() && !cascade) raise(2449);
  for (const auto& r : refs) {
    stmt d1(s, "DELETE FROM ora_constraints WHERE CONSTRAINT_NAME = ?1 AND OWNER = ?2");
    d1.bind(1, r.first).bind(2, s.user());
    d1.run();
    stmt d2(s, "DELETE FROM ora_cons_columns WHERE CONSTRAINT_NAME = ?1 AND OWNER = ?2");
    d2.bind(1, r.first).bind(2, s.user());
    d2.run();
  }
  // An index-organised table's overflow segment goes with it.
  {
    // Overflow segments are found by IOT_NAME and owner, and their rows are removed with the
    // table's.
    stmt o(s, "SELECT obj_id FROM ora_tables WHERE kind = 'OVERFLOW' AND IOT_NAME = ?1 AND owner = ?2");
    o.bind(1, t.name).bind(2, t.owner);
    std::vector<int64_t> ids;
    while (o.row()) ids.push_back(o.integer(0));
    for (int64_t id : ids) delete_table_rows(s, id);
  }
  delete_table_rows(s, t.id);
  // IF EXISTS covers a temporary table whose storage was never created.
  if (t.temporary) s.exec(("DROP TABLE IF EXISTS temp." + quote_ident(t.storage())).c_str());
  else s.exec(("DROP TABLE IF EXISTS main." + quote_ident(t.storage())).c_str());
}

void drop_index(session& s, cursor_t& c) {
  std::string name = c.name();
  stmt q(s, "SELECT obj_id, sqlite_index FROM ora_indexes WHERE owner = ?1 AND INDEX_NAME = ?2");
  q.bind(1, s.user()).bind(2, name);
  // An unknown name raises 1418; reset releases the read before the deletes below.
  if (!q.row()) raise(1418);
  int64_t id = q.integer(0);
  std::string sqlite_index = q.text(1);
  q.reset();
  {
    stmt k(s, "SELECT 1 FROM ora_constraints WHERE OWNER = ?1 AND INDEX_NAME = ?2");
    k.bind(1, s.user()).bind(2, name);
    // An index that backs a constraint raises 2429 and must go through ALTER TABLE DROP.
    if (k.row()) raise(2429);
  }
  for (const char* sql : {"DELETE FROM ora_ind_columns WHERE index_id = ?1", "DELETE FROM ora_ind_expressions WHERE index_id = ?1",
                          "DELETE FROM ora_indexes WHERE obj_id = ?1", "DELETE FROM ora_objects WHERE obj_id = ?1"}) {
    stmt d(s, sql);
    d.bind(1, id);
    d.run();
  }
  // Only indexes recorded with a SQLite index have one to drop.
  if (!sqlite_index.empty()) s.exec(("DROP INDEX IF EXISTS " + quote_ident(sqlite_index)).c_str());
}

void drop_view(session& s, cursor_t& c) {
  std::string name = c.name();
  std::optional<table_def> t = s.load_table(name);
  // The name must load as a view, or 942 is raised.
  if (!t || t->kind != "VIEW") raise(942);
  delete_table_rows(s, t->id);
  s.exec(("DROP VIEW IF EXISTS " + quote_ident(t->storage())).c_str());
}

// Rebuilds a table's storage after its columns changed in the catalog
// (SQLite cannot change a column's declared type in place).
void rebuild_storage(session& s, const table_def& old_t) {
  // Reloads the table so the new column list drives the DDL; old_t gives the columns before the
  // change. Temporary tables stop once the catalog DDL is updated.
  table_def t = *s.load_table(old_t.name);
  std::string ddl = storage_ddl(t);
  stmt u(s, "UPDATE ora_tables SET storage_ddl = ?1 WHERE obj_id = ?2");
  u.bind(1, ddl).bind(2, t.id);
  u.run();
  if (t.temporary) return;
  // Old columns are copied; new ones take their defaults.
  std::string cols, values;
  for (const column_def& c : t.cols) {
    if (c.hidden) continue;
    bool existed = old_t.find(c.name) != nullptr;
    // New columns without a default are left out of the copy, so they start as NULL.
    if (!existed && c.default_text.empty()) continue;
    cols += (cols.empty() ? "" : ", ") + sql_ident(c.name);
    values += values.empty() ? "" : ", ";
    if (existed) {
      values += sql_ident(c.name);
    } else {
      // New columns with a default are filled by passing the translated default, the column's
      // declaration and its quoted owner.table.column name to ora_put.
      values += "ora_put(" + translate_expression(s, c.default_text) + ", " + sql_text(encode_decl(c.type)) + ", " +
                sql_text(quote_ident(t.owner) + "." + quote_ident(t.name) + "." + quote_ident(c.name)) + ")";
    }
  }
  std::string tmp = quote_ident(t.storage() + "_old");
  // Legacy renaming leaves views that name the table alone.
  s.exec("PRAGMA legacy_alter_table = ON");
  // The old storage is moved to a "<storage>_old" name, the new table is created under the
  // original name, the rows are copied across, and the old table is dropped.
  s.exec(("ALTER TABLE " + quote_ident(t.storage()) + " RENAME TO " + tmp).c_str());
  s.exec("PRAGMA legacy_alter_table = OFF");
  s.exec(ddl.c_str());
  s.exec(("INSERT INTO " + quote_ident(t.storage()) + " (" + cols + ") SELECT " + values + " FROM " + tmp).c_str());
  s.exec(("DROP TABLE " + tmp).c_str());
  // Unique indexes went with the old table.
  stmt q(s, "SELECT obj_id, sqlite_index FROM ora_indexes WHERE table_id = ?1 AND sqlite_index IS NOT NULL");
  // Recreates each recorded SQLite unique index, under its old name, from its ora_ind_columns list
  // in position order.
  q.bind(1, t.id);
  while (q.row()) {
    stmt ic(s, "SELECT COLUMN_NAME FROM ora_ind_columns WHERE index_id = ?1 ORDER BY COLUMN_POSITION");
    ic.bind(1, q.integer(0));
    std::string list;
    while (ic.row()) list += (list.empty() ? "" : ", ") + sql_ident(ic.text(0));
    s.exec(("CREATE UNIQUE INDEX " + quote_ident(q.text(1)) + " ON " + quote_ident(t.storage()) + " (" + list + ")").c_str());
  }
}

int64_t next_constraint_seq(session& s, int64_t table_id) {
  // One more than the table's highest constraint seq, or 1 when it has none.
  stmt q(s, "SELECT COALESCE(MAX(seq), 0) + 1 FROM ora_constraints WHERE table_id = ?1");
  q.bind(1, table_id);
  q.row();
  return q.integer(0);
}

// Handles ADD constraint, ADD column(s) and DROP PRIMARY KEY or DROP CONSTRAINT; any other action
// raises 3001.
void alter_table(session& s, cursor_t& c) {
  c.expect_word("TABLE", 940);
  table_def t = existing_table(s, c);
  if (t.kind != "TABLE") raise(942);
  if (c.accept("ADD")) {
    if (starts_constraint(c)) {
      constraint k = table_constraint(c);
      int64_t seq = next_constraint_seq(s, t.id);
      bool iot = false;
      {
        stmt i(s, "SELECT IOT_TYPE FROM ora_tables WHERE obj_id = ?1");
        i.bind(1, t.id);
        // The table counts as index-organized when its IOT_TYPE is "IOT", which decides the
        // backing index type.
        iot = i.row() && i.text(0) == "IOT";
      }
      if (k.type == 'P') {
        // Key columns become NOT NULL; rows holding NULL there refuse the key.
        for (const std::string& col : k.cols) {
          const column_def* cd = t.find(col);
          if (!cd) raise_invalid_identifier(quote_ident(col));
          // Permanent tables are scanned for NULLs in each key column; temporary tables skip the
          // scan.
          if (!t.temporary) {
            stmt n(s, ("SELECT 1 FROM " + quote_ident(t.storage()) + " WHERE " + sql_ident(col) + " IS NULL").c_str());
            if (n.row()) raise(1449, "column contains NULL values; cannot alter to NOT NULL");
          }
        }
        add_constraint(s, t, k, iot, seq);
        for (const std::string& col : k.cols) {
          const column_def* cd = t.find(col);
          coltype ty = cd->type;
          ty.nullable = false;
          // decl is updated along with NULLABLE, so the storage_ddl built by rebuild_storage gives
          // these columns NOT NULL.
          stmt u(s, "UPDATE ora_columns SET NULLABLE = 'N', decl = ?1 WHERE obj_id = ?2 AND COLUMN_NAME = ?3");
          u.bind(1, encode_decl(ty)).bind(2, t.id).bind(3, col);
          u.run();
        }
        // t is passed as the old table, so every column counts as existing and all rows are
        // copied.
        rebuild_storage(s, t);
      } else {
        add_constraint(s, t, k, iot, seq);
      }
      return;
    }
    // Accepts ADD col and ADD (col, col, ...); without a parenthesis only one column is read.
    bool paren = c.op("(");
    if (paren) c.next();
    std::vector<constraint> cons;
    // before keeps the old column list, so rebuild_storage can tell which columns are new.
    table_def before = t;
    while (true) {
      new_column col = column_definition(s, c, cons);
      if (t.find(col.def.name)) raise(1430, "column being added already exists in table");
      if (col.not_null) col.def.type.nullable = false;
      // A NOT NULL column without a default needs an empty permanent table; with a default,
      // rebuild_storage fills existing rows.
      if (!col.def.type.nullable && col.def.default_text.empty() && !t.temporary) {
        stmt n(s, ("SELECT 1 FROM " + quote_ident(t.storage()) + " LIMIT 1").c_str());
        bool rows = n.row();
        if (rows) raise(1758, "table must be empty to add mandatory (NOT NULL) column");
      }
      // The new column's id follows the visible columns, while its seq follows every ora_columns
      // row, hidden ones included.
      int visible = t.visible_count();
      int64_t seq;
      {
        stmt q(s, "SELECT COALESCE(MAX(seq), 0) + 1 FROM ora_columns WHERE obj_id = ?1");
        q.bind(1, t.id);
        q.row();
        seq = q.integer(0);
      }
      insert_column(s, t, col.def, static_cast<int>(seq), visible + 1);
      t.cols.push_back(col.def);
      if (!paren || !c.op(",")) break;
      c.next();
    }
    if (paren) c.expect_op(")", 907);
    // Storage is rebuilt once, after all columns are in the catalog.
    rebuild_storage(s, before);
    // Inline constraints are added after the rebuild, each with a fresh seq, and never as an
    // index-organized key.
    for (constraint& k : cons) {
      int64_t seq = next_constraint_seq(s, t.id);
      add_constraint(s, t, k, false, seq);
    }
    return;
  }
  if (c.accept("DROP")) {
    std::string cname;
    if (c.accept("PRIMARY")) {
      c.expect_word("KEY", 905);
      stmt q(s, "SELECT CONSTRAINT_NAME FROM ora_constraints WHERE table_id = ?1 AND CONSTRAINT_TYPE = 'P'");
      q.bind(1, t.id);
      if (!q.row()) raise(2441, "Cannot drop nonexistent primary key");
      cname = q.text(0);
      q.reset();
    } else {
      c.expect_word("CONSTRAINT", 905);
      cname = c.name();
      stmt q(s, "SELECT 1 FROM ora_constraints WHERE table_id = ?1 AND CONSTRAINT_NAME = ?2");
      q.bind(1, t.id).bind(2, cname);
      if (!q.row()) raise(2443);
    }
    {
      // Any constraint named by another constraint's R_CONSTRAINT_NAME under this owner raises
      // 2273 before anything is deleted.
      stmt refs(s, "SELECT 1 FROM ora_constraints WHERE R_CONSTRAINT_NAME = ?1 AND R_OWNER = ?2");
      refs.bind(1, cname).bind(2, s.user());
      if (refs.row()) raise(2273, "this unique/primary key is referenced by some foreign keys");
    }
    // A backing index with the constraint's name is removed first, together with its SQLite index
    // when it has one.
    stmt ix(s, "SELECT obj_id, sqlite_index FROM ora_indexes WHERE table_id = ?1 AND INDEX_NAME = ?2");
    ix.bind(1, t.id).bind(2, cname);
    if (ix.row()) {
      int64_t id = ix.integer(0);
      std::string si = ix.text(1);
      ix.reset();
      for (const char* sql : {"DELETE FROM ora_ind_columns WHERE index_id = ?1", "DELETE FROM ora_indexes WHERE obj_id = ?1",
                              "DELETE FROM ora_objects WHERE obj_id = ?1"}) {
        stmt d(s, sql);
        d.bind(1, id);
        d.run();
      }
      if (!si.empty()) s.exec(("DROP INDEX IF EXISTS " + quote_ident(si)).c_str());
    }
    // Then the constraint's own rows and its column rows go.
    for (const char* sql : {"DELETE FROM ora_constraints WHERE table_id = ?1 AND CONSTRAINT_NAME = ?2",
                            "DELETE FROM ora_cons_columns WHERE table_id = ?1 AND CONSTRAINT_NAME = ?2"}) {
      stmt d(s, sql);
      d.bind(1, t.id).bind(2, cname);
      d.run();
    }
    return;
  }
  raise(3001);
}

}  // namespace

// ALTER counts as DDL except ALTER SESSION.
bool is_ddl(const std::vector<token>& t) {
  const token& f = t.front();
  return f.word("CREATE") || f.word("DROP") || f.word("TRUNCATE") || f.word("COMMENT") ||
         (f.word("ALTER") && !t[1].word("SESSION"));
}

// Returns a closure that runs the statement later. Tokens and text are copied into shared pointers
// so the closure outlives the caller's vector and string, while the session is held by pointer and
// must outlive it. type is set to 0 only for TRUNCATE.
std::function<uint64_t()> plan_ddl(session& s, const std::vector<token>& t, std::string_view sql, uint16_t& type) {
  std::shared_ptr<std::vector<token>> tokens = std::make_shared<std::vector<token>>(t);
  std::shared_ptr<std::string> text = std::make_shared<std::string>(sql);
  session* sp = &s;
  const token& f = t.front();
  if (f.word("TRUNCATE")) type = 0;
  return [sp, tokens, text]() -> uint64_t {
    session& s = *sp;
    cursor_t c{*tokens, *text, 0};
    // Called after statements that stop before the end: a ';' raises 911, and leftover tokens
    // raise 907 when a ')' comes first and 922 otherwise.
    auto done = [&]() {
      if (c.op(";")) raise(911);
      if (!c.end()) raise(c.op(")") ? 907 : 922);
    };
    // Runs the whole statement under atomically, so a raise at any step discards its catalog rows
    // and storage.
    atomically(s, [&]() {
      // COMMENT is accepted with its remaining tokens unread, and nothing is written.
      if (c.accept("COMMENT")) {
        return;  // comments are not kept
      }
      if (c.accept("TRUNCATE")) {
        c.expect_word("TABLE", 3290);
        table_def td = existing_table(s, c);
        if (td.kind != "TABLE") raise(942);
        // A temporary table's storage is ensured before its rows are deleted.
        s.ensure_temp_storage(td);
        s.exec(("DELETE FROM " + quote_ident(td.storage())).c_str());
        while (!c.end()) c.next();
        return;
      }
      if (c.accept("CREATE")) {
        // CREATE OR REPLACE raises 3001.
        if (c.word("OR") && c.at(1 + c.i).word("REPLACE")) raise(3001);
        // create_table reads to the end itself, so no done() follows.
        if (c.word("GLOBAL") || c.word("TABLE")) {
          create_table(s, c);
          return;
        }
        if (c.accept("UNIQUE")) {
          create_index(s, c, true);
          done();
          return;
        }
        if (c.word("INDEX")) {
          create_index(s, c, false);
          done();
          return;
        }
        if (c.word("VIEW")) {
          create_view(s, c);
          return;
        }
        // Object kinds that are known but not handled raise 3001; any other word raises 901.
        raise(c.word("USER") || c.word("SEQUENCE") || c.word("SYNONYM") || c.word("PROCEDURE") ||
                      c.word("FUNCTION") || c.word("TRIGGER") || c.word("PACKAGE") || c.word("TYPE")
                  ? 3001
                  : 901);
      }
      if (c.accept("DROP")) {
        if (c.accept("TABLE")) {
          drop_table(s, c);
        } else if (c.accept("INDEX")) {
          drop_index(s, c);
        } else if (c.accept("VIEW")) {
          drop_view(s, c);
        } else {
          raise(950, "invalid DROP option");
        }
        done();
        return;
      }
      if (c.accept("ALTER")) {
        alter_table(s, c);
        done();
        return;
      }
      raise(900);
    });
    // DDL reports 0 from the closure.
    return 0;
  };
}

}  // namespace oraemu
