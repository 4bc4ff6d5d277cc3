// The SQL the stand-in takes: DDL and DML errors as Oracle words them,
// names and literals with quotes, defaults, views and ALTER TABLE.
#include <gtest/gtest.h>

#include <fstream>

#include "oraemu/tests/oci_harness.h"

namespace oraemu_test {
namespace {

class Sql : public ::testing::Test {
 protected:
  void SetUp() override {
    home.setup("ORCL", "scott", "tiger", R"(
CREATE TABLE base (id NUMBER CONSTRAINT pk_base PRIMARY KEY, name VARCHAR2(5) NOT NULL, code CHAR(2));
INSERT INTO base VALUES (1, 'one', 'a');
CREATE TABLE refs (id NUMBER, base_id NUMBER REFERENCES base);
)");
    ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS) << s.error_text();
  }
  service_home home;
  oci_session s;
};

TEST_F(Sql, StatementErrorsAsOracleWordsThem) {
  struct row {
    const char* sql;
    const char* text;
  };
  const row kRows[] = {
      {"CREATE TABLE base (a NUMBER)", "ORA-00955: name is already used by an existing object"},
      {"CREATE TABLE t (a VARCHAR2)", "ORA-00906: missing left parenthesis"},
      {"CREATE TABLE t (a VARCHAR2(5000))", "ORA-00910: specified length too long for its datatype"},
      {"CREATE TABLE t (a NUMBER(39))", "ORA-01727: numeric precision specifier is out of range (1 to 38)"},
      {"CREATE TABLE t (a LONG, b LONG RAW)", "ORA-01754: a table may contain only one column of type LONG"},
      {"CREATE TABLE t (a NUMBER, A NUMBER)", "ORA-00957: duplicate column name"},
      {"CREATE TABLE t (date DATE)", "ORA-00904: : invalid identifier"},
      {"CREATE TABLE t (a BOGUS)", "ORA-00902: invalid datatype"},
      {"CREATE TABLE t (a NUMBER PRIMARY KEY, b NUMBER PRIMARY KEY)", "ORA-02260: table can have only one primary key"},
      {"CREATE TABLE t (a NUMBER REFERENCES nope)", "ORA-00942: table or view does not exist"},
      {"CREATE TABLE t (a NUMBER REFERENCES base (name))",
       "ORA-02270: no matching unique or primary key for this column-list"},
      {"CREATE TABLE t (a NUMBER) ORGANIZATION INDEX", "ORA-25175: no PRIMARY KEY constraint found"},
      {"CREATE TABLE t AS SELECT * FROM base", "ORA-03001: unimplemented feature"},
      {"CREATE INDEX base_ix ON base (id)", "ORA-01408: such column list already indexed"},
      {"CREATE INDEX pk_base ON base (name)", "ORA-00955: name is already used by an existing object"},
      {"INSERT INTO base VALUES (2, 'sixsix', 'b')",
       "ORA-12899: value too large for column \"SCOTT\".\"BASE\".\"NAME\" (actual: 6, maximum: 5)"},
      {"INSERT INTO base (id) VALUES (2)", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"BASE\".\"NAME\")"},
      {"INSERT INTO base VALUES (1, 'uno', 'b')", "ORA-00001: unique constraint (SCOTT.PK_BASE) violated"},
      {"INSERT INTO base VALUES (2, 'two')", "ORA-00947: not enough values"},
      {"INSERT INTO base VALUES (2, 'two', 'b', 4)", "ORA-00913: too many values"},
      {"INSERT INTO base (nope) VALUES (2)", "ORA-00904: \"NOPE\": invalid identifier"},
      {"INSERT INTO nope VALUES (1)", "ORA-00942: table or view does not exist"},
      {"INSERT INTO user_tables (table_name) VALUES ('X')", "ORA-01031: insufficient privileges"},
      {"UPDATE base SET id = 'x'", "ORA-01722: invalid number"},
      {"DROP TABLE base", "ORA-02449: unique/primary keys in table referenced by foreign keys"},
      {"DROP TABLE nope", "ORA-00942: table or view does not exist"},
      {"DROP INDEX pk_base", "ORA-02429: cannot drop index used for enforcement of unique/primary key"},
      {"BEGIN NULL; END;", "ORA-03001: unimplemented feature"},
      {"SELECT ROWNUM FROM base", "ORA-03001: unimplemented feature"},
      {"SELECT id FROM base WHERE id = :1", "ORA-01008: not all variables bound"},
  };
  for (const row& r : kRows) {
    SCOPED_TRACE(r.sql);
    EXPECT_EQ(execute(s, r.sql), OCI_ERROR);
    EXPECT_EQ(s.error_text(), std::string(r.text) + "\n");
  }
  // None of the failed statements left anything behind.
  EXPECT_EQ(query(s, "SELECT COUNT(*) FROM user_tables"), (rows{{cell("2")}}));
  EXPECT_EQ(query(s, "SELECT id, name FROM base"), (rows{{cell("1"), cell("one")}}));
}

TEST_F(Sql, QuotesInNamesAndLiterals) {
  const char* kStatements[] = {
      "CREATE TABLE \"a\"\"b\" (\"c\"\"d\" VARCHAR2(10), \"x\" NUMBER, X NUMBER)",
      "INSERT INTO \"a\"\"b\" VALUES ('it''s', 1, 2)",
      "INSERT INTO \"a\"\"b\" VALUES (q'[it's]', 3, 4)",
  };
  for (const char* sql : kStatements) ASSERT_EQ(execute(s, sql), OCI_SUCCESS) << sql << ": " << s.error_text();
  EXPECT_EQ(query(s, "SELECT \"c\"\"d\", \"x\", x FROM \"a\"\"b\" ORDER BY \"x\""),
            (rows{{cell("it's"), cell("1"), cell("2")}, {cell("it's"), cell("3"), cell("4")}}));
  EXPECT_EQ(query(s, "SELECT COUNT(*) FROM \"a\"\"b\" WHERE \"c\"\"d\" = 'it''s'"), (rows{{cell("2")}}));
  EXPECT_EQ(query(s, "SELECT table_name FROM user_tables WHERE table_name LIKE 'a%'"), (rows{{cell("a\"b")}}));
  EXPECT_EQ(query(s, "SELECT column_name FROM user_tab_columns WHERE table_name = 'a\"b' ORDER BY column_id"),
            (rows{{cell("c\"d")}, {cell("x")}, {cell("X")}}));
}

TEST_F(Sql, DataChangesWithDefaultsAndConversions) {
  const char* kStatements[] = {
      "CREATE TABLE items (id NUMBER(5), label VARCHAR2(20) DEFAULT 'none', qty NUMBER(4) DEFAULT 0, "
      "at DATE DEFAULT TO_DATE('2001-02-03', 'YYYY-MM-DD'))",
      "INSERT INTO items (id) VALUES (1)",
      "INSERT INTO items SELECT id + 1, name, 7, DATE '2020-01-31' FROM base",
      "INSERT INTO items (id, qty) VALUES (3, '12')",
      "UPDATE items SET qty = qty + 1, label = UPPER(label) WHERE id >= 2",
      "DELETE FROM items WHERE id = 3",
  };
  for (const char* sql : kStatements) ASSERT_EQ(execute(s, sql), OCI_SUCCESS) << sql << ": " << s.error_text();
  EXPECT_EQ(query(s, "SELECT id, label, qty, TO_CHAR(at, 'YYYY-MM-DD') FROM items ORDER BY id"),
            (rows{{cell("1"), cell("none"), cell("0"), cell("2001-02-03")},
                  {cell("2"), cell("ONE"), cell("8"), cell("2020-01-31")}}));
  stmt_handle st(s);
  st.prepare("UPDATE items SET qty = 5");
  ASSERT_EQ(oci().StmtExecute(s.svc, st.h, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  ub4 changed = 0;
  oci().AttrGet(st.h, OCI_HTYPE_STMT, &changed, nullptr, OCI_ATTR_ROW_COUNT, s.err);
  EXPECT_EQ(changed, 2u);
  ub2 type = 0;
  oci().AttrGet(st.h, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, s.err);
  EXPECT_EQ(type, OCI_STMT_UPDATE);
}

TEST_F(Sql, AlterTableAndViews) {
  const char* kStatements[] = {
      "CREATE TABLE later (a NUMBER, b VARCHAR2(3))",
      "INSERT INTO later VALUES (1, 'x')",
      "ALTER TABLE later ADD (c NUMBER DEFAULT 42 NOT NULL, d DATE)",
      "ALTER TABLE later ADD CONSTRAINT pk_later PRIMARY KEY (a)",
      "ALTER TABLE later ADD CONSTRAINT uq_later UNIQUE (b)",
      "CREATE VIEW later_v AS SELECT a, c * 2 doubled FROM later",
  };
  for (const char* sql : kStatements) ASSERT_EQ(execute(s, sql), OCI_SUCCESS) << sql << ": " << s.error_text();
  EXPECT_EQ(query(s, "SELECT * FROM later"), (rows{{cell("1"), cell("x"), cell("42"), cell()}}));
  EXPECT_EQ(query(s, "SELECT a, doubled FROM later_v"), (rows{{cell("1"), cell("84")}}));
  EXPECT_EQ(query(s, "SELECT nullable FROM user_tab_columns WHERE table_name = 'LATER' ORDER BY column_id"),
            (rows{{cell("N")}, {cell("Y")}, {cell("N")}, {cell("Y")}}));
  EXPECT_EQ(query(s, "SELECT COUNT(*) FROM user_tables WHERE table_name = 'LATER_V'"), (rows{{cell("0")}}));
  EXPECT_EQ(execute(s, "INSERT INTO later (a, b) VALUES (1, 'y')"), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 1);
  ASSERT_EQ(execute(s, "ALTER TABLE later DROP CONSTRAINT uq_later"), OCI_SUCCESS) << s.error_text();
  ASSERT_EQ(execute(s, "INSERT INTO later (a, b) VALUES (2, 'x')"), OCI_SUCCESS) << s.error_text();
  ASSERT_EQ(execute(s, "TRUNCATE TABLE later"), OCI_SUCCESS) << s.error_text();
  EXPECT_EQ(query(s, "SELECT COUNT(*) FROM later"), (rows{{cell("0")}}));
  ASSERT_EQ(execute(s, "DROP TABLE refs"), OCI_SUCCESS) << s.error_text();
  ASSERT_EQ(execute(s, "DROP TABLE base"), OCI_SUCCESS) << s.error_text();
  EXPECT_EQ(query(s, "SELECT COUNT(*) FROM user_constraints WHERE table_name IN ('BASE', 'REFS')"), (rows{{cell("0")}}));
}

// INSERT ... SELECT reading the table it fills sees the rows as they were
// when the statement began, directly or through a view, and ends.
TEST_F(Sql, InsertSelectReadsTheTableAsItWasBefore) {
  ASSERT_EQ(execute(s, "CREATE VIEW base_names AS SELECT id, name, code FROM base"), OCI_SUCCESS)
      << s.error_text();
  const char* const doubling[] = {
      "INSERT INTO base SELECT id + 10, name, code FROM base",
      "INSERT INTO base (id, name) SELECT id + 100, name FROM base_names",
  };
  for (const char* sql : doubling) {
    SCOPED_TRACE(sql);
    ASSERT_EQ(execute(s, sql), OCI_SUCCESS) << s.error_text();
  }
  EXPECT_EQ(query(s, "SELECT id FROM base ORDER BY id"),
            (rows{{cell("1")}, {cell("11")}, {cell("101")}, {cell("111")}}));
}

TEST_F(Sql, QueriesJoinsAndSetOperations) {
  ASSERT_EQ(execute(s, "INSERT INTO base VALUES (2, 'two', NULL)"), OCI_SUCCESS);
  ASSERT_EQ(execute(s, "INSERT INTO refs VALUES (10, 1)"), OCI_SUCCESS);
  struct row {
    const char* sql;
    rows want;
  };
  const row kRows[] = {
      {"SELECT b.name, r.id FROM base b JOIN refs r ON r.base_id = b.id", {{cell("one"), cell("10")}}},
      {"SELECT b.name, r.id FROM base b, refs r WHERE r.base_id(+) = b.id ORDER BY 1", {}},
      {"SELECT name FROM base WHERE code IS NULL UNION SELECT 'x' FROM dual", {{cell("two")}, {cell("x")}}},
      {"SELECT id FROM base MINUS SELECT base_id FROM refs", {{cell("2")}}},
      {"SELECT NVL(code, '-'), DECODE(id, 1, 'first', 'other') FROM base ORDER BY id",
       {{cell("a "), cell("first")}, {cell("-"), cell("other")}}},
      {"SELECT COUNT(*), MAX(id) FROM base WHERE name LIKE 'T%'", {{cell("0"), cell()}}},
      {"WITH w AS (SELECT id FROM base) SELECT SUM(id) total FROM w", {{cell("3")}}},
      {"SELECT id FROM base ORDER BY id DESC FETCH FIRST 1 ROWS ONLY", {{cell("2")}}},
      {"SELECT RAWTOHEX(UTL_RAW.CAST_TO_RAW(name)) FROM base WHERE id = 1", {{cell("6F6E65")}}},
      {"SELECT SUBSTR(name, 0, 2), SUBSTR(name, -2), SUBSTR(name, 2, 0) FROM base WHERE id = 1",
       {{cell("on"), cell("ne"), cell()}}},
  };
  for (const row& r : kRows) {
    SCOPED_TRACE(r.sql);
    if (r.want.empty()) {
      EXPECT_EQ(execute(s, r.sql, 0), OCI_ERROR);
      EXPECT_EQ(s.error_code(), 3001);
      continue;
    }
    EXPECT_EQ(query(s, r.sql), r.want);
  }
}

TEST(Tool, ScriptsRunWholeOrNotAtAll) {
  service_home home;
  ASSERT_EQ(home.tool({"create-service", "S"}), 0);
  ASSERT_EQ(home.tool({"add-user", "S", "u", "p"}), 0);
  std::string err;
  EXPECT_NE(home.tool({"create-service", "s"}, nullptr, &err), 0);  // names compare without case
  EXPECT_NE(err.find("already exists"), std::string::npos) << err;

  std::string file = home.path() + "/bad.sql";
  std::ofstream(file) << "SET ECHO ON\nCREATE TABLE a (x NUMBER);\nPROMPT making b\n-- comment; not a statement\n"
                         "INSERT INTO a VALUES (1)\n/\nINSERT INTO nope\n  VALUES (2);\n";
  EXPECT_EQ(home.tool({"run", "S", "u", file}, nullptr, &err), 1);
  EXPECT_NE(err.find("bad.sql:7: ORA-00942: table or view does not exist"), std::string::npos) << err;
  std::string out;
  EXPECT_EQ(home.tool({"query", "S", "u", "SELECT COUNT(*) FROM user_tables"}, &out), 0);
  EXPECT_EQ(out, "COUNT(*)\n0\n");

  std::ofstream(file) << "CREATE TABLE a (x NUMBER);\nINSERT INTO a VALUES (1)\n/\nCOMMIT;\n";
  EXPECT_EQ(home.tool({"setup", "S", "u", "p", file}, nullptr, &err), 0) << err;
  EXPECT_EQ(home.tool({"query", "S", "u", "SELECT x FROM a"}, &out), 0);
  EXPECT_EQ(out, "X\n1\n");
  EXPECT_NE(home.tool({"lock-user", "S", "ghost"}, nullptr, &err), 0);
  EXPECT_NE(err.find("ORA-01918"), std::string::npos) << err;
}

TEST(Tool, HelpTellsHowToMakeAService) {
  service_home home;
  std::string out;
  ASSERT_EQ(home.tool({"--help"}, &out), 0);
  for (const char* must : {"oraemu setup ORCL scott tiger schema.sql", "ORAEMU_HOME", "ORAEMU_STATS", "ORAEMU_FAIL",
                           "ORAEMU_LATENCY_US", "ORAEMU_STRICT", "SQL taken", "SQL refused"})
    EXPECT_NE(out.find(must), std::string::npos) << must;
}

}  // namespace
}  // namespace oraemu_test
