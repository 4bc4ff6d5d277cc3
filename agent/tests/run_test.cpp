// The agent converting databases of the Oracle stand-in, run as a user runs
// it: console lines and their streams, the log file, exit statuses, the
// destination modes, and the files read back with independent DBF readers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/folder_database.h"
#include "dbf/table_file.h"
#include "engine/tests/dbf_read_back.h"
#include "testing/files.h"
#include "testing/programs.h"
#include "testing/stand_in.h"

namespace {

using strings = std::vector<std::string>;
using namespace std::string_literals;

const char* const shop_sql = R"(
CREATE TABLE ITEMS (ID NUMBER(6) PRIMARY KEY, NAME VARCHAR2(20), PRICE NUMBER(8,2),
  ADDED DATE, NOTE CLOB);
INSERT INTO ITEMS VALUES (1, 'Hammer', 12.5, TO_DATE('2024-01-31 10:20:30', 'YYYY-MM-DD HH24:MI:SS'), 'Steel head');
INSERT INTO ITEMS VALUES (2, 'Saw', NULL, NULL, NULL);
INSERT INTO ITEMS VALUES (3, NULL, 3, TO_DATE('1950-06-01', 'YYYY-MM-DD'), 'x');
CREATE TABLE EMPTY_ONE (ID NUMBER(4));
CREATE TABLE "ORDER HISTORY" (ID NUMBER(4));
INSERT INTO "ORDER HISTORY" VALUES (1);
INSERT INTO "ORDER HISTORY" VALUES (2);
CREATE TABLE ORDER_HISTORY (ID NUMBER(4));
INSERT INTO ORDER_HISTORY VALUES (7);
)";

const std::string all_four =
    "Converting database SHOP(4 tables)\n"
    "Converting table ITEMS(3 records)\n"
    "Converting table EMPTY_ONE(0 records)\n"
    "Converting table ORDER HISTORY(2 records)\n"
    "Converting table ORDER_HISTORY(1 records)\n";

std::string python_dump(const std::string& dbf) {
  const std::string script =
      std::string(required_env("TARNWELL_SOURCE_DIR")) + "/testing/dbfread_dump.py";
  const run_result r = run_program("/usr/bin/python3", {script, "--summary", dbf});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

class agent_run : public testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_ / "services";
    make_folder(home_, 0755);
    set_env("ORAEMU_HOME", home_.c_str());
    dest_ = dir_ / "out";
  }

  // Runs the agent as user A of service SHOP into dest_, with more options.
  run_result agent(strings args, std::vector<std::string> env = {}) {
    strings all = {"--src=SHOP", "--oraclu=A", "--oraclp=pw", "--dest=" + dest_};
    all.insert(all.end(), args.begin(), args.end());
    return raw_agent(all, std::move(env));
  }
  run_result raw_agent(const strings& args, std::vector<std::string> env = {}) {
    env.push_back("ORAEMU_HOME=" + home_);
    return run_program(required_env("TARNWELLAGENT"), args, {env, dir_.path(), ""});
  }

  std::string file(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(file(name), std::ios::binary) << content;
  }

  temp_dir dir_;
  std::string home_;
  std::string dest_;
};

TEST_F(agent_run, converts_a_whole_database_and_independent_readers_agree) {
  make_service("SHOP", "A", "pw", shop_sql);
  const run_result r = agent({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, all_four);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dbf_files(dest_), (strings{"EMPTY_ONE", "ITEMS", "ORDER_HISTORY", "ORDER_HISTORY000"}));

  EXPECT_EQ(python_dump(dest_ + "/ITEMS.dbf"),
            "records 3\n"
            "fields ID:N:11 NAME:C:21 PRICE:N:10 ADDED:T:8 NOTE:M:10\n"
            "1 | Hammer | 12.5 | 2024-01-31 10:20:30 | Steel head\n"
            "2 | Saw |  |  | \n"
            "3 |  | 3 | 1950-06-01 00:00:00 | x\n");
  EXPECT_EQ(python_dump(dest_ + "/ORDER_HISTORY000.dbf"), "records 2\nfields ID:N:6\n1\n2\n");

  // shapelib's dbfdump, a second reader, sees the same records.
  const run_result dump = run_program("/usr/bin/dbfdump", {dest_ + "/ORDER_HISTORY.dbf"});
  EXPECT_EQ(dump.status, 0);
  EXPECT_NE(dump.out.find("ID"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("7"), std::string::npos) << dump.out;
}

// Legal values at the edge of their columns: each record arrives whole and
// every value as Oracle holds it. A number field is sized for every value
// its column can hold (NUMBER(p,-s) has p + s digits, FLOAT(b) is a double),
// and a decimal past what a 96-bit decimal holds (more than 28 places, 38
// digits) keeps its exact digits instead of becoming 0 or an exponent form.
TEST_F(agent_run, legal_numbers_at_the_edge_of_their_columns_keep_their_records) {
  make_service("SHOP", "A", "pw",
               "CREATE TABLE NUMS (ID NUMBER(2), R2 NUMBER(2,-2), R10 NUMBER(10,-2), F FLOAT(10),\n"
               "  TINY NUMBER(30,29), TINIER NUMBER(38,37), WIDE NUMBER(38,2));\n"
               "INSERT INTO NUMS VALUES (1, -9900, 999999999900, 1.23E11, 1E-29, -1E-37,\n"
               "  999999999999999999999999999999999999.99);\n"
               "INSERT INTO NUMS VALUES (2, 9900, -999999999900, -1.5E-7, 0.5, 0.1234567890123456789012345678901234567,\n"
               "  -1.25);\n");
  const run_result r = agent({"--logfile=" + file("run.log")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Converting database SHOP(1 tables)\nConverting table NUMS(2 records)\n");
  const std::string log = read_file(file("run.log"));
  EXPECT_EQ(log.find("failed"), std::string::npos) << log;

  // dbfread: every record, the fields sized for their columns.
  const std::string dump = python_dump(dest_ + "/NUMS.dbf");
  EXPECT_EQ(dump.substr(0, dump.find('\n', dump.find('\n') + 1) + 1),
            "records 2\nfields ID:N:4 R2:N:6 R10:M:10 F:B:8 TINY:N:32 TINIER:N:40 WIDE:N:40\n");
  EXPECT_NE(dump.find("\n1 | -9900 | 999999999900 | 123000000000 | "), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n2 | 9900 | -999999999900 | -1.5e-07 | 0.5 | "), std::string::npos) << dump;

  // The exact digits, right-aligned in the numeric fields.
  const std::string bytes = read_file(dest_ + "/NUMS.dbf");
  // The sign takes the last place of NUMBER(38,37)'s N 40.
  const strings fields = {" 0.00000000000000000000000000001", "-0.0000000000000000000000000000000000001",
                          " 999999999999999999999999999999999999.99",
                          " 0.1234567890123456789012345678901234567", std::string(35, ' ') + "-1.25"};
  for (const std::string& field : fields)
    EXPECT_NE(bytes.find(field), std::string::npos) << field;
}

TEST_F(agent_run, the_log_holds_only_this_runs_level_3_lines_and_no_password) {
  make_service("SHOP", "A", "s3cret-pw", shop_sql);
  write("run.log", "left from an earlier run\r\n");
  const run_result r = raw_agent({"--logfile=" + file("run.log"), "--src=SHOP", "--oraclu=A",
                                  "--oraclp=s3cret-pw", "--dest=" + dest_, "--tab_file=" + file("none")});
  // The missing list file ends the run: its message is the log's last line.
  EXPECT_EQ(r.status, early_end_status);
  EXPECT_EQ(read_file(file("run.log")),
            "Table names file does not exist.\nPlease verify the correct path/name was given.\r\n");

  const run_result ok = raw_agent({"--logfile=" + file("run.log"), "--src=SHOP", "--oraclu=A",
                                   "--oraclp=s3cret-pw", "--dest=" + dest_});
  ASSERT_EQ(ok.status, 0) << ok.out << ok.err;
  const std::string log = read_file(file("run.log"));
  EXPECT_EQ(log.find("earlier run"), std::string::npos);
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  // Detail lines (levels 1 and 2) stay out.
  EXPECT_EQ(log.find("parse_cmd_line"), std::string::npos);
  EXPECT_EQ(log.find("::ctor"), std::string::npos);

  // Every line ends with "\r\n"; the stamps' own line feed comes first.
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(log.substr(at, end - at));
  EXPECT_EQ(at, log.size()) << "text after the last line end";
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front().rfind("Conversion started on ", 0), 0u);
  EXPECT_EQ(lines.front().back(), '\n');
  EXPECT_EQ(lines.back().rfind("Conversion ended on ", 0), 0u);
  EXPECT_EQ(lines[1], "Text encoding of the DBF files: UTF-8");
  EXPECT_EQ(lines[2], "Converting database SHOP (4 tables)");
  EXPECT_EQ(lines[3], "Converting table ITEMS (3 records)");
}

TEST_F(agent_run, table_list_files) {
  make_service("SHOP", "A", "pw", shop_sql);
  struct {
    std::string name;
    strings lists;  // contents of one or two list files, in option order
    std::string out;
    std::string err;
  } cases[] = {
      // Only empty lines: an empty list, so every table.
      {"empty lines", {"\n\n\r\n\n"}, all_four, ""},
      // Looked up exactly as written: a leading space, or another case, is
      // another name.
      {"exact names",
       {" ITEMS\nitems\nEMPTY_ONE\n"},
       "Converting database SHOP(3 tables)\nConverting table EMPTY_ONE(0 records)\n",
       "Table  ITEMS not exists\nTable items not exists\n"},
      // The second file's list replaces the first.
      {"two files",
       {"ITEMS\n", "ORDER_HISTORY\r\nORDER HISTORY"},
       "Converting database SHOP(2 tables)\nConverting table ORDER_HISTORY(1 records)\n"
       "Converting table ORDER HISTORY(2 records)\n",
       ""},
      // A name ends at a NUL byte, for the look-up and the messages alike.
      {"NUL bytes",
       {"EMPTY_ONE\0 and more\n\0ITEMS\nITEMS\0\r\nBOGUS\0X\n"s},
       "Converting database SHOP(3 tables)\nConverting table EMPTY_ONE(0 records)\n"
       "Converting table ITEMS(3 records)\n",
       "Table BOGUS not exists\n"},
      // A line of 255 characters or more keeps its first 254.
      {"long line",
       {std::string(300, 'X') + "\nEMPTY_ONE\n"},
       "Converting database SHOP(2 tables)\nConverting table EMPTY_ONE(0 records)\n",
       "Table " + std::string(254, 'X') + " not exists\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    strings args;
    for (std::size_t i = 0; i < c.lists.size(); ++i) {
      const std::string name = "list" + std::to_string(i) + ".txt";
      write(name, c.lists[i]);
      args.push_back("--tab_file=" + file(name));
    }
    const run_result r = agent(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(agent_run, destination_preparation) {
  make_service("SHOP", "A", "pw", shop_sql);
  make_service("SHOP", "B", "pw", "CREATE TABLE OTHER (ID NUMBER(4));\nINSERT INTO OTHER VALUES (1);\n");

  // Three levels deep, of which only the first exists.
  dest_ = dir_ / "level1/level2/level3";
  make_folder(dir_ / "level1", 0755);
  ASSERT_EQ(agent({"--tab_file=" + file("items")}).status, early_end_status);  // no list: nothing made yet
  EXPECT_FALSE(dir_exists(dir_ / "level1/level2"));
  write("items", "ITEMS\n");
  ASSERT_EQ(agent({"--tab_file=" + file("items")}).status, 0);
  EXPECT_EQ(dbf_files(dest_), strings{"ITEMS"});

  // Modes 1 to 3 leave the folder's other tables; mode 0 empties it of
  // tables (other files stay).
  dest_ = dir_ / "out";
  write("out-note", "");
  struct {
    const char* mode;
    strings files;
  } cases[] = {
      {"--mode=1", {"ITEMS", "OTHER"}},
      {"--mode=2", {"ITEMS", "OTHER"}},
      {"--mode=3", {"ITEMS", "OTHER"}},
      {"--mode=0", {"ITEMS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::filesystem::remove_all(dest_);
    ASSERT_EQ(raw_agent({"--src=SHOP", "--oraclu=B", "--oraclp=pw", "--dest=" + dest_}).status, 0);
    write("out/notes.txt", "keep me");
    const run_result r = agent({c.mode, "--tab_file=" + file("items")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(dbf_files(dest_), c.files);
    EXPECT_EQ(read_file(dest_ + "/notes.txt"), "keep me");
  }

  // A path through a folder that does not exist names the folder the run
  // makes; every step uses that one folder, on the first run and the next.
  dest_ = dir_ / "missing/../target";
  for (const char* mode : {"--mode=0", "--mode=3"}) {
    SCOPED_TRACE(mode);
    const run_result r = agent({mode, "--tab_file=" + file("items")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(dir_exists(dir_ / "missing"));
  EXPECT_EQ(read_dbf(dir_ / "target", "ITEMS").rows.size(), 6u);

  // A file is not a destination; this is found after logging on.
  dest_ = file("out-note");
  const run_result f = agent({});
  EXPECT_EQ(f.status, early_end_status);
  EXPECT_EQ(f.err, "You should enter path to DBF database, not a file name\n");
  EXPECT_EQ(f.out, "");
}

TEST_F(agent_run, modes_against_an_existing_destination) {
  std::string old_rows, new_rows;
  for (int i = 1; i <= 10; ++i) old_rows += "INSERT INTO T VALUES (" + std::to_string(i) + ", 1);\n";
  for (int i = 1; i <= 5; ++i) new_rows += "INSERT INTO T VALUES (" + std::to_string(100 + i) + ", 2);\n";
  make_service("SHOP", "OLD", "pw", "CREATE TABLE T (ID NUMBER(6), N NUMBER(2));\n" + old_rows);
  make_service("SHOP", "A", "pw", "CREATE TABLE T (ID NUMBER(6), N NUMBER(2));\n" + new_rows);
  make_service("SHOP", "WIDE", "pw",
               "CREATE TABLE T (ID NUMBER(6), N NUMBER(12));\nINSERT INTO T VALUES (1, 2);\n");
  struct {
    std::string user;
    const char* mode;
    std::string out;
    int records;
  } cases[] = {
      {"A", "--mode=3", "Converting database SHOP(1 tables)\nConverting table T(5 records)\n", 15},
      {"A", "--mode=2", "Converting database SHOP(1 tables)\n", 10},
      {"A", "--mode=1", "Converting database SHOP(1 tables)\nConverting table T(5 records)\n", 5},
      // An 8-byte integer column is written to a memo field; the table is
      // still replaced, not left empty.
      {"WIDE", "--mode=1", "Converting database SHOP(1 tables)\nConverting table T(1 records)\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user + " " + c.mode);
    std::filesystem::remove_all(dest_);
    ASSERT_EQ(raw_agent({"--src=SHOP", "--oraclu=OLD", "--oraclp=pw", "--dest=" + dest_}).status, 0);
    const run_result r =
        raw_agent({"--src=SHOP", "--oraclu=" + c.user, "--oraclp=pw", "--dest=" + dest_, c.mode});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    const std::string dump = python_dump(dest_ + "/T.dbf");
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "records " + std::to_string(c.records));
  }
}

TEST_F(agent_run, failures_inside_tables_are_reported_and_the_run_goes_on) {
  std::string rows;
  for (int i = 1; i <= 40; ++i) rows += "INSERT INTO BIG VALUES (" + std::to_string(i) + ");\n";
  make_service("SHOP", "A", "pw",
               "CREATE TABLE BIG (ID NUMBER(6));\n" + rows +
                   "CREATE TABLE AFTER (ID NUMBER(6));\nINSERT INTO AFTER VALUES (1);\n");
  make_service("SHOP", "NARROW", "pw",
               "CREATE TABLE T (ID NUMBER(6), AMOUNT NUMBER(2));\nINSERT INTO T VALUES (1, 10);\n");
  make_service("SHOP", "WIDE", "pw",
               "CREATE TABLE T (ID NUMBER(6), AMOUNT NUMBER(9));\nINSERT INTO T VALUES (2, 5);\n"
               "INSERT INTO T VALUES (3, 12345);\nINSERT INTO T VALUES (4, 7);\n");

  // The server fails the 21st fetch of BIG's rows: BIG keeps the 20 records
  // read before it, and the run goes on. A lost connection is made again
  // after a second, and BIG converted again from its start.
  struct {
    std::string fail;
    std::string out;
    std::string big_records;
  } cases[] = {
      {"fetch/from \"BIG\":21:1722",
       "Converting database SHOP(2 tables)\nConverting table BIG(40 records)\nError:\n"
       "BIG: ORA-01722: invalid number \nConverting table AFTER(1 records)\n",
       "records 20"},
      {"fetch/from \"BIG\":21:3113",
       "Converting database SHOP(2 tables)\nConverting table BIG(40 records)\nError:\n"
       "BIG: ORA-03113: end-of-file on communication channel \n"
       "Connection to Oracle lost, logging on again in 1 s (attempt 1 of 3)\n"
       "Converting table BIG(40 records)\nConverting table AFTER(1 records)\n",
       "records 40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail);
    std::filesystem::remove_all(dest_);
    const run_result r = agent({}, {"ORAEMU_FAIL=" + c.fail});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    const std::string big = python_dump(dest_ + "/BIG.dbf");
    EXPECT_EQ(big.substr(0, big.find('\n')), c.big_records);
    EXPECT_EQ(dbf_files(dest_), (strings{"AFTER", "BIG"}));
  }

  // One record too wide for the field it is merged into: reported with its
  // number; the records before and after it are written.
  std::filesystem::remove_all(dest_);
  ASSERT_EQ(raw_agent({"--src=SHOP", "--oraclu=NARROW", "--oraclp=pw", "--dest=" + dest_}).status, 0);
  const run_result m =
      raw_agent({"--src=SHOP", "--oraclu=WIDE", "--oraclp=pw", "--dest=" + dest_, "--mode=3"});
  EXPECT_EQ(m.status, 0);
  EXPECT_EQ(m.out,
            "Converting database SHOP(1 tables)\nConverting table T(3 records)\nError:\n"
            "T, record #2: Number is too long for its field\n");
  EXPECT_EQ(python_dump(dest_ + "/T.dbf"),
            "records 3\nfields ID:N:11 AMOUNT:N:4\n1 | 10\n2 | 5\n4 | 7\n");
}

// A value the client cuts (ORA-01406) is an error for its record alone: the
// record is left out, never written shorter, and the table goes on.
TEST_F(agent_run, a_value_the_client_cuts_leaves_out_its_record) {
  make_service("SHOP", "A", "pw",
               "CREATE TABLE T (ID NUMBER(4), NOTE VARCHAR2(40));\n"
               "INSERT INTO T VALUES (1, 'short');\n"
               "INSERT INTO T VALUES (2, 'a value far longer than twenty');\n"
               "INSERT INTO T VALUES (3, 'fine');\n");
  const run_result r = agent({}, {"ORAEMU_CUT_TEXT=20"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Converting database SHOP(1 tables)\nConverting table T(3 records)\nError:\n"
            "T, record #2: ORA-01406: fetched column value was truncated (column NOTE); the record "
            "is left out.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(python_dump(dest_ + "/T.dbf"), "records 2\nfields ID:N:6 NOTE:C:41\n1 | short\n3 | fine\n");
}

// A client that keeps its own character set whatever it is asked for would
// lose characters: the run stops before it begins, saying so.
TEST_F(agent_run, a_client_that_refuses_unicode_stops_the_run) {
  make_service("SHOP", "A", "pw", shop_sql);
  const run_result r = agent({}, {"ORAEMU_CLIENT_CHARSET=WE8MSWIN1252"});
  EXPECT_EQ(r.status, early_end_status);
  EXPECT_EQ(r.out,
            "Error:\nThe Oracle client did not accept Unicode (AL32UTF8) as its character set: it "
            "reports character set 178 and national character set 178. Characters would be lost. "
            "Install Oracle client 9.2 or later.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(dir_exists(dest_));
}

TEST_F(agent_run, definitions_only_and_silent) {
  make_service("SHOP", "A", "pw", shop_sql);
  const run_result r = agent({"--tab_def", "--silent", "--blob2memo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(python_dump(dest_ + "/ITEMS.dbf"),
            "records 0\nfields ID:N:11 NAME:C:21 PRICE:N:10 ADDED:T:8 NOTE:M:10\n");
}

TEST_F(agent_run, logon_errors_show_their_friendly_text_and_end_with_255) {
  make_service("SHOP", "A", "pw", shop_sql);
  make_service("LOCKED", "A", "pw", "");
  oraemu_tool(home_, {"lock-user", "LOCKED", "A"});
  struct {
    std::string service;
    std::string password;
    int fail_code;  // 0: none
    std::string env;
    std::string message;
  } cases[] = {
      {"SHOP", "wrong", 0, "", "Invalid user name or password."},
      {"NOSUCH", "pw", 0, "", "Oracle data source does not exist. Check to verify the correct name was given."},
      {"LOCKED", "pw", 0, "",
       "Wrong password was entered the maximum number of times or the DBA has locked the account."},
      {"SHOP", "pw", 12541, "",
       "ORA-12541: no listener. For more information see Troubleshooting article of the product "
       "documentation."},
      {"SHOP", "pw", 12545, "",
       "ORA-12545: connect failed because target host or object does not exist. For more "
       "information see Troubleshooting article of the product documentation."},
      {"SHOP", "pw", 12514, "",
       "Cannot resolve Oracle service name. Check to verify the correct name was given. "},
      {"SHOP", "pw", 12500, "",
       "ORA-12500: the listener could not start a server process. For more information see "
       "Troubleshooting article of the product documentation."},
      {"SHOP", "pw", 12505, "",
       "ORA-12505: the program could not resolve service name. For more information see "
       "Troubleshooting article of the product documentation."},
      // No client library at all: a level-1 error.
      {"SHOP", "pw", 0, "TARNWELL_OCI_LIBRARY=" + file("no-such-library.so"),
       "The Oracle client and networking components were not found. These components are "
       "supplied by the Oracle Corporation and are part of the Oracle Version 7.3.4 (or later) "
       "client software installation. You will be unable to use this program until these "
       "components have been installed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    oraemu_tool(home_, {"fail-logon", "SHOP", std::to_string(c.fail_code)});
    std::vector<std::string> env;
    if (!c.env.empty()) env.push_back(c.env);
    const strings args = {"--src=" + c.service, "--oraclu=A", "--oraclp=" + c.password,
                          "--dest=" + dest_};
    const run_result r = raw_agent(args, env);
    EXPECT_EQ(r.status, early_end_status);
    if (c.env.empty()) {
      EXPECT_EQ(r.out, "Error:\n" + c.message + "\n");
    } else {
      // What was tried follows on a line of its own.
      EXPECT_EQ(r.out.rfind("Error:\n" + c.message + "\nLooked for ", 0), 0u) << r.out;
    }
    EXPECT_EQ(r.err, "");
    // The destination is prepared only after logging on.
    EXPECT_FALSE(dir_exists(dest_));

    strings silent = args;
    silent.push_back("--silent");
    const run_result s = raw_agent(silent, env);
    EXPECT_EQ(s.status, early_end_status);
    EXPECT_EQ(s.out + s.err, "");
  }
}

TEST_F(agent_run, killed_mid_table_it_leaves_tables_that_open_with_the_records_they_count) {
  // 100,000 rows with a memo each, far more than is written before the kill.
  std::string sql = "CREATE TABLE DIGITS (D NUMBER(1));\n";
  for (int d = 0; d < 10; ++d) sql += "INSERT INTO DIGITS VALUES (" + std::to_string(d) + ");\n";
  sql +=
      "CREATE TABLE BIG (ID NUMBER(9), NAME VARCHAR2(30), NOTE CLOB);\n"
      "INSERT INTO BIG SELECT a.D*10000 + b.D*1000 + c.D*100 + e.D*10 + f.D, "
      "'row ' || TO_CHAR(a.D*10000 + b.D*1000 + c.D*100 + e.D*10 + f.D), "
      "'note ' || TO_CHAR(f.D) FROM DIGITS a, DIGITS b, DIGITS c, DIGITS e, DIGITS f;\n";
  make_service("SHOP", "A", "pw", sql);

  const strings args = {"--src=SHOP", "--oraclu=A", "--oraclp=pw", "--dest=" + dest_};
  const pid_t pid = start_program(required_env("TARNWELLAGENT"), args,
                                  {{"ORAEMU_HOME=" + home_}, dir_.path(), ""}, file("stdout"),
                                  file("stderr"));
  // Wait until BIG holds some records, then kill without warning.
  const std::string big = dest_ + "/BIG.dbf";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct stat st {};
  while (!(stat(big.c_str(), &st) == 0 && st.st_size > 20000) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill_program(pid);
  ASSERT_EQ(wait_program(pid), killed_status) << "the agent ended before it was killed";

  for (const std::string& name : dbf_files(dest_)) {
    SCOPED_TRACE(name);
    const std::string path = dest_ + "/" + name + ".dbf";
    uint32_t counted = 0, header = 0, length = 0;
    {
      // Ours: open, and read every counted record with its memo.
      dbf_database db(dest_, dbf_database::flag_read_only);
      std::unique_ptr<udb_table> t = db.get_table(name, dbf_recordset::open_read);
      auto& rs = dynamic_cast<dbf_recordset&>(*t);
      counted = rs.record_count();
      header = rs.header_length();
      length = rs.record_length();
      uint32_t read = 0;
      for (rs.first(); rs.fetch_row(); rs.next(), ++read) {
        const udb_record* r = rs.get_item();
        ASSERT_NE(r, nullptr);
        if (name == "BIG") {
          EXPECT_EQ((*r)[0].to_string(), std::to_string(read));
          EXPECT_EQ((*r)[2].to_string(), "note " + std::to_string(read % 10));
        }
      }
      EXPECT_EQ(read, counted);
    }
    if (name == "BIG") {
      EXPECT_GT(counted, 0u);
    }

    // No partial record: the file ends on a record boundary. A record is
    // written whole before the count that includes it, so a kill between
    // the two leaves one complete record the count does not include yet
    // (the next append writes over it).
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    ASSERT_GE(static_cast<uint64_t>(st.st_size), header);
    EXPECT_EQ((st.st_size - header) % length, 0u);
    const uint64_t complete = (st.st_size - header) / length;
    EXPECT_TRUE(complete == counted || complete == counted + 1u)
        << complete << " complete records, " << counted << " counted";

    // Independent readers. dbfdump goes by the header's count, as we do;
    // dbfread reads every complete record up to the end of the file, memo
    // texts included.
    const run_result dump = run_program("/usr/bin/dbfdump", {path});
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(static_cast<uint64_t>(std::count(dump.out.begin(), dump.out.end(), '\n')),
              counted + 1u);
    const std::string py = python_dump(path);
    EXPECT_EQ(py.substr(0, py.find('\n')), "records " + std::to_string(complete));
    EXPECT_EQ(static_cast<uint64_t>(std::count(py.begin(), py.end(), '\n')), complete + 2u);
  }
}

}  // namespace
