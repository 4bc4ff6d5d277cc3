// The agent's command line, run as a user runs it: what each mistake prints,
// on which stream, and the exit status. None of these reach Oracle.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/programs.h"

namespace {

const std::string usage =
    "TARNWELLAGENT v1.1\n"
    "Usage: TARNWELLAGENT.EXE OPTIONS\n"
    "\n"
    "   --blob2memo    convert Oracle BLOB into DBF MEMO\n"
    "   --dest=...     path to destination DBF database\n"
    "   --encoding=... text encoding of the DBF files: auto (the default, the one\n"
    "                  that holds every character of the database), utf-8, or a\n"
    "                  code page: 437, 850, 852, 866, 874, 932, 936, 949, 950,\n"
    "                  1250, 1251, 1252, 1253, 1254, 1257\n"
    "   --help         display this help message and exit\n"
    "   --logfile=...  path to the file where execution trace will be written\n"
    "   --mode=...     how to process an existing DBF database\n"
    "                  (0 - overwrite the entire database, 1 - overwrite existing\n"
    "                  tables only, 2 - skip existing tables, 3 - merge)\n"
    "   --oraclu=...   Oracle user name\n"
    "   --oraclp=...   Oracle user password\n"
    "                  (--oraclp=- reads it from standard input; without\n"
    "                  --oraclp it is read from TARNWELL_ORACLE_PASSWORD)\n"
    "   --silent       disable program output\n"
    "   --src=...      Oracle database name\n"
    "   --tab_def      convert table definitions only\n"
    "   --tab_file=... file containing the list of tables to convert\n"
    "                  (one table name per line)\n"
    "\n"
    "NOTES:\n"
    "   1) If you omit 'tab_file' parameter, all database tables will be converted\n"
    "   2) If you omit 'mode' parameter, default mode 'overwrite the entire\n"
    "      database' will be used.\n"
    "   3) Command line parameters that contain spaces should be enclosed in\n"
    "      quotes (for example --dest=\"my database\")\n";

struct expected {
  std::vector<std::string> args;
  std::string err;  // standard error, whole
  std::string out;  // standard output, whole
};

void check(const std::vector<expected>& cases) {
  const std::string agent = required_env("TARNWELLAGENT");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const run_result r = run_program(agent, c.args);
    EXPECT_EQ(r.status, early_end_status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(agent_options, usage_and_silence) {
  check({
      {{}, usage, ""},
      {{"--help"}, usage, ""},
      {{"--helpme", "--src=ORCL"}, usage, ""},
      // --silent acts when visited: before --help it silences the usage
      // text, after it it comes too late.
      {{"--silent", "--help"}, "", ""},
      {{"--help", "--silent"}, usage, ""},
      // Alone, the missing service name is reported silently.
      {{"--silent"}, "", ""},
      {{"--silently"}, "", ""},
      // Unmatched arguments lead to the usage text once all were visited.
      {{"--dest", "--src=ORCL"}, usage, ""},
      {{"--DEST=/tmp", "--src=ORCL"}, usage, ""},
      {{"--src=ORCL", "--dest=/tmp", "extra"}, usage, ""},
  });
}

TEST(agent_options, mode_must_be_exactly_0_to_3) {
  std::vector<expected> cases;
  for (const char* bad : {"01", "+3", "3x", "4", "", " 1", "-1", "00", "99999999999999999999"})
    cases.push_back({{"--src=ORCL", std::string("--mode=") + bad, "--dest=/tmp"},
                     "Invalid merge/overwrite mode\n", ""});
  // A mistake later on the line is not reached after the first one ends it.
  cases.push_back({{"--mode=7", "--tab_file=/no/such/file"}, "Invalid merge/overwrite mode\n", ""});
  check(cases);
}

TEST(agent_options, missing_service_destination_and_list_file) {
  check({
      {{"--dest=/tmp"}, "You should enter Oracle database name\n", ""},
      {{"--src=ORCL"}, "You should enter path to destination DBF database\n", ""},
      {{"--src=ORCL", "--dest="}, "You should enter path to destination DBF database\n", ""},
      {{"--src=ORCL", "--dest=/tmp", "--tab_file=/no/such/list"},
       "Table names file does not exist.\nPlease verify the correct path/name was given.\n", ""},
      // A folder is not a list file.
      {{"--tab_file=/tmp", "--src=ORCL", "--dest=/tmp"},
       "Table names file does not exist.\nPlease verify the correct path/name was given.\n", ""},
      {{"--silent", "--tab_file=/no/such/list"}, "", ""},
  });
}

TEST(agent_options, log_file_problems_are_reported_by_the_error_handler) {
  const temp_dir dir;
  check({
      {{"--logfile=" + dir / "missing/agent.log", "--src=ORCL", "--dest=/tmp"},
       "",
       "Error:\nLogfile path does not exist. Please verify the correct path was given.\n"},
      {{"--silent", "--logfile=" + dir / "missing/agent.log"}, "", ""},
  });
  // An empty value leaves the log off: neither the working folder nor the
  // default log beside the program gets a file.
  const std::string agent = required_env("TARNWELLAGENT");
  const std::string default_log = agent + ".log";
  unlink(default_log.c_str());
  const run_result r = run_program(agent, {"--logfile=", "--dest=/tmp"}, {{}, dir.path(), ""});
  EXPECT_EQ(r.err, "You should enter Oracle database name\n");
  EXPECT_TRUE(std::filesystem::is_empty(path_of(dir.path()))) << "the folder is not empty";
  EXPECT_NE(access(default_log.c_str(), F_OK), 0);
}

TEST(agent_options, the_21st_unmatched_argument_is_an_internal_error) {
  std::vector<std::string> args(21, "stray");
  args.push_back("--silent");
  const run_result r = run_program(required_env("TARNWELLAGENT"), args);
  EXPECT_EQ(r.status, early_end_status);
  // Shown even when silent would have been asked for, and said once.
  EXPECT_EQ(r.out, "Internal error: \ncode=746b5f636d646c695c3532\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
