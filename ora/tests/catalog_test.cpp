// The catalog against the stand-in: which tables are listed on which server
// version, exact-case look-ups, and names that hold quotes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ora/catalog.h"
#include "ora/table_reader.h"
#include "ora/tests/test_support.h"

namespace {

using ora_test::read_rows;

std::string internal_error(const char* source, int line) {
  return "Internal error: \ncode=" + tk_mail_assertion::location_code(source, line);
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class ora_database_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_home = new service_home;
    s_home->setup("ORCL", "scott", "tiger", R"sql(
CREATE TABLE LIST1 (A NUMBER);
CREATE TABLE "MixedCase" (A NUMBER);
CREATE GLOBAL TEMPORARY TABLE TMP (A NUMBER) ON COMMIT PRESERVE ROWS;
CREATE TABLE IOT1 (ID NUMBER PRIMARY KEY, V VARCHAR2(10)) ORGANIZATION INDEX OVERFLOW;

CREATE TABLE "it's" (ID NUMBER(5) CONSTRAINT "it's_pk" PRIMARY KEY, S VARCHAR2(10) DEFAULT 'o''k');
CREATE INDEX "it's_ix" ON "it's" (S);
CREATE TABLE "a""b" (K NUMBER(5), R NUMBER(5) CONSTRAINT "a""b_fk" REFERENCES "it's");
INSERT INTO "it's" VALUES (1, 'x');
INSERT INTO "it's" VALUES (2, 'y');
INSERT INTO "a""b" VALUES (7, 1);
)sql");
    s_home->checked_tool({"add-user", "ORCL", "nobody", "pw"});
    s_home->setup("OTHER", "scott", "tiger", "CREATE TABLE ELSEWHERE (A NUMBER);");
  }
  static void TearDownTestSuite() {
    delete s_home;
    s_home = nullptr;
  }

  static service_home* s_home;
  ora_engine m_engine;
};

service_home* ora_database_test::s_home = nullptr;

TEST_F(ora_database_test, the_server_version_decides_which_tables_are_listed) {
  const std::vector<std::string> common = {"IOT1", "LIST1", "MixedCase", "a\"b", "it's"};
  const struct {
    const char* banner;
    bool all_rows;  // temporary tables and overflow segments listed too
  } cases[] = {
      {"Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production", false},
      {"Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production", false},
      {"Oracle7 Server Release 7.3.4.0.0 - Production", true},
      // A banner without a version reads as 0, which is treated like Oracle 7.
      {"Oracle Database", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.banner);
    s_home->checked_tool({"set-banner", "ORCL", c.banner});
    auto db = m_engine.open_db("ORCL", "scott", "tiger");
    EXPECT_EQ(db->name(), "ORCL");
    EXPECT_TRUE(db->case_sensitive_names());
    std::vector<std::string> names = db->table_names();
    std::vector<std::string> rest;
    for (const std::string& n : names)
      if (std::find(common.begin(), common.end(), n) == common.end()) rest.push_back(n);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& n) {
                                 return std::find(rest.begin(), rest.end(), n) != rest.end();
                               }),
                names.end());
    EXPECT_EQ(sorted(names), common);
    if (c.all_rows) {
      ASSERT_EQ(rest.size(), 2u);
      rest = sorted(rest);
      EXPECT_EQ(rest[0].rfind("SYS_IOT_OVER_", 0), 0u) << rest[0];
      EXPECT_EQ(rest[1], "TMP");
    } else {
      EXPECT_TRUE(rest.empty()) << rest[0];
    }
  }
  s_home->checked_tool({"set-banner", "ORCL",
                "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production"});
}

TEST_F(ora_database_test, a_user_without_tables_lists_none) {
  auto db = m_engine.open_db("ORCL", "nobody", "pw");
  EXPECT_TRUE(db->table_names().empty());
}

TEST_F(ora_database_test, tables_are_found_by_their_exact_spelling_only) {
  auto db = m_engine.open_db("ORCL", "scott", "tiger");
  EXPECT_NE(db->get_table("MixedCase", ora_table::open_with_keys), nullptr);
  try {
    db->get_table("MIXEDCASE", ora_table::open_with_keys);
    ADD_FAILURE() << "an unlisted name was opened";
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), internal_error("ora_db", 190));
  }
  // Oracle is never written to.
  EXPECT_THROW(db->create_table("NEW", udb_schema(), udb_indexes()), tk_mail_assertion);
}

TEST_F(ora_database_test, names_holding_quotes_convert_like_any_other) {
  auto db = m_engine.open_db("ORCL", "scott", "tiger");
  auto its = db->get_table("it's", ora_table::open_with_keys);
  EXPECT_EQ(its->record_count(), 2u);
  ASSERT_EQ(its->schema().size(), 2u);
  EXPECT_EQ(its->schema()[1].default_value.to_string(), "o'k");
  ASSERT_EQ(its->indexes().size(), 2u);
  EXPECT_EQ(its->indexes()[0].name, "it's_pk");
  EXPECT_TRUE(its->indexes()[0].primary);
  EXPECT_EQ(its->indexes()[0].field_names, std::vector<std::string>{"ID"});
  EXPECT_EQ(its->indexes()[1].name, "it's_ix");
  EXPECT_EQ(its->indexes()[1].field_names, std::vector<std::string>{"S"});
  ASSERT_EQ(db->relationships().size(), 1u);
  const udb_relationship& fk = db->relationships()[0];
  EXPECT_EQ(fk.name, "a\"b_fk");
  EXPECT_EQ(fk.referenced_key_name, "it's_pk");
  EXPECT_EQ(fk.foreign_table, "a\"b");
  EXPECT_EQ(fk.primary_table, "it's");
  EXPECT_EQ(fk.foreign_columns, std::vector<std::string>{"R"});
  EXPECT_EQ(fk.primary_columns, std::vector<std::string>{"ID"});
  EXPECT_EQ(read_rows(*its), (std::vector<std::vector<std::string>>{{"1", "x"}, {"2", "y"}}));

  auto ab = db->get_table("a\"b", ora_table::open_with_keys);
  EXPECT_EQ(ab->record_count(), 1u);
  EXPECT_EQ(read_rows(*ab), (std::vector<std::vector<std::string>>{{"7", "1"}}));
}

TEST_F(ora_database_test, each_service_shows_its_own_tables) {
  auto db = m_engine.open_db("OTHER", "scott", "tiger");
  EXPECT_EQ(db->name(), "OTHER");
  EXPECT_EQ(db->table_names(), std::vector<std::string>{"ELSEWHERE"});
}

}  // namespace

namespace {

TEST_F(ora_database_test, an_error_while_listing_is_raised_not_taken_for_the_end) {
  // The first row comes with the execution; the first fetch after it fails.
  scoped_env fail("ORAEMU_FAIL", "fetch/user_tables:1:3113");
  ASSERT_FALSE(m_engine.is_initialized());
  try {
    m_engine.open_db("ORCL", "scott", "tiger");
    ADD_FAILURE() << "a cut-short table list passed for the whole";
  } catch (const ora_exception& e) {
    EXPECT_EQ(e.code(), 0x100C29);
  }
}

}  // namespace
