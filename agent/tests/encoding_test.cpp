// Text arriving whole in the DBF files whatever NLS_LANG says (the agent
// asks the client for Unicode, so only the database's own character set
// decides what a value can hold), written in the encoding chosen ("auto":
// the one that holds the database's set), declared in header byte 29 and
// the ".cpg" file, with one report per table for the values written with
// "?". Read back with dbfread, as its users read such tables.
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

// The fields of a table, as dbfread lists them: "NAME:TYPE:LENGTH ...".
std::string fields_of(const std::string& dbf) {
  const std::string dump = std::string(required_env("TARNWELL_SOURCE_DIR")) + "/testing/dbfread_dump.py";
  const run_result r = run_program("/usr/bin/python3", {dump, "--summary", dbf});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t start = r.out.find("fields ");
  return start == std::string::npos ? r.out : r.out.substr(start + 7, r.out.find('\n', start) - start - 7);
}

// What dbfread makes of T.dbf's V and N fields with no encoding argument
// (it then follows the header's language driver id), or with the one the
// ".cpg" file names; one line per record, in UTF-8.
std::string dbfread_text(const std::string& dbf, bool by_cpg) {
  const std::string program =
      "import sys\n"
      "from dbfread import DBF\n"
      "path, by_cpg = sys.argv[1], sys.argv[2] == '1'\n"
      "kw = {'encoding': open(path[:-4] + '.cpg').read()} if by_cpg else {}\n"
      "sys.stdout.reconfigure(encoding='utf-8')\n"
      "for r in DBF(path, **kw):\n"
      "    print('%s|%s' % (r['V'], r['N'] or ''))\n";
  const run_result r = run_program("/usr/bin/python3", {"-c", program, dbf, by_cpg ? "1" : "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(encoding, every_character_the_database_holds_arrives_whatever_nls_lang_says) {
  const std::string ten_cjk = repeat(kNihongo, 4).substr(0, 30);
  const std::string unicode_rows = "table\tT\t5\nrow\t1\tplain\t" + repeat(kUmlaut, 20) + "\t" + ten_cjk + "\t" +
                                   kLongText + "\nrow\t2\t" + kMuller + "\t\t\t\n" + "row\t3\t" + kOmega +
                                   "\t\t\t\n" + "row\t4\t" + kNihongo + "\t\t\t\n" + "row\t5\t" + kEmoji + "\t\t\t\n";
  // A WE8MSWIN1252 database stored "?" for what it lacks, and its tables
  // are written in code page 1252, which lacks the national column's CJK.
  const std::string ae(1, '\xE4');
  const std::string western_rows = "table\tT\t5\nrow\t1\tplain\t" + repeat(ae, 20) + "\t" + std::string(10, '?') +
                                   "\t" + repeat(ae, 27500) + "\nrow\t2\tM\xFCller\t\t\t\n" +
                                   "row\t3\t?????\t\t\t\n" + "row\t4\t???\t\t\t\n" + "row\t5\t?\t\t\t\n";
  const std::string western_report =
      "Error:\nT: Values written with \"?\" for characters code page 1252 does not have: 1 (fields N).";
  struct database {
    const char* charset;
    std::vector<std::string> args;  // more options
    const std::string& rows;
    const char* cpg;
    char language_driver;
    std::string report;  // "" for none
    std::string read_back;  // by dbfread, as UTF-8
    const char* fields;     // the text fields as wide as the encoding needs
  };
  const std::vector<database> databases = {
      {"AL32UTF8", {}, unicode_rows, "UTF-8", 0, "",
       "plain|" + ten_cjk + "\n" + kMuller + "|\n" + kOmega + "|\n" + kNihongo + "|\n" + kEmoji + "|\n",
       "ID:N:4 V:C:41 C:C:81 N:C:41 L:M:10"},
      {"WE8MSWIN1252", {}, western_rows, "1252", 0x03, western_report,
       "plain|??????????\n" + kMuller + "|\n?????|\n???|\n?|\n", "ID:N:4 V:C:41 C:C:21 N:C:11 L:M:10"},
      // Code page 1252 chosen for a Unicode database: the same bytes, but
      // here the DBF side replaced the Greek, Japanese and emoji too.
      {"AL32UTF8", {"--encoding=1252"}, western_rows, "1252", 0x03,
       "Error:\nT: Values written with \"?\" for characters code page 1252 does not have: 4 (fields V, N).",
       "plain|??????????\n" + kMuller + "|\n?????|\n???|\n?|\n", "ID:N:4 V:C:41 C:C:21 N:C:11 L:M:10"},
  };
  const std::vector<const char*> nls_langs = {nullptr, "AMERICAN_AMERICA.WE8MSWIN1252", "AMERICAN_AMERICA.AL32UTF8"};
  for (const database& db : databases) {
    service_home home;
    write_file(home.file("t.sql"), script());
    ASSERT_EQ(home.checked_tool({std::string("--charset=") + db.charset, "setup", "SHOP", "A", "pw", home.file("t.sql")}),
              0);
    for (const char* nls_lang : nls_langs) {
      SCOPED_TRACE(std::string(db.charset) + (db.args.empty() ? "" : " " + db.args[0]) + ", NLS_LANG " +
                   (nls_lang ? nls_lang : "unset"));
      temp_dir out;
      std::vector<std::string> env = {"ORAEMU_HOME=" + home.path()};
      if (nls_lang) env.push_back(std::string("NLS_LANG=") + nls_lang);
      std::vector<std::string> args = {"--src=SHOP", "--oraclu=A", "--oraclp=pw", "--dest=" + out.path()};
      args.insert(args.end(), db.args.begin(), db.args.end());
      const run_result r = run_program(required_env("TARNWELLAGENT"), args, {env, out.path(), ""});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.find("Error:") == std::string::npos, db.report.empty()) << r.out;
      if (!db.report.empty()) {
        EXPECT_NE(r.out.find(db.report), std::string::npos) << r.out;
      }
      EXPECT_EQ(rows_of(out.path()), db.rows);
      EXPECT_EQ(read_file(out / "T.cpg"), db.cpg);
      EXPECT_EQ(read_file(out / "T.dbf").at(29), db.language_driver);
      EXPECT_EQ(dbfread_text(out / "T.dbf", db.language_driver == 0), db.read_back);
      EXPECT_EQ(fields_of(out / "T.dbf"), db.fields);
    }
  }
}

}  // namespace
