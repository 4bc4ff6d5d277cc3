// Numbers sent as text the way the client's locale and Oracle's default
// conversion shape them: NLS_LANG's territory gives the decimal character,
// ALTER SESSION SET NLS_NUMERIC_CHARACTERS changes it, numbers whose plain
// text passes 64 characters come in scientific notation, and an NLS_LANG the
// client cannot use fails the environment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "oraemu/tests/oci_harness.h"
#include "testing/files.h"

namespace oraemu_test {
namespace {

class Nls : public ::testing::Test {
 protected:
  void SetUp() override {
    home.setup("ORCL", "scott", "tiger", R"(
CREATE TABLE n (id NUMBER, v NUMBER, t VARCHAR2(10));
INSERT INTO n VALUES (1, 3.25, '3.25');
INSERT INTO n VALUES (2, -.5, NULL);
INSERT INTO n VALUES (3, 1e100, NULL);
INSERT INTO n VALUES (4, -1.5e-100, NULL);
INSERT INTO n VALUES (5, 1e63, NULL);
INSERT INTO n VALUES (6, 1e64, NULL);
INSERT INTO n VALUES (7, 1e-63, NULL);
INSERT INTO n VALUES (8, 1e-64, NULL);
INSERT INTO n VALUES (9, 12345678901234567890.5, NULL);
)");
  }
  void TearDown() override { set_env("NLS_LANG", nullptr); }

  // The texts of column v in id order, and of t in the first row.
  static std::vector<std::string> numbers(oci_session& s) {
    std::vector<std::string> out;
    for (const auto& row : query(s, "SELECT v, t FROM n ORDER BY id")) out.push_back(row[0].value_or("NULL"));
    out.push_back(query(s, "SELECT t FROM n WHERE id = 1")[0][0].value_or("NULL"));
    return out;
  }

  service_home home;
};

TEST_F(Nls, DefaultConversionGoesScientificPast64Characters) {
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS) << s.error_text();
  const std::vector<std::string> want = {
      "3.25",      "-.5",
      "1E+100",    "-1.5E-100",
      "1" + std::string(63, '0'),  // 64 characters: still fixed
      "1E+64",
      "." + std::string(62, '0') + "1",  // 64 characters
      "1E-64",     "12345678901234567890.5",
      "3.25",  // a VARCHAR2 is text, not a number
  };
  EXPECT_EQ(numbers(s), want);
}

TEST_F(Nls, TerritoryGivesTheDecimalCharacterUntilTheSessionSetsIt) {
  set_env("NLS_LANG", "GERMAN_GERMANY.WE8MSWIN1252");
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS) << s.error_text();
  std::vector<std::string> got = numbers(s);
  EXPECT_EQ(got[0], "3,25");
  EXPECT_EQ(got[1], "-,5");
  EXPECT_EQ(got[2], "1E+100");
  EXPECT_EQ(got[3], "-1,5E-100");
  EXPECT_EQ(got[8], "12345678901234567890,5");
  EXPECT_EQ(got[9], "3.25");
  EXPECT_EQ(execute(s, "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'"), OCI_SUCCESS) << s.error_text();
  got = numbers(s);
  EXPECT_EQ(got[0], "3.25");
  EXPECT_EQ(got[3], "-1.5E-100");
  // The session keeps what it was given; a value the server refuses
  // changes nothing.
  EXPECT_EQ(execute(s, "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '..'"), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 12705);
  EXPECT_EQ(numbers(s)[0], "3.25");
}

TEST_F(Nls, EnvironmentCreationReadsNlsLang) {
  struct lang {
    const char* value;
    const char* first;  // the text of 3.25, or nullptr when creation fails
  };
  const lang kLangs[] = {
      {"", "3.25"},
      {"AMERICAN_AMERICA.US7ASCII", "3.25"},
      {"german", "3,25"},  // the language's own territory; any case
      {"_GERMANY", "3,25"},
      {".AL32UTF8", "3.25"},
      {"ENGLISH_GERMANY.AL32UTF8", "3,25"},
      {"FRENCH_SWITZERLAND.WE8ISO8859P15", "3.25"},
      {"KLINGON_AMERICA.US7ASCII", nullptr},
      {"AMERICAN_ATLANTIS.US7ASCII", nullptr},
      {"AMERICAN_AMERICA.NOSUCHSET", nullptr},
  };
  for (const lang& l : kLangs) {
    SCOPED_TRACE(l.value);
    set_env("NLS_LANG", l.value);
    if (l.first) {
      oci_session s;
      ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS) << s.error_text();
      EXPECT_EQ(numbers(s)[0], l.first);
      continue;
    }
    OCIEnv* env = nullptr;
    EXPECT_EQ(oci().EnvNlsCreate(&env, OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0),
              OCI_ERROR);
    // The handle comes back all the same, holding the reason.
    ASSERT_NE(env, nullptr);
    sb4 code = 0;
    OraText text[256] = {};
    EXPECT_EQ(oci().ErrorGet(env, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ENV), OCI_SUCCESS);
    EXPECT_EQ(code, 12705);
    EXPECT_STREQ(reinterpret_cast<const char*>(text),
                 "ORA-12705: Cannot access NLS data files or invalid environment specified\n");
    EXPECT_EQ(oci().HandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
  }
}

}  // namespace
}  // namespace oraemu_test
