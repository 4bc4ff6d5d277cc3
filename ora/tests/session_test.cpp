// The OCI session against the stand-in: loading the client library, logon
// errors and their friendly texts, the server version, the trace of a logon.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ora/session.h"
#include "ora/query_results.h"
#include "ora/tests/test_support.h"
#include "tk/error_messages.h"
#include "tk/trace_log.h"

namespace {


const char kMissingClient[] =
    "The Oracle client and networking components were not found.\n"
    "These components are supplied by the Oracle Corporation and\n"
    "are part of the Oracle Version 7.3.4 (or later) client\n"
    "software installation. You will be unable to use this program\n"
    "until these components have been installed.";

// The internal error raised for a source location.
std::string internal_error(const char* source, int line) {
  return "Internal error: \ncode=" + tk_mail_assertion::location_code(source, line);
}

TEST(ora_engine_client, a_missing_or_foreign_library_is_reported_and_tried_again) {
  service_home home;
  home.setup("ORCL", "scott", "tiger", "CREATE TABLE T (A NUMBER);");
  // A path that does not exist, and a real library that has no OCI calls.
  for (const char* library : {"/nonexistent/libclntsh.so", "libm.so.6"}) {
    SCOPED_TRACE(library);
    ora_engine engine;
    {
      scoped_env env("TARNWELL_OCI_LIBRARY", library);
      try {
        engine.open_db("ORCL", "scott", "tiger");
        ADD_FAILURE() << "open_db succeeded without a client library";
      } catch (const tk_exception& e) {
        EXPECT_EQ(dynamic_cast<const ora_exception*>(&e), nullptr);
        EXPECT_EQ(e.level(), 1);
        EXPECT_EQ(e.code(), 0);
        EXPECT_EQ(e.message(), kMissingClient);
      }
      EXPECT_FALSE(engine.is_initialized());
    }
    // With the library back, the next logon loads it.
    auto db = engine.open_db("ORCL", "scott", "tiger");
    EXPECT_EQ(db->table_names(), std::vector<std::string>{"T"});
  }
}

TEST(ora_engine_client, the_stand_in_provides_every_function) {
  std::string why;
  const ora_oci* oci = ora_load_client(ora_client_library_name(), &why);
  ASSERT_NE(oci, nullptr) << why;
  EXPECT_EQ(ora_load_client(ora_client_library_name()), oci);
#define ORA_EXPECT_RESOLVED(name) EXPECT_NE(oci->name, nullptr) << #name;
  ORA_OCI_FUNCTIONS(ORA_EXPECT_RESOLVED)
#undef ORA_EXPECT_RESOLVED
}

TEST(ora_engine_client, an_environment_the_client_refuses_is_reported_and_tried_again) {
  service_home home;
  home.setup("ORCL", "scott", "tiger", "CREATE TABLE T (A NUMBER);");
  ora_engine engine;
  {
    scoped_env env("NLS_LANG", "KLINGON_KRONOS.US7ASCII");
    try {
      engine.open_db("ORCL", "scott", "tiger");
      ADD_FAILURE() << "open_db succeeded with an NLS_LANG the client refuses";
    } catch (const tk_exception& e) {
      EXPECT_EQ(e.level(), 1);
      EXPECT_EQ(e.message(),
                "The Oracle client could not set up its environment: ORA-12705: Cannot access NLS data "
                "files or invalid environment specified\nCheck NLS_LANG and the client's installation.");
    }
    EXPECT_FALSE(engine.is_initialized());
  }
  auto db = engine.open_db("ORCL", "scott", "tiger");
  EXPECT_EQ(db->table_names(), std::vector<std::string>{"T"});
}

TEST(ora_engine_client, an_invalid_handle_is_an_error_not_a_status) {
  service_home home;
  home.setup("ORCL", "scott", "tiger", "CREATE TABLE T (A NUMBER);");
  ora_engine engine;
  auto db = engine.open_db("ORCL", "scott", "tiger");
  try {
    engine.check_status(OCI_INVALID_HANDLE);
    ADD_FAILURE() << "OCI_INVALID_HANDLE went through";
  } catch (const tk_exception& e) {
    EXPECT_EQ(dynamic_cast<const ora_exception*>(&e), nullptr);
    EXPECT_EQ(e.level(), 0);
    EXPECT_STREQ(e.what(), ora_invalid_handle_message);
  }
  for (sword passed : {OCI_SUCCESS, OCI_SUCCESS_WITH_INFO, OCI_NEED_DATA, OCI_NO_DATA})
    EXPECT_EQ(engine.check_status(passed), passed);
}

TEST(ora_engine_logon, numbers_travel_with_a_point_whatever_the_territory) {
  service_home home;
  home.setup("ORCL", "scott", "tiger", "CREATE TABLE T (A NUMBER); INSERT INTO T VALUES (3.25);");
  scoped_env env("NLS_LANG", "GERMAN_GERMANY.WE8MSWIN1252");
  ora_engine engine;
  auto db = engine.open_db("ORCL", "scott", "tiger");
  ora_stmt stmt;
  stmt.prepare("SELECT A FROM T");
  char text[64] = {};
  OCIDefine* define = nullptr;
  engine.check_status(engine.oci().OCIDefineByPos(stmt.handle(), &define, engine.error_handle(), 1, text,
                                                  sizeof text, SQLT_STR, nullptr, nullptr, nullptr, OCI_DEFAULT));
  stmt.execute(1);
  // The session was told NLS_NUMERIC_CHARACTERS = '.,' at logon; the
  // territory alone would give "3,25".
  EXPECT_STREQ(text, "3.25");
  auto table = db->get_table("T", udb_database::open_read);
  EXPECT_EQ(ora_test::read_rows(*table), (std::vector<std::vector<std::string>>{{"3.250000000000000e+000"}}));
}

struct logon_case {
  const char* what;
  std::vector<std::string> tool;  // prepares the service, "SVC" standing for its name
  const char* service;
  const char* password;
  int32_t code;
  const char* shown;  // what the error map shows; nullptr: Oracle's own text
};

TEST(ora_engine_logon, errors_carry_the_oracle_code_and_map_to_friendly_texts) {
  const logon_case cases[] = {
      {"wrong password", {}, "SVC", "wrong", 0x1003F9, "Invalid user name or password."},
      {"empty password", {}, "SVC", "", 0x1003F9, "Invalid user name or password."},
      {"unknown service", {}, "NOSUCH", "tiger", 0x102F7A,
       "Oracle data source does not exist. Check to verify the correct name was given."},
      {"locked account", {"lock-user", "SVC", "scott"}, "SVC", "tiger", 0x106D60,
       "Wrong password was entered the maximum number of times or\nthe DBA has locked the account."},
      {"no listener", {"fail-logon", "SVC", "12541"}, "SVC", "tiger", 0x1030FD,
       "ORA-12541: no listener. For more information see Troubleshooting\n"
       "article of the product documentation."},
      {"no such host", {"fail-logon", "SVC", "12545"}, "SVC", "tiger", 0x103101,
       "ORA-12545: connect failed because target host or object does not exist.\n"
       "For more information see Troubleshooting article of the product documentation."},
      {"service unknown to the listener", {"fail-logon", "SVC", "12514"}, "SVC", "tiger", 0x1030E2,
       "Cannot resolve Oracle service name. Check to verify the correct name was given.\n"},
      {"listener cannot start a server", {"fail-logon", "SVC", "12500"}, "SVC", "tiger", 0x1030D4,
       "ORA-12500: the listener could not start a server process. For more information\n"
       "see Troubleshooting article of the product documentation."},
      {"SID unknown to the listener", {"fail-logon", "SVC", "12505"}, "SVC", "tiger", 0x1030D9,
       "ORA-12505: the program could not resolve service name. For more information\n"
       "see Troubleshooting article of the product documentation."},
      {"error outside the table", {"fail-logon", "SVC", "3113"}, "SVC", "tiger", 0x100C29, nullptr},
  };
  const tk_error_converter converter(oracle_error_count, oracle_error_table);
  int n = 0;
  for (const logon_case& c : cases) {
    SCOPED_TRACE(c.what);
    service_home home;
    const std::string service = "SVC" + std::to_string(++n);
    home.setup(service, "scott", "tiger", "");
    if (!c.tool.empty()) {
      std::vector<std::string> args = c.tool;
      for (std::string& a : args)
        if (a == "SVC") a = service;
      home.checked_tool(args);
    }
    ora_engine engine;
    try {
      engine.open_db(std::string(c.service) == "SVC" ? service : c.service, "scott", c.password);
      ADD_FAILURE() << "logon succeeded";
    } catch (const ora_exception& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.level(), 0);
      const std::string mapped = converter.convert(e.code());
      if (c.shown) {
        EXPECT_EQ(mapped, c.shown);
      } else {
        EXPECT_EQ(mapped, "");
        EXPECT_EQ(e.message().rfind("ORA-03113: ", 0), 0u) << e.message();
      }
    }
  }
}

TEST(ora_engine_logon, a_failed_logon_leaves_no_session_until_the_next_good_one) {
  service_home home;
  home.setup("ORCL", "scott", "tiger", "CREATE TABLE T (A NUMBER); INSERT INTO T VALUES (1);");
  ora_engine engine;
  auto first = engine.open_db("ORCL", "scott", "tiger");
  auto second = engine.open_db("ORCL", "scott", "tiger");
  EXPECT_EQ(engine.get_records_cnt("T"), 1);

  EXPECT_THROW(engine.open_db("ORCL", "scott", "bad"), ora_exception);
  for (int i = 0; i < 2; ++i) {
    try {
      if (i == 0) engine.get_records_cnt("T");
      if (i == 1) engine.get_version();
      ADD_FAILURE() << "a query ran without a session";
    } catch (const tk_mail_assertion& e) {
      EXPECT_EQ(e.message(), i == 0 ? internal_error("ora_engi", 265) : internal_error("ora_engi", 145));
    }
  }
  engine.open_db("ORCL", "scott", "tiger");
  EXPECT_EQ(engine.get_records_cnt("T"), 1);
}

TEST(ora_engine_version, banners_give_major_minor_patch) {
  const struct {
    const char* banner;
    oracle_version version;
  } cases[] = {
      {"Oracle7 Server Release 7.3.4.0.0 - Production", 0x070304},
      {"Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production", 0x080107},
      {"Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production", 0x130000},
      {"Oracle Database 23ai Free Release 23.0.0.0.0 - Develop, Learn, and Run for Free", 0x170000},
      {"Oracle Database 11g Enterprise Edition  Release 11.2.0.3.0 - 64bit Production", 0x0B0200},
      // A word with two numbers only is passed over.
      {"Oracle9i Release 9.2 then 10.2.0.4.0", 0x0A0200},
      {"Oracle Database Express Edition", 0},
  };
  service_home home;
  home.setup("ORCL", "scott", "tiger", "");
  ora_engine engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.banner);
    home.checked_tool({"set-banner", "ORCL", c.banner});
    // Each logon reads the banner afresh.
    engine.open_db("ORCL", "scott", "tiger");
    EXPECT_EQ(engine.get_version(), c.version);
    EXPECT_EQ(ora_parse_version(c.banner), c.version);
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ora_engine_trace, the_password_never_reaches_the_log) {
  service_home home;
  home.setup("ORCL", "scott", "Pa55-word", "");
  const std::string log = home.path() + "/trace.log";
  {
    tk_trace_log sink(log, true, 1, false);
    ora_engine engine;
    engine.open_db("ORCL", "scott", "Pa55-word");
    EXPECT_THROW(engine.open_db("ORCL", "scott", ""), ora_exception);
  }
  const std::string text = read_file(log);
  EXPECT_NE(text.find("ora_engine::open_db( ORCL, scott, *** )\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ora_engine::open_db( ORCL, scott,  )\r\n"), std::string::npos);
  EXPECT_NE(text.find("The connection has been established"), std::string::npos);
  EXPECT_EQ(text.find("Pa55-word"), std::string::npos);
}

TEST(ora_sql_text, names_are_quoted_with_their_quotes_doubled) {
  const struct {
    const char* name;
    const char* literal;
    const char* identifier;
  } cases[] = {
      {"EMP", "'EMP'", "\"EMP\""},
      {"it's", "'it''s'", "\"it's\""},
      {"a\"b", "'a\"b'", "\"a\"\"b\""},
      {"''", "''''''", "\"''\""},
      {"", "''", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ora_sql_literal(c.name), c.literal);
    EXPECT_EQ(ora_sql_identifier(c.name), c.identifier);
  }
}

}  // namespace

namespace {

TEST(ora_engine_state, statements_need_an_initialized_session) {
  ora_engine engine;
  try {
    ora_query_results q(1, "select 1 from dual");
    ADD_FAILURE() << "a statement ran before any logon";
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), internal_error("ora_engi", 60));
  }
}

}  // namespace
