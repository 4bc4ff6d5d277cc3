// Helpers of the whole-system tests: a service of the OCI stand-in made
// from a SQL script, agent runs against it (optionally under a wrapper such
// as prlimit or setpriv), and the DBF files of a destination as our own
// reader and two independent readers (dbfread, dbfdump) see them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/programs.h"
#include "testing/stand_in.h"

// Where the built programs and the tools are (from the environment CTest
// sets up).
struct sys_tools {
  std::string agent;   // tarnwellagent
  std::string oraemu;  // the stand-in's tool
  std::string oci;     // the stand-in's client library
  std::string source;  // the repository
  static const sys_tools& get();
};

// One service of the stand-in in a folder of its own, usable by every user
// (tests that drop root's rights read it too), made with the shared
// stand-in helpers.
class oracle_service {
 public:
  static constexpr const char* name = "ORCL";
  static constexpr const char* user = "scott";

  // Creates the service and the user and runs `sql` as that user; a failed
  // script fails the test that builds the service.
  explicit oracle_service(const std::string& sql, std::string password = "tiger");

  const std::string& home() const { return home_.path(); }
  const std::string& password() const { return password_; }

  // The agent with --src, --oraclu and --oraclp of this service and `args`
  // (a later --oraclp= among them wins),
  // the stand-in's environment plus `env`, run under `wrapper` (a command
  // and its arguments that runs the agent, e.g. prlimit) when given.
  run_result agent(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                   const std::vector<std::string>& wrapper = {}) const;
  // The same, started without waiting.
  pid_t start_agent(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::string& out_file, const std::string& err_file) const;

  // Runs one statement with the tool and answers its output.
  std::string query(const std::string& sql) const;

 private:
  std::vector<std::string> agent_env(const std::vector<std::string>& env) const;
  std::vector<std::string> with_logon(const std::vector<std::string>& args) const;
  std::string password_;
  temp_dir home_;
};

// One table file of a destination as one reader saw it. Field values are
// texts with surrounding spaces removed; a null or empty value is "".
struct dbf_view {
  bool opened = false;
  std::string error;  // why it could not be opened or read
  uint32_t count = 0;  // records the reader delivered
  bool memo_missing = false;  // ours only: the memo file was not found
  std::vector<std::string> fields;  // ours only: the field names
  std::vector<std::vector<std::string>> rows;
};
using dbf_views = std::map<std::string, dbf_view>;  // by file name, without ".dbf"

// Every ".dbf" file of `folder`, each read to the end.
dbf_views read_with_ours(const std::string& folder);
dbf_views read_with_dbfread(const std::string& folder);
// dbfdump shows record lines only; `rows` stays empty, `count` is the
// number of record lines and `opened` whether it ended with status 0.
dbf_views read_with_dbfdump(const std::string& folder);

// Checks that every table file of `folder` opens in all three readers, that
// they agree on the records, that a table with memo fields has its memo
// file, and that every memo file left opens. dbfread reads records up to
// the end of the file whatever the header's count says: up to
// `extra_allowed` records past the count are tolerated there (and left to
// the caller to judge). Failures are reported through gtest.
struct dest_check {
  dbf_views ours;
  dbf_views dbfread;
};
dest_check check_destination(const std::string& folder, int extra_allowed = 0);

// The names in `folder` (files and folders), sorted.
std::vector<std::string> folder_entries(const std::string& folder);

// Every file under `root`, recursively, as paths relative to it.
std::vector<std::string> files_under(const std::string& root);

// The rows of the standard table written by table_sql(): ID, NAME, NOTE.
std::vector<std::string> standard_row(int id, bool with_clob = true);

// A table of `rows` rows with a number, a text and a CLOB column; row i
// (from 1) holds i, "n<i>" and a text of 7 × i bytes.
std::string table_sql(const std::string& table, int rows, bool with_clob = true);

// The reports of a run: the line after each "Error:" line, without the
// spaces that replaced the message's line ends.
std::vector<std::string> reports_of(const std::string& out);

// Whether `haystack` holds `needle`.
inline bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}
