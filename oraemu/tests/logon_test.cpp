// Logons and their failures, Oracle's error texts, and what each user sees.
#include <gtest/gtest.h>

#include "oraemu/tests/oci_harness.h"

namespace oraemu_test {
namespace {

class Logon : public ::testing::Test {
 protected:
  void SetUp() override {
    home.setup("ORCL", "scott", "tiger", "CREATE TABLE emp (id NUMBER);\nINSERT INTO emp VALUES (1);\n");
    ASSERT_EQ(home.tool({"add-user", "ORCL", "locked", "pw"}), 0);
    ASSERT_EQ(home.tool({"lock-user", "ORCL", "locked"}), 0);
    ASSERT_EQ(home.tool({"add-user", "ORCL", "\"Mixed\"", "Secret"}), 0);
  }
  service_home home;
};

TEST_F(Logon, FailuresAsOracleReportsThem) {
  struct row {
    const char *service, *user, *password;
    int code;
    const char* text;
  };
  const row kRows[] = {
      {"NOPE", "scott", "tiger", 12154, "ORA-12154: TNS:could not resolve the connect identifier specified\n"},
      {"../ORCL", "scott", "tiger", 12154, "ORA-12154: TNS:could not resolve the connect identifier specified\n"},
      {"", "scott", "tiger", 12162, "ORA-12162: TNS:net service name is incorrectly specified\n"},
      {"ORCL", "scott", "wrong", 1017, "ORA-01017: invalid username/password; logon denied\n"},
      {"ORCL", "scott", "TIGER", 1017, "ORA-01017: invalid username/password; logon denied\n"},
      {"ORCL", "nobody", "tiger", 1017, "ORA-01017: invalid username/password; logon denied\n"},
      {"ORCL", "scott", "", 1017, "ORA-01017: invalid username/password; logon denied\n"},
      {"ORCL", "locked", "pw", 28000, "ORA-28000: the account is locked\n"},
      {"ORCL", "mixed", "Secret", 1017, "ORA-01017: invalid username/password; logon denied\n"},
  };
  for (const row& r : kRows) {
    SCOPED_TRACE(std::string(r.service) + "/" + r.user);
    oci_session s;
    EXPECT_EQ(s.logon(r.service, r.user, r.password), OCI_ERROR);
    EXPECT_EQ(s.error_code(), r.code);
    EXPECT_EQ(s.error_text(), r.text);
    EXPECT_EQ(s.svc, nullptr);
  }
}

TEST_F(Logon, NamesFoldAsOracleFoldsThem) {
  const char* kOk[][3] = {{"ORCL", "scott", "tiger"}, {"orcl", "SCOTT", "tiger"}, {"Orcl", "\"SCOTT\"", "tiger"},
                          {"ORCL", "\"Mixed\"", "Secret"}};
  for (const auto& r : kOk) {
    SCOPED_TRACE(std::string(r[0]) + "/" + r[1]);
    oci_session s;
    EXPECT_EQ(s.logon(r[0], r[1], r[2]), OCI_SUCCESS) << s.error_text();
    EXPECT_NE(s.svc, nullptr);
  }
}

TEST_F(Logon, ServicesMarkedToFail) {
  const std::pair<int, const char*> kCodes[] = {
      {12541, "ORA-12541: TNS:no listener\n"},
      {12545, "ORA-12545: Connect failed because target host or object does not exist\n"},
      {12514, "ORA-12514: TNS:listener does not currently know of service requested in connect descriptor\n"},
      {12500, "ORA-12500: TNS:listener failed to start a dedicated server process\n"},
      {12505, "ORA-12505: TNS:listener does not currently know of SID given in connect descriptor\n"},
  };
  for (const auto& [code, text] : kCodes) {
    SCOPED_TRACE(code);
    ASSERT_EQ(home.tool({"fail-logon", "ORCL", std::to_string(code)}), 0);
    oci_session s;
    EXPECT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_ERROR);
    EXPECT_EQ(s.error_code(), code);
    EXPECT_EQ(s.error_text(), text);
  }
  ASSERT_EQ(home.tool({"fail-logon", "ORCL", "0"}), 0);
  oci_session s;
  EXPECT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
}

TEST_F(Logon, EachUserSeesOnlyItsOwnTables) {
  ASSERT_EQ(home.tool({"add-user", "ORCL", "adams", "pw"}), 0);
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "adams", "pw"), OCI_SUCCESS);
  EXPECT_TRUE(query(s, "SELECT TABLE_NAME FROM user_tables").empty());
  for (const char* sql : {"SELECT * FROM emp", "SELECT * FROM scott.emp", "SELECT COUNT(*) FROM \"EMP\""}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(execute(s, sql, 0), OCI_ERROR);
    EXPECT_EQ(s.error_text(), "ORA-00942: table or view does not exist\n");
  }
  oci_session owner;
  ASSERT_EQ(owner.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  EXPECT_EQ(query(owner, "SELECT id FROM scott.emp"), (rows{{cell("1")}}));
}

TEST_F(Logon, ErrorTextIsCutToTheBuffer) {
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "nope"), OCI_ERROR);
  char buf[10];
  sb4 code = 0;
  ASSERT_EQ(oci().ErrorGet(s.err, 1, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf, OCI_HTYPE_ERROR),
            OCI_SUCCESS);
  EXPECT_EQ(std::string(buf), "ORA-01017");
  EXPECT_EQ(code, 1017);
  EXPECT_EQ(oci().ErrorGet(s.err, 2, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf, OCI_HTYPE_ERROR),
            OCI_NO_DATA);
  // A call that succeeds leaves nothing to report.
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  EXPECT_EQ(oci().ErrorGet(s.err, 1, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf, OCI_HTYPE_ERROR),
            OCI_NO_DATA);
}

}  // namespace
}  // namespace oraemu_test
