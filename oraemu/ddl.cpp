// Oracle DDL: CREATE TABLE (with its column types, defaults and
// constraints), CREATE INDEX, CREATE VIEW, ALTER TABLE ADD / DROP, DROP,
// TRUNCATE. Each statement runs inside a savepoint, so a failure leaves
// neither catalog rows nor storage behind.
#include <algorithm>
#include <cstdio>

#include "oci/oci_api.h"
#include "oraemu/ddl.h"

namespace oraemu {

using namespace ddl;

namespace {

void create_table(session& s, cursor_t& c) {
  bool temporary = false;
  if (c.accept("GLOBAL")) {
    c.expect_word("TEMPORARY", 901);
    temporary = true;
  }
  c.expect_word("TABLE", 901);
  std::string name = c.name(903);
  if (c.op(".")) {
    if (name != s.user()) raise(1031, "insufficient privileges");
    c.next();
    name = c.name(903);
  }
  if (c.word("AS") || c.word("OF")) raise(3001);
  c.expect_op("(", 906);

  table_def t;
  t.owner = s.user();
  t.name = name;
  t.kind = "TABLE";
  t.temporary = temporary;
  std::vector<constraint> cons;
  std::vector<bool> not_null;
  while (true) {
    if (starts_constraint(c)) {
      cons.push_back(table_constraint(c));
    } else {
      new_column col = column_definition(s, c, cons);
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
  if (t.cols.empty()) raise(904, ": invalid identifier");
  if (t.cols.size() > 1000) raise(1792, "maximum number of columns in a table or view is 1000");

  bool iot = false, overflow = false;
  std::string duration = temporary ? "SYS$TRANSACTION" : "";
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
  if (name_taken(s, name)) raise(955);

  int longs = 0;
  for (const column_def& col : t.cols) longs += col.type.is_long() ? 1 : 0;
  if (longs > 1) raise(1754);
  // Key columns and NOT NULL columns refuse NULL, in the describe as well.
  for (size_t k = 0; k < t.cols.size(); ++k) {
    if (not_null[k]) t.cols[k].type.nullable = false;
  }
  bool has_pk = false;
  for (const constraint& k : cons)
    if (k.type == 'P') {
      has_pk = true;
      for (const std::string& col : k.cols)
        for (column_def& cd : t.cols)
          if (cd.name == col) cd.type.nullable = false;
    }
  if (iot && !has_pk) raise(25175);

  t.id = s.next_counter("next_object");
  t.storage_ddl = storage_ddl(t);
  add_object(s, t.id, name, "TABLE", temporary, false);
  {
    stmt q(s,
           "INSERT INTO ora_tables(obj_id, owner, kind, storage_ddl, TABLE_NAME, TABLESPACE_NAME, STATUS, IOT_TYPE,"
           " \"TEMPORARY\", NESTED, DURATION, DROPPED) VALUES (?1, ?2, 'TABLE', ?3, ?4, ?5, 'VALID', ?6, ?7, 'NO', ?8, 'NO')");
    q.bind(1, t.id).bind(2, t.owner).bind(3, t.storage_ddl).bind(4, name);
    q.bind(5, temporary || iot ? nullptr : "USERS").bind(6, iot ? "IOT" : nullptr).bind(7, temporary ? "Y" : "N");
    q.bind(8, duration.empty() ? nullptr : duration.c_str());
    q.run();
  }
  for (size_t k = 0; k < t.cols.size(); ++k)
    insert_column(s, t, t.cols[k], static_cast<int>(k + 1), static_cast<int>(k + 1));
  if (!temporary) s.exec(t.storage_ddl.c_str());

  int64_t seq = 1;
  for (constraint& k : cons) add_constraint(s, t, k, iot, seq);

  if (overflow) {
    if (!iot) raise(25186, "INCLUDING clause specified for index-organized table without OVERFLOW");
    int64_t oid = s.next_counter("next_object");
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
  int hidden_seq = static_cast<int>(t.cols.size());
  std::vector<column_def> new_hidden;
  bool function_based = false;
  while (true) {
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
    if (to - from >= 2 && (c.t[to - 1].word("DESC") || c.t[to - 1].word("ASC"))) {
      desc = c.t[to - 1].word("DESC");
      --to;
    }
    index_item it;
    it.desc = desc;
    if (to - from == 1 && c.t[from].is_name()) {
      const column_def* cd = t.find(c.t[from].text);
      if (!cd) raise_invalid_identifier(quote_ident(c.t[from].text));
      it.column = cd->name;
    } else {
      // Check the expression against the table before recording it.
      std::string text(c.src.substr(c.t[from].begin, c.t[to - 1].end - c.t[from].begin));
      std::string sql = "SELECT " + translate_expression(s, text) + " FROM " + quote_ident(t.storage()) + " AS " +
                        sql_ident(t.name);
      s.ensure_temp_storage(t);
      sqlite3_stmt* probe = nullptr;
      if (sqlite3_prepare_v2(s.db(), sql.c_str(), -1, &probe, nullptr) != SQLITE_OK) s.raise_sqlite(0);
      sqlite3_finalize(probe);
      it.expression = upper(text);
    }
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
  while (!c.end()) {
    if (c.op("(")) c.skip_group();
    else c.next();
  }
  if (index_taken(s, name)) raise(955);
  // The same column list indexed twice.
  {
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
  for (size_t k = 0; k < new_hidden.size(); ++k)
    insert_column(s, t, new_hidden[k], static_cast<int>(t.cols.size() + k + 1), 0);
  create_index_rows(s, t, name, unique, false, function_based ? "FUNCTION-BASED NORMAL" : "NORMAL", items);
}

void create_view(session& s, cursor_t& c) {
  c.expect_word("VIEW", 901);
  std::string name = c.name();
  if (c.op("(")) raise(3001);
  c.expect_word("AS", 905);
  size_t start = c.i;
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
  q.bind(1, t.id);
  std::vector<std::pair<std::string, int64_t>> refs;
  while (q.row()) refs.emplace_back(q.text(0), q.integer(1));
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
    stmt o(s, "SELECT obj_id FROM ora_tables WHERE kind = 'OVERFLOW' AND IOT_NAME = ?1 AND owner = ?2");
    o.bind(1, t.name).bind(2, t.owner);
    std::vector<int64_t> ids;
    while (o.row()) ids.push_back(o.integer(0));
    for (int64_t id : ids) delete_table_rows(s, id);
  }
  delete_table_rows(s, t.id);
  if (t.temporary) s.exec(("DROP TABLE IF EXISTS temp." + quote_ident(t.storage())).c_str());
  else s.exec(("DROP TABLE IF EXISTS main." + quote_ident(t.storage())).c_str());
}

void drop_index(session& s, cursor_t& c) {
  std::string name = c.name();
  stmt q(s, "SELECT obj_id, sqlite_index FROM ora_indexes WHERE owner = ?1 AND INDEX_NAME = ?2");
  q.bind(1, s.user()).bind(2, name);
  if (!q.row()) raise(1418);
  int64_t id = q.integer(0);
  std::string sqlite_index = q.text(1);
  q.reset();
  {
    stmt k(s, "SELECT 1 FROM ora_constraints WHERE OWNER = ?1 AND INDEX_NAME = ?2");
    k.bind(1, s.user()).bind(2, name);
    if (k.row()) raise(2429);
  }
  for (const char* sql : {"DELETE FROM ora_ind_columns WHERE index_id = ?1", "DELETE FROM ora_ind_expressions WHERE index_id = ?1",
                          "DELETE FROM ora_indexes WHERE obj_id = ?1", "DELETE FROM ora_objects WHERE obj_id = ?1"}) {
    stmt d(s, sql);
    d.bind(1, id);
    d.run();
  }
  if (!sqlite_index.empty()) s.exec(("DROP INDEX IF EXISTS " + quote_ident(sqlite_index)).c_str());
}

void drop_view(session& s, cursor_t& c) {
  std::string name = c.name();
  std::optional<table_def> t = s.load_table(name);
  if (!t || t->kind != "VIEW") raise(942);
  delete_table_rows(s, t->id);
  s.exec(("DROP VIEW IF EXISTS " + quote_ident(t->storage())).c_str());
}

// Rebuilds a table's storage after its columns changed in the catalog
// (SQLite cannot change a column's declared type in place).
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
        iot = i.row() && i.text(0) == "IOT";
      }
      if (k.type == 'P') {
        // Key columns become NOT NULL; rows holding NULL there refuse the key.
        for (const std::string& col : k.cols) {
          const column_def* cd = t.find(col);
          if (!cd) raise_invalid_identifier(quote_ident(col));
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
          stmt u(s, "UPDATE ora_columns SET NULLABLE = 'N', decl = ?1 WHERE obj_id = ?2 AND COLUMN_NAME = ?3");
          u.bind(1, encode_decl(ty)).bind(2, t.id).bind(3, col);
          u.run();
        }
        rebuild_storage(s, t);
      } else {
        add_constraint(s, t, k, iot, seq);
      }
      return;
    }
    bool paren = c.op("(");
    if (paren) c.next();
    std::vector<constraint> cons;
    table_def before = t;
    while (true) {
      new_column col = column_definition(s, c, cons);
      if (t.find(col.def.name)) raise(1430, "column being added already exists in table");
      if (col.not_null) col.def.type.nullable = false;
      if (!col.def.type.nullable && col.def.default_text.empty() && !t.temporary) {
        stmt n(s, ("SELECT 1 FROM " + quote_ident(t.storage()) + " LIMIT 1").c_str());
        bool rows = n.row();
        if (rows) raise(1758, "table must be empty to add mandatory (NOT NULL) column");
      }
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
    rebuild_storage(s, before);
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
      stmt refs(s, "SELECT 1 FROM ora_constraints WHERE R_CONSTRAINT_NAME = ?1 AND R_OWNER = ?2");
      refs.bind(1, cname).bind(2, s.user());
      if (refs.row()) raise(2273, "this unique/primary key is referenced by some foreign keys");
    }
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

bool is_ddl(const std::vector<token>& t) {
  const token& f = t.front();
  return f.word("CREATE") || f.word("DROP") || f.word("TRUNCATE") || f.word("COMMENT") ||
         (f.word("ALTER") && !t[1].word("SESSION"));
}

std::function<uint64_t()> plan_ddl(session& s, const std::vector<token>& t, std::string_view sql, uint16_t& type) {
  std::shared_ptr<std::vector<token>> tokens = std::make_shared<std::vector<token>>(t);
  std::shared_ptr<std::string> text = std::make_shared<std::string>(sql);
  session* sp = &s;
  const token& f = t.front();
  if (f.word("TRUNCATE")) type = 0;
  return [sp, tokens, text]() -> uint64_t {
    session& s = *sp;
    cursor_t c{*tokens, *text, 0};
    auto done = [&]() {
      if (c.op(";")) raise(911);
      if (!c.end()) raise(c.op(")") ? 907 : 922);
    };
    atomically(s, [&]() {
      if (c.accept("COMMENT")) {
        return;  // comments are not kept
      }
      if (c.accept("TRUNCATE")) {
        c.expect_word("TABLE", 3290);
        table_def td = existing_table(s, c);
        if (td.kind != "TABLE") raise(942);
        s.ensure_temp_storage(td);
        s.exec(("DELETE FROM " + quote_ident(td.storage())).c_str());
        while (!c.end()) c.next();
        return;
      }
      if (c.accept("CREATE")) {
        if (c.word("OR") && c.at(1 + c.i).word("REPLACE")) raise(3001);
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
    return 0;
  };
}

}  // namespace oraemu
