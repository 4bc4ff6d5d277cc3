// Text of every script arriving whole in the DBF files, whatever NLS_LANG
// says: the agent asks the client for Unicode, so only the database's own
// character set decides what a value can hold. Read back with dbfread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/programs.h"
#include "testing/stand_in.h"

namespace {

using strings = std::vector<std::string>;

const std::string kMuller = "M\xC3\xBCller";
const std::string kOmega = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";
const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
const std::string kEmoji = "\xF0\x9F\x98\x80";
const std::string kUmlaut = "\xC3\xA4";

std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// 55,000 bytes of two-byte characters, written as a CLOB made of pieces no
// literal limit refuses.
const std::string kLongText = repeat(kUmlaut, 27500);
std::string clob_literal() {
  std::string out;
  for (size_t at = 0; at < kLongText.size(); at += 3000)
    out += (out.empty() ? "TO_CLOB('" : " || TO_CLOB('") + kLongText.substr(at, 3000) + "')";
  return out;
}

std::string script() {
  return "CREATE TABLE T (ID NUMBER(2), V VARCHAR2(40), C VARCHAR2(20 CHAR), N NVARCHAR2(10), L CLOB);\n"
         "INSERT INTO T VALUES (1, 'plain', '" + repeat(kUmlaut, 20) + "', '" + repeat(kNihongo, 4).substr(0, 30) +
         "', " + clob_literal() + ");\n"
         "INSERT INTO T (ID, V) VALUES (2, '" + kMuller + "');\n"
         "INSERT INTO T (ID, V) VALUES (3, '" + kOmega + "');\n"
         "INSERT INTO T (ID, V) VALUES (4, '" + kNihongo + "');\n"
         "INSERT INTO T (ID, V) VALUES (5, '" + kEmoji + "');\n";
}

// dbfread's rows of T.dbf, as the bytes the file holds.
std::string rows_of(const std::string& folder) {
  const std::string dump = std::string(required_env("TARNWELL_SOURCE_DIR")) + "/testing/dbfread_dump.py";
  const run_result r = run_program("/usr/bin/python3", {dump, "--folder", folder});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(encoding, every_character_the_database_holds_arrives_whatever_nls_lang_says) {
  const std::string ten_cjk = repeat(kNihongo, 4).substr(0, 30);
  const std::string first = "row\t1\tplain\t" + repeat(kUmlaut, 20) + "\t" + ten_cjk + "\t" + kLongText + "\n";
  const std::string unicode_rows = "table\tT\t5\n" + first + "row\t2\t" + kMuller + "\t\t\t\n" + "row\t3\t" +
                                   kOmega + "\t\t\t\n" + "row\t4\t" + kNihongo + "\t\t\t\n" + "row\t5\t" + kEmoji +
                                   "\t\t\t\n";
  // A WE8MSWIN1252 database stored "?" for what it lacks; the national
  // column keeps its CJK.
  const std::string western_rows = "table\tT\t5\n" + first + "row\t2\t" + kMuller + "\t\t\t\n" +
                                   "row\t3\t?????\t\t\t\n" + "row\t4\t???\t\t\t\n" + "row\t5\t?\t\t\t\n";
  struct database {
    const char* charset;
    const std::string& rows;
  };
  const std::vector<const char*> nls_langs = {nullptr, "AMERICAN_AMERICA.WE8MSWIN1252", "AMERICAN_AMERICA.AL32UTF8"};
  for (const database& db : {database{"AL32UTF8", unicode_rows}, database{"WE8MSWIN1252", western_rows}}) {
    service_home home;
    write_file(home.file("t.sql"), script());
    ASSERT_EQ(home.checked_tool({std::string("--charset=") + db.charset, "setup", "SHOP", "A", "pw", home.file("t.sql")}),
              0);
    for (const char* nls_lang : nls_langs) {
      SCOPED_TRACE(std::string(db.charset) + ", NLS_LANG " + (nls_lang ? nls_lang : "unset"));
      temp_dir out;
      std::vector<std::string> env = {"ORAEMU_HOME=" + home.path()};
      if (nls_lang) env.push_back(std::string("NLS_LANG=") + nls_lang);
      const run_result r = run_program(required_env("TARNWELLAGENT"),
                                       {"--src=SHOP", "--oraclu=A", "--oraclp=pw", "--dest=" + out.path()},
                                       {env, out.path(), ""});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(rows_of(out.path()), db.rows);
    }
  }
}

}  // namespace
