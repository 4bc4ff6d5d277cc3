// The table reader against the stand-in: defaults, primary key and index
// rules, foreign keys, the cursor bounded by the row count, dictionary
// result sets, and what one table costs in round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ora/query_results.h"
#include "ora/table_reader.h"
#include "ora/tests/test_support.h"

namespace {

using ora_test::read_rows;
using rows_t = std::vector<std::vector<std::string>>;

const char kBanner19[] = "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production";
const char kBanner7[] = "Oracle7 Server Release 7.3.4.0.0 - Production";

std::string internal_error(const char* source, int line) {
  return "Internal error: \ncode=" + tk_mail_assertion::location_code(source, line);
}

class ora_table_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_home = new service_home;
    s_home->setup("ORCL", "scott", "tiger", R"sql(
CREATE TABLE DEFS (
  N NUMBER(5) DEFAULT 0,
  S VARCHAR2(10) DEFAULT 'it''s',
  U VARCHAR2(30) DEFAULT USER,
  D DATE DEFAULT SYSDATE,
  D2 DATE DEFAULT '01-JAN-2000',
  Q VARCHAR2(10) DEFAULT 'x' NOT NULL,
  QN NUMBER(6,2) DEFAULT '1.5' ,
  E VARCHAR2(5) DEFAULT '',
  M NUMBER DEFAULT -2.5
,
  NODEF VARCHAR2(5)
);

CREATE TABLE PARENT (
  ID NUMBER(10) CONSTRAINT PARENT_PK PRIMARY KEY,
  CODE VARCHAR2(10) UNIQUE,
  NAME VARCHAR2(30),
  A NUMBER
);
CREATE INDEX PARENT_NAME_IX ON PARENT (NAME, A);
CREATE INDEX PARENT_EXPR_IX ON PARENT (UPPER(NAME));
CREATE TABLE P2 (ID NUMBER(10), NAME VARCHAR2(10));
CREATE UNIQUE INDEX P2_ID_UQ ON P2 (ID);
ALTER TABLE P2 ADD CONSTRAINT P2_PK PRIMARY KEY (ID);

CREATE TABLE ORDERS (O1 NUMBER(5), O2 NUMBER(5), CONSTRAINT ORDERS_PK PRIMARY KEY (O1, O2));
CREATE TABLE LINES (L NUMBER, R1 NUMBER(5), R2 NUMBER(5),
  CONSTRAINT LINES_FK FOREIGN KEY (R1, R2) REFERENCES ORDERS ON DELETE CASCADE);
CREATE TABLE NOTES (N NUMBER, X2 NUMBER(5), X1 NUMBER(5),
  CONSTRAINT NOTES_FK FOREIGN KEY (X1, X2) REFERENCES ORDERS (O1, O2));
CREATE TABLE LONELY (K NUMBER CONSTRAINT LONELY_PK PRIMARY KEY);

CREATE TABLE EMPTY_T (A NUMBER, B VARCHAR2(3));
CREATE TABLE THREE (A NUMBER(5));
INSERT INTO THREE VALUES (1);
INSERT INTO THREE VALUES (2);
INSERT INTO THREE VALUES (3);
CREATE TABLE DIGITS (N NUMBER(1));
INSERT INTO DIGITS VALUES (0); INSERT INTO DIGITS VALUES (1); INSERT INTO DIGITS VALUES (2);
INSERT INTO DIGITS VALUES (3); INSERT INTO DIGITS VALUES (4); INSERT INTO DIGITS VALUES (5);
INSERT INTO DIGITS VALUES (6); INSERT INTO DIGITS VALUES (7); INSERT INTO DIGITS VALUES (8);
INSERT INTO DIGITS VALUES (9);
CREATE TABLE BIG (N NUMBER(5), S VARCHAR2(10));
INSERT INTO BIG SELECT a.N * 100 + b.N * 10 + c.N, 'row' FROM DIGITS a, DIGITS b, DIGITS c;
)sql");
  }
  static void TearDownTestSuite() {
    delete s_home;
    s_home = nullptr;
  }

  std::unique_ptr<ora_database> logon(const char* banner = kBanner19) {
    s_home->checked_tool({"set-banner", "ORCL", banner});
    return m_engine.open_db("ORCL", "scott", "tiger");
  }

  static service_home* s_home;
  ora_engine m_engine;
};

service_home* ora_table_test::s_home = nullptr;

TEST_F(ora_table_test, dictionary_defaults_become_typed_default_values) {
  const struct {
    const char* column;
    uint16_t vt;  // 0: no default
    const char* text;
  } cases[] = {
      {"N", 3, "0"},                         // NUMBER(5): a 4-byte integer
      {"S", 8, "it's"},                      // quotes dropped, '' read as '
      {"U", 0, ""},                          // unquoted text: an expression
      {"D", 0, ""},                          // dates never get a default
      {"D2", 0, ""},
      {"Q", 0, ""},                          // 'x' followed by a space is not unquoted
      {"QN", 0, ""},                         // ... nor read as a number
      {"E", 8, ""},                          // '' is the empty text
      {"M", 5, "-2.500000000000000e+000"},  // a line end after the number is fine
      {"NODEF", 0, ""},
  };
  auto db = logon();
  auto t = db->get_table("DEFS", ora_table::open_with_keys);
  ASSERT_EQ(t->schema().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].column);
    const t_ftd& f = t->schema()[i];
    EXPECT_EQ(f.name, cases[i].column);
    EXPECT_EQ(f.default_value.vt(), cases[i].vt);
    EXPECT_EQ(f.default_value.to_string(), cases[i].text);
  }
}

TEST_F(ora_table_test, get_def_value_reads_the_dictionary_text_by_column_kind) {
  const struct {
    uint16_t vartype;
    const char* text;
    uint16_t vt;
    const char* value;
  } cases[] = {
      {8, "'a''''b'", 8, "a''b"},
      {8, "'", 0, ""},         // a lone quote is no quoted text
      {14, "'12.50'", 14, "12.5"},
      {3, "42", 3, "42"},
      {11, "'true'", 11, "1"},
      {7, "'2024-01-31'", 0, ""},
      {2, "'x'", 2, "0"},      // atoi rules: no digits give 0
      {9, "'x'", 0, ""},       // a kind from_string refuses: dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ole_variant v = ora_table::get_def_value(c.vartype, c.text);
    EXPECT_EQ(v.vt(), c.vt);
    EXPECT_EQ(v.to_string(), c.value);
  }
}

struct index_row {
  std::string name;
  bool unique;
  bool primary;
  std::vector<std::string> fields;
  bool operator==(const index_row&) const = default;
};

std::vector<index_row> index_rows(const udb_table& t) {
  std::vector<index_row> rows;
  for (const udb_index& i : t.indexes()) {
    // System names carry a serial number; only their form matters here.
    std::string name = i.name.rfind("SYS_C", 0) == 0 ? "SYS_C*" : i.name;
    rows.push_back({name, i.unique, i.primary, i.field_names});
  }
  return rows;
}

TEST_F(ora_table_test, primary_key_and_indexes_follow_the_server_version) {
  const std::vector<index_row> common = {
      // The key and its index share a name: one entry, the primary key.
      {"PARENT_PK", true, true, {"ID"}},
      // Columns in key order; the expression index is skipped.
      {"PARENT_NAME_IX", false, false, {"NAME", "A"}},
  };
  for (const char* banner : {kBanner19, kBanner7}) {
    SCOPED_TRACE(banner);
    auto db = logon(banner);
    auto t = db->get_table("PARENT", ora_table::open_with_keys);
    std::vector<index_row> expected = common;
    // Before Oracle 8 the system-named index of the UNIQUE constraint is
    // read like any other.
    if (banner == kBanner7) expected.push_back({"SYS_C*", true, false, {"CODE"}});
    EXPECT_EQ(index_rows(*t), expected);

    // A unique index over the key's column under another name is an index
    // of its own.
    auto p2 = db->get_table("P2", ora_table::open_with_keys);
    EXPECT_EQ(index_rows(*p2), (std::vector<index_row>{{"P2_PK", true, true, {"ID"}},
                                                       {"P2_ID_UQ", true, false, {"ID"}}}));
  }
}

TEST_F(ora_table_test, foreign_keys_pointing_at_a_table_are_collected_once) {
  auto db = logon();
  // Opened without keys, nothing of them is read.
  auto plain = db->get_table("ORDERS", ora_table::open_without_keys);
  EXPECT_TRUE(plain->indexes().empty());
  EXPECT_TRUE(db->relationships().empty());

  for (int pass = 0; pass < 2; ++pass) {
    auto t = db->get_table("ORDERS", ora_table::open_with_keys);
    ASSERT_EQ(db->relationships().size(), 2u);
  }
  std::vector<udb_relationship> fks(db->relationships().begin(), db->relationships().end());
  std::sort(fks.begin(), fks.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  const std::vector<std::string> key = {"O1", "O2"};

  EXPECT_EQ(fks[0].name, "LINES_FK");
  EXPECT_EQ(fks[0].referenced_key_name, "ORDERS_PK");
  EXPECT_EQ(fks[0].foreign_table, "LINES");
  EXPECT_EQ(fks[0].primary_table, "ORDERS");
  EXPECT_EQ(fks[0].delete_rule, "ON DELETE CASCADE");
  EXPECT_EQ(fks[0].primary_columns, key);
  // The order of a composite key's columns is the server's.
  auto cols = fks[0].foreign_columns;
  std::sort(cols.begin(), cols.end());
  EXPECT_EQ(cols, (std::vector<std::string>{"R1", "R2"}));

  EXPECT_EQ(fks[1].name, "NOTES_FK");
  EXPECT_EQ(fks[1].foreign_table, "NOTES");
  EXPECT_EQ(fks[1].delete_rule, "ON DELETE NO ACTION");
  EXPECT_EQ(fks[1].primary_columns, key);
  cols = fks[1].foreign_columns;
  std::sort(cols.begin(), cols.end());
  EXPECT_EQ(cols, (std::vector<std::string>{"X1", "X2"}));

  // A key nobody refers to adds nothing.
  auto lonely = db->get_table("LONELY", ora_table::open_with_keys);
  EXPECT_EQ(db->relationships().size(), 2u);
  EXPECT_EQ(index_rows(*lonely), (std::vector<index_row>{{"LONELY_PK", true, true, {"K"}}}));
}

TEST_F(ora_table_test, the_cursor_stops_at_the_row_count_taken_at_open) {
  auto db = logon();
  {
    auto empty = db->get_table("EMPTY_T", ora_table::open_with_keys);
    EXPECT_EQ(empty->record_count(), 0u);
    EXPECT_FALSE(empty->fetch_row());
  }
  {
    // Rows added after the table was opened are not read.
    auto t = db->get_table("THREE", ora_table::open_with_keys);
    EXPECT_EQ(t->record_count(), 3u);
    s_home->run("ORCL", "scott", "INSERT INTO THREE VALUES (4); INSERT INTO THREE VALUES (5);");
    EXPECT_EQ(read_rows(*t).size(), 3u);
  }
  {
    // Rows gone before the fetch end the table early.
    auto t = db->get_table("THREE", ora_table::open_with_keys);
    EXPECT_EQ(t->record_count(), 5u);
    s_home->run("ORCL", "scott", "DELETE FROM THREE WHERE A > 1;");
    EXPECT_EQ(read_rows(*t), (rows_t{{"1"}}));
  }
  s_home->run("ORCL", "scott", "INSERT INTO THREE VALUES (2); INSERT INTO THREE VALUES (3);");
}

TEST_F(ora_table_test, result_sets_fetch_for_get_item_when_needed) {
  auto db = logon();
  ora_query_results q(1, "select A from THREE order by A");
  // get_item without fetch_row fetches the next row itself.
  for (const char* expected : {"1", "2", "3"}) {
    udb_record* r = q.get_item();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((*r)[0].to_string(), expected);
  }
  EXPECT_EQ(q.get_item(), nullptr);
  try {
    q.append_record(udb_record());
    ADD_FAILURE() << "a row was written to Oracle";
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), internal_error("ora_qres", 50));
  }
}

// The counters the stand-in writes to ORAEMU_STATS, as "name value" lines.
long stat(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  std::string key;
  long value = 0;
  while (in >> key >> value)
    if (key == name) return value;
  return -1;
}

TEST_F(ora_table_test, rows_travel_in_batches_and_the_version_is_read_once_per_logon) {
  const std::string stats = s_home->path() + "/stats.txt";
  s_home->checked_tool({"set-banner", "ORCL", kBanner19});
  long fetch_trips = 0;
  {
    // Counting starts when the session sets up OCI, at its first logon.
    // The second query of v$version fails.
    scoped_env stats_env("ORAEMU_STATS", stats.c_str());
    scoped_env fail_env("ORAEMU_FAIL", "execute/v$version:2:942");
    ora_engine& engine = m_engine;
    ASSERT_FALSE(engine.is_initialized());
    auto db = engine.open_db("ORCL", "scott", "tiger");
    for (const char* name : {"PARENT", "ORDERS", "DEFS"}) EXPECT_NO_THROW(db->get_table(name, ora_table::open_with_keys));

    auto big = db->get_table("BIG", ora_table::open_with_keys);
    const long before = stat(stats, "fetch");
    const rows_t rows = read_rows(*big);
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows[999], (std::vector<std::string>{"999", "row"}));

    // A new logon reads the version again, which the failure proves. Its
    // logoff writes the counters.
    EXPECT_THROW(engine.open_db("ORCL", "scott", "tiger"), ora_exception);
    fetch_trips = stat(stats, "fetch") - before;
  }
  // 1,000 rows take at most two round trips, not 1,000: the table's query
  // asks for batches of about a thousand rows.
  EXPECT_GT(fetch_trips, 0);
  EXPECT_LE(fetch_trips, 2);
}

}  // namespace
