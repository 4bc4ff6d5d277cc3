// The data dictionary as the program queries it: its own statements, run
// unchanged, against a schema with every kind of key and index.
#include <gtest/gtest.h>

#include <algorithm>

#include "oraemu/tests/oci_harness.h"

namespace oraemu_test {
namespace {

const char kSchema[] = R"(
CREATE TABLE parent (
  a NUMBER(4),
  b VARCHAR2(10),
  label VARCHAR2(30) DEFAULT 'it''s' NOT NULL,
  created DATE DEFAULT SYSDATE,
  qty NUMBER(5) DEFAULT 0,
  spaced VARCHAR2(5) DEFAULT 'x' NOT NULL,
  CONSTRAINT pk_parent PRIMARY KEY (a, b),
  UNIQUE (label)
);
CREATE UNIQUE INDEX parent_qty_ux ON parent (qty, created);
CREATE INDEX parent_upper_ix ON parent (UPPER(label));
CREATE TABLE child (
  id NUMBER PRIMARY KEY,
  pa NUMBER(4),
  pb VARCHAR2(10),
  CONSTRAINT fk_child_parent FOREIGN KEY (pa, pb) REFERENCES parent (a, b) ON DELETE CASCADE
);
CREATE TABLE other_child (
  id NUMBER,
  x NUMBER(4),
  y VARCHAR2(10),
  FOREIGN KEY (x, y) REFERENCES parent
);
CREATE GLOBAL TEMPORARY TABLE scratch (id NUMBER) ON COMMIT PRESERVE ROWS;
CREATE TABLE iot (k NUMBER, v VARCHAR2(10), CONSTRAINT pk_iot PRIMARY KEY (k)) ORGANIZATION INDEX OVERFLOW;
CREATE TABLE "Mixed" (n NUMBER);
)";

class Dictionary : public ::testing::Test {
 protected:
  void SetUp() override {
    home.setup("ORCL", "scott", "tiger", kSchema);
    ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS) << s.error_text();
  }
  service_home home;
  oci_session s;
};

std::vector<std::string> column(const rows& r, size_t i) {
  std::vector<std::string> out;
  for (const auto& row : r) out.push_back(row[i] ? *row[i] : "<null>");
  return out;
}

TEST_F(Dictionary, TableListsOfOldAndNewServers) {
  rows v8 = query(s,
                  "select TABLE_NAME, IOT_TYPE from user_tables where TEMPORARY='N' and NESTED='NO' and "
                  "IOT_TYPE IS NULL OR IOT_TYPE='IOT'");
  EXPECT_EQ(column(v8, 0), (std::vector<std::string>{"PARENT", "CHILD", "OTHER_CHILD", "IOT", "Mixed"}));
  EXPECT_EQ(column(v8, 1), (std::vector<std::string>{"<null>", "<null>", "<null>", "IOT", "<null>"}));

  rows v7 = query(s, "select TABLE_NAME from user_tables");
  std::vector<std::string> all = column(v7, 0);
  EXPECT_EQ(all.size(), 7u);
  EXPECT_NE(std::find(all.begin(), all.end(), "SCRATCH"), all.end());
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& n) { return n.rfind("SYS_IOT_OVER_", 0) == 0; }));

  rows flags = query(s, "SELECT TEMPORARY, NESTED, DURATION FROM user_tables WHERE table_name = 'SCRATCH'");
  EXPECT_EQ(flags, (rows{{cell("Y"), cell("NO"), cell("SYS$SESSION")}}));
}

TEST_F(Dictionary, ColumnCountsAndDefaultsAsTyped) {
  EXPECT_EQ(query(s, "SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE table_name = 'PARENT'"), (rows{{cell("6")}}));
  rows defaults = query(s, "select COLUMN_NAME, DATA_DEFAULT from USER_TAB_COLUMNS where table_name = 'PARENT'");
  EXPECT_EQ(defaults, (rows{{cell("A"), cell()},
                            {cell("B"), cell()},
                            {cell("LABEL"), cell("'it''s' ")},
                            {cell("CREATED"), cell("SYSDATE")},
                            {cell("QTY"), cell("0")},
                            {cell("SPACED"), cell("'x' ")}}));
  rows types = query(s,
                     "SELECT data_type, data_length, data_precision, data_scale, nullable, column_id "
                     "FROM user_tab_columns WHERE table_name = 'PARENT' ORDER BY column_id");
  EXPECT_EQ(types[0], (std::vector<cell>{cell("NUMBER"), cell("22"), cell("4"), cell("0"), cell("N"), cell("1")}));
  EXPECT_EQ(types[1], (std::vector<cell>{cell("VARCHAR2"), cell("10"), cell(), cell(), cell("N"), cell("2")}));
  EXPECT_EQ(types[3], (std::vector<cell>{cell("DATE"), cell("7"), cell(), cell(), cell("Y"), cell("4")}));
}

TEST_F(Dictionary, PrimaryKeyInPositionOrder) {
  rows pk = query(s,
                  "SELECT a.constraint_name, a.column_name FROM user_cons_columns a, user_constraints b WHERE "
                  "a.table_name='PARENT' AND a.constraint_name=b.constraint_name AND b.constraint_type='P' ORDER BY "
                  "a.constraint_name, a.position");
  EXPECT_EQ(pk, (rows{{cell("PK_PARENT"), cell("A")}, {cell("PK_PARENT"), cell("B")}}));
  rows child_pk = query(s,
                        "SELECT a.constraint_name, a.column_name FROM user_cons_columns a, user_constraints b WHERE "
                        "a.table_name='CHILD' AND a.constraint_name=b.constraint_name AND b.constraint_type='P' "
                        "ORDER BY a.constraint_name, a.position");
  ASSERT_EQ(child_pk.size(), 1u);
  EXPECT_EQ(child_pk[0][0]->rfind("SYS_C", 0), 0u) << *child_pk[0][0];
  EXPECT_EQ(child_pk[0][0]->size(), 12u);
}

const char kIndexQuery8[] =
    "SELECT user_indexes.index_name, user_indexes.uniqueness, user_ind_columns.column_name FROM user_ind_columns, "
    "user_indexes where user_ind_columns.table_name = 'PARENT' AND user_indexes.generated='N' AND "
    "user_ind_columns.index_name = user_indexes.index_name AND user_ind_columns.table_name = user_indexes.table_name "
    "ORDER BY user_indexes.index_name, user_ind_columns.column_position";
const char kIndexQuery7[] =
    "SELECT user_indexes.index_name, user_indexes.uniqueness, user_ind_columns.column_name FROM user_ind_columns, "
    "user_indexes where user_ind_columns.table_name = 'PARENT' AND user_ind_columns.index_name = "
    "user_indexes.index_name AND user_ind_columns.table_name = user_indexes.table_name ORDER BY "
    "user_indexes.index_name, user_ind_columns.column_position";

TEST_F(Dictionary, IndexesWithAndWithoutSystemNamedOnes) {
  rows named = query(s, kIndexQuery8);
  EXPECT_EQ(named, (rows{{cell("PARENT_QTY_UX"), cell("UNIQUE"), cell("QTY")},
                         {cell("PARENT_QTY_UX"), cell("UNIQUE"), cell("CREATED")},
                         {cell("PARENT_UPPER_IX"), cell("NONUNIQUE"), cell("SYS_NC00007$")},
                         {cell("PK_PARENT"), cell("UNIQUE"), cell("A")},
                         {cell("PK_PARENT"), cell("UNIQUE"), cell("B")}}));
  rows all = query(s, kIndexQuery7);
  ASSERT_EQ(all.size(), 6u);
  auto sys = std::find_if(all.begin(), all.end(), [](const std::vector<cell>& r) { return r[0]->rfind("SYS_C", 0) == 0; });
  ASSERT_NE(sys, all.end());
  EXPECT_EQ(*(*sys)[1], "UNIQUE");
  EXPECT_EQ(*(*sys)[2], "LABEL");
  rows gen = query(s, "SELECT generated, index_type FROM user_indexes WHERE index_name = '" + *(*sys)[0] + "'");
  EXPECT_EQ(gen, (rows{{cell("Y"), cell("NORMAL")}}));
  EXPECT_EQ(query(s, "SELECT index_type FROM user_indexes WHERE index_name = 'PARENT_UPPER_IX'"),
            (rows{{cell("FUNCTION-BASED NORMAL")}}));
  EXPECT_EQ(query(s, "SELECT column_expression FROM user_ind_expressions WHERE index_name = 'PARENT_UPPER_IX'"),
            (rows{{cell("UPPER(LABEL)")}}));
  EXPECT_EQ(query(s, "SELECT index_type, uniqueness FROM user_indexes WHERE table_name = 'IOT'"),
            (rows{{cell("IOT - TOP"), cell("UNIQUE")}}));
}

TEST_F(Dictionary, CompositeForeignKeysPointingAtAKey) {
  EXPECT_EQ(query(s, "select count(*) from USER_CONSTRAINTS where R_CONSTRAINT_NAME='PK_PARENT' and CONSTRAINT_TYPE='R'"),
            (rows{{cell("2")}}));
  rows fks = query(s,
                   "select a.TABLE_NAME,a.CONSTRAINT_NAME,a.DELETE_RULE,b.COLUMN_NAME FROM USER_CONSTRAINTS a, "
                   "USER_CONS_COLUMNS b WHERE a.CONSTRAINT_NAME=b.CONSTRAINT_NAME and a.CONSTRAINT_TYPE='R' and "
                   "a.R_CONSTRAINT_NAME='PK_PARENT'");
  ASSERT_EQ(fks.size(), 4u);
  EXPECT_EQ(fks[0], (std::vector<cell>{cell("CHILD"), cell("FK_CHILD_PARENT"), cell("CASCADE"), cell("PA")}));
  EXPECT_EQ(fks[1], (std::vector<cell>{cell("CHILD"), cell("FK_CHILD_PARENT"), cell("CASCADE"), cell("PB")}));
  EXPECT_EQ(*fks[2][0], "OTHER_CHILD");
  EXPECT_EQ(*fks[2][2], "NO ACTION");
  EXPECT_EQ(*fks[3][3], "Y");
  EXPECT_EQ(query(s, "select count(*) from USER_CONSTRAINTS where R_CONSTRAINT_NAME='PK_IOT' and CONSTRAINT_TYPE='R'"),
            (rows{{cell("0")}}));
}

TEST_F(Dictionary, VersionBannerFirst) {
  EXPECT_EQ(query(s, "select * from v$version"),
            (rows{{cell("Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production")}}));
  s.logoff();
  for (const char* banner : {"Oracle7 Server Release 7.3.4.0.0 - Production",
                             "Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production"}) {
    ASSERT_EQ(home.tool({"set-banner", "ORCL", banner}), 0);
    oci_session again;
    ASSERT_EQ(again.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
    EXPECT_EQ(query(again, "select * from v$version"), (rows{{cell(banner)}}));
  }
}

TEST_F(Dictionary, QuotedNamesAndCounts) {
  ASSERT_EQ(execute(s, "INSERT INTO \"Mixed\" VALUES (1)"), OCI_SUCCESS) << s.error_text();
  EXPECT_EQ(query(s, "SELECT COUNT(*) FROM \"Mixed\""), (rows{{cell("1")}}));
  EXPECT_EQ(execute(s, "SELECT COUNT(*) FROM \"MIXED\"", 0), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 942);
  EXPECT_EQ(execute(s, "SELECT COUNT(*) FROM mixed", 0), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 942);
  // Rows of a temporary table belong to the session that wrote them.
  ASSERT_EQ(execute(s, "INSERT INTO scratch VALUES (1)"), OCI_SUCCESS) << s.error_text();
  EXPECT_EQ(query(s, "SELECT COUNT(*) FROM scratch"), (rows{{cell("1")}}));
  oci_session other;
  ASSERT_EQ(other.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  EXPECT_EQ(query(other, "SELECT COUNT(*) FROM scratch"), (rows{{cell("0")}}));
  // The overflow segment of an index-organised table cannot be read.
  rows over = query(s, "SELECT table_name FROM user_tables WHERE iot_type = 'IOT_OVERFLOW'");
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(execute(s, "SELECT * FROM " + *over[0][0], 0), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 25191);
}

}  // namespace
}  // namespace oraemu_test
