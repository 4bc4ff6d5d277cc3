// Catalog rows behind the dictionary views, and the SQLite storage that
// goes with them.
#include "oraemu/ddl.h"

namespace oraemu::ddl {

std::string sql_text(std::string_view v) {
  std::string out = "'";
  for (char ch : v) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}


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

bool constraint_taken(session& s, std::string_view name) {
  stmt q(s, "SELECT 1 FROM ora_constraints WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2");
  q.bind(1, s.user()).bind(2, name);
  return q.row();
}

void add_object(session& s, int64_t id, std::string_view name, const char* type, bool temporary, bool generated) {
  stmt q(s, "INSERT INTO ora_objects VALUES (?1, ?2, ?3, ?1, ?4, 'VALID', ?5, ?6)");
  q.bind(1, id).bind(2, s.user()).bind(3, name).bind(4, type).bind(5, temporary ? "Y" : "N").bind(6, generated ? "Y" : "N");
  q.run();
}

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

void insert_column(session& s, const table_def& t, const column_def& c, int seq, int column_id) {
  stmt q(s,
         "INSERT INTO ora_columns(obj_id, owner, seq, hidden, decl, TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH,"
         " DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID, DEFAULT_LENGTH, DATA_DEFAULT, CHAR_LENGTH, CHAR_USED)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
  q.bind(1, t.id).bind(2, t.owner).bind(3, seq).bind(4, c.hidden ? 1 : 0).bind(5, encode_decl(c.type));
  q.bind(6, t.name).bind(7, c.name).bind(8, c.type.dict_type()).bind(9, c.type.dict_length());
  if (c.type.dict_precision() >= 0) q.bind(10, c.type.dict_precision());
  else q.null(10);
  if (c.type.dict_scale() >= 0 || (c.type.t == otype::number && c.type.scale != -127)) q.bind(11, c.type.dict_scale());
  else q.null(11);
  q.bind(12, c.type.nullable ? "Y" : "N");
  if (c.hidden) q.null(13);
  else q.bind(13, column_id);
  if (c.default_text.empty()) {
    q.null(14).null(15);
  } else {
    q.bind(14, static_cast<int64_t>(c.default_text.size())).bind(15, c.default_text);
  }
  q.bind(16, c.type.dict_char_length()).bind(17, c.type.dict_char_used());
  q.run();
}


// Records an index in the dictionary and, when it is unique over plain
// columns of a permanent table, enforces it with a SQLite index.
void create_index_rows(session& s, const table_def& t, const std::string& name, bool unique, bool generated,
                       const char* index_type, const std::vector<index_item>& items) {
  int64_t id = s.next_counter("next_object");
  bool plain = true;
  for (const index_item& it : items) plain &= it.expression.empty();
  std::string sqlite_index;
  if (unique && plain && !t.temporary) {
    sqlite_index = "i" + std::to_string(id);
    std::string ddl = "CREATE UNIQUE INDEX " + quote_ident(sqlite_index) + " ON " + quote_ident(t.storage()) + " (";
    for (size_t k = 0; k < items.size(); ++k) ddl += (k ? ", " : "") + sql_ident(items[k].column);
    ddl += ")";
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
  q.bind(1, id).bind(2, t.id).bind(3, t.owner).bind(4, sqlite_index.empty() ? nullptr : sqlite_index.c_str());
  q.bind(5, name).bind(6, index_type).bind(7, t.name).bind(8, unique ? "UNIQUE" : "NONUNIQUE");
  q.bind(9, t.temporary ? nullptr : "USERS").bind(10, generated ? "Y" : "N").bind(11, t.temporary ? "Y" : "N");
  q.run();
  for (size_t k = 0; k < items.size(); ++k) {
    const index_item& it = items[k];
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
  stmt q(s,
         "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE FROM ora_constraints WHERE table_id = ?1 AND CONSTRAINT_TYPE IN "
         "('P', 'U') ORDER BY CONSTRAINT_TYPE, seq");
  q.bind(1, table_id);
  while (q.row()) {
    std::string name = q.text(0);
    if (primary_only && q.text(1) != "P") continue;
    stmt cc(s, "SELECT COLUMN_NAME FROM ora_cons_columns WHERE table_id = ?1 AND CONSTRAINT_NAME = ?2 ORDER BY POSITION");
    cc.bind(1, table_id).bind(2, name);
    std::vector<std::string> kc;
    while (cc.row()) kc.push_back(cc.text(0));
    if (cols.empty() && q.text(1) == "P") {
      cols = kc;
      return name;
    }
    if (kc == cols) return name;
  }
  return "";
}

void add_constraint(session& s, table_def& t, constraint& k, bool iot, int64_t& seq) {
  bool generated = k.name.empty();
  if (generated) k.name = s.sys_constraint_name();
  else if (constraint_taken(s, k.name)) raise(2264);
  for (const std::string& col : k.cols)
    if (!t.find(col)) raise_invalid_identifier(quote_ident(col));

  std::string r_constraint;
  if (k.type == 'P') {
    stmt q(s, "SELECT 1 FROM ora_constraints WHERE table_id = ?1 AND CONSTRAINT_TYPE = 'P'");
    q.bind(1, t.id);
    if (q.row()) raise(2260);
  }
  if (k.type == 'P' || k.type == 'U') {
    std::vector<std::string> cols = k.cols;
    if (!find_key(s, t.id, cols, false).empty()) raise(2261);
  }
  if (k.type == 'R') {
    std::optional<table_def> rt = k.ref_table == t.name ? std::optional<table_def>(t) : s.load_table(k.ref_table);
    if (!rt || rt->kind != "TABLE") raise(942);
    bool primary_only = k.ref_cols.empty();
    r_constraint = find_key(s, rt->id, k.ref_cols, primary_only);
    if (r_constraint.empty()) raise(primary_only ? 2268 : 2270, primary_only ? "referenced table does not have a primary key" : ora_text(2270));
    if (k.ref_cols.size() != k.cols.size()) raise(2256, "number of referencing columns must match referenced columns");
  }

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
  if (k.type == 'P' || k.type == 'U') q.bind(12, t.owner).bind(13, k.name);
  else q.null(12).null(13);
  q.run();

  for (size_t p = 0; p < k.cols.size(); ++p) {
    stmt cc(s, "INSERT INTO ora_cons_columns VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    cc.bind(1, t.id).bind(2, t.owner).bind(3, k.name).bind(4, t.name).bind(5, k.cols[p]);
    if (k.type == 'C') cc.null(6);
    else cc.bind(6, static_cast<int64_t>(p + 1));
    cc.run();
  }

  if (k.type == 'P' || k.type == 'U') {
    if (index_taken(s, k.name)) raise(955);
    std::vector<index_item> items;
    for (const std::string& col : k.cols) items.push_back({col, "", false});
    create_index_rows(s, t, k.name, true, generated, k.type == 'P' && iot ? "IOT - TOP" : "NORMAL", items);
  }
}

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


void rebuild_storage(session& s, const table_def& old_t) {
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
    if (!existed && c.default_text.empty()) continue;
    cols += (cols.empty() ? "" : ", ") + sql_ident(c.name);
    values += values.empty() ? "" : ", ";
    if (existed) {
      values += sql_ident(c.name);
    } else {
      values += "ora_put(" + translate_expression(s, c.default_text) + ", " + sql_text(encode_decl(c.type)) + ", " +
                sql_text(quote_ident(t.owner) + "." + quote_ident(t.name) + "." + quote_ident(c.name)) + ")";
    }
  }
  std::string tmp = quote_ident(t.storage() + "_old");
  // Legacy renaming leaves views that name the table alone.
  s.exec("PRAGMA legacy_alter_table = ON");
  s.exec(("ALTER TABLE " + quote_ident(t.storage()) + " RENAME TO " + tmp).c_str());
  s.exec("PRAGMA legacy_alter_table = OFF");
  s.exec(ddl.c_str());
  s.exec(("INSERT INTO " + quote_ident(t.storage()) + " (" + cols + ") SELECT " + values + " FROM " + tmp).c_str());
  s.exec(("DROP TABLE " + tmp).c_str());
  // Unique indexes went with the old table.
  stmt q(s, "SELECT obj_id, sqlite_index FROM ora_indexes WHERE table_id = ?1 AND sqlite_index IS NOT NULL");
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
  stmt q(s, "SELECT COALESCE(MAX(seq), 0) + 1 FROM ora_constraints WHERE table_id = ?1");
  q.bind(1, table_id);
  q.row();
  return q.integer(0);
}

}  // namespace oraemu::ddl
