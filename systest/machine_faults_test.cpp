// Faults from the machine: the destination fills up, the destination
// folder is read-only, a table file is locked by its permissions.
//
// A full disk is a file-size limit on the agent (prlimit --fsize, with
// SIGXFSZ ignored so that a write past the limit fails instead of killing
// the process). Read-only folders need a user the permission bits apply
// to: root ignores them, so those runs go through setpriv as "nobody".
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "systest/system_test_support.h"

namespace {

// T1: 60 rows with a CLOB; T2: 50 rows; T3: 5 rows.
const oracle_service& service() {
  static const oracle_service s(table_sql("T1", 60) + table_sql("T2", 50, false) +
                                table_sql("T3", 5, false));
  return s;
}

std::map<std::string, bool> has_clob{{"T1", true}, {"T2", false}, {"T3", false}};

// T2 as written: 3 fields (N 11, C 41) give a header of 32 + 2 × 32 + 1
// bytes and records of 1 + 11 + 41 bytes.
constexpr int t2_header = 97;
constexpr int t2_record = 53;

// Every table file holds the first records of its source table, each one
// complete; answers the record counts.
std::map<std::string, int> converted(const std::string& dest, int extra_allowed = 0) {
  std::map<std::string, int> counts;
  for (const auto& [name, v] : check_destination(dest, extra_allowed).ours) {
    counts[name] = static_cast<int>(v.count);
    for (std::size_t i = 0; i < v.rows.size(); ++i)
      EXPECT_EQ(v.rows[i], standard_row(static_cast<int>(i + 1), has_clob[name]))
          << name << " record " << i + 1;
  }
  return counts;
}

// Every file of a folder with its bytes and permission bits.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& f : files_under(folder)) {
    struct stat st {};
    stat((folder + "/" + f).c_str(), &st);
    files[f] = std::to_string(st.st_mode & 07777) + ":" + read_file(folder + "/" + f);
  }
  return files;
}

class ignore_xfsz {
 public:
  ignore_xfsz() { old_ = signal(SIGXFSZ, SIG_IGN); }
  ~ignore_xfsz() { signal(SIGXFSZ, old_); }

 private:
  sighandler_t old_;
};

std::vector<std::string> file_limit(long bytes) {
  return {"/usr/bin/prlimit", "--fsize=" + std::to_string(bytes)};
}

const std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};

// The destination fills up while a table is written: the table is reported
// with "Cannot write into file" (a level-1 error: the agent ends with 255),
// the tables before it are whole, and the one that failed holds exactly the
// records that fitted.
TEST(MachineFaults, DestinationFillsUp) {
  ignore_xfsz xfsz;
  struct limit_case {
    long limit;
    std::string list;                   // the table-list file
    std::map<std::string, int> tables;  // -1: any count above 0, checked record by record
    const char* failed;                 // the table reported
  };
  const limit_case cases[] = {
      // T2 first: it stops at the record that crosses the limit.
      {t2_header + 20 * t2_record + 30, "T2\nT1\n", {{"T2", 20}}, "T2"},
      {t2_header + 35 * t2_record, "T2\nT3\n", {{"T2", 35}}, "T2"},
      // T1's memo file outgrows the limit before its table file does.
      {6000, "T1\nT2\n", {{"T1", -1}}, "T1"},
      // T2 fits whole; T1 fails.
      {3000, "T2\nT1\nT3\n", {{"T2", 50}, {"T1", -1}}, "T1"},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + ", tables " + c.list);
    temp_dir work;
    write_file(work / "tables.txt", c.list);
    const std::string dest = work / "dest";
    const run_result r = service().agent({"--dest=" + dest, "--tab_file=" + (work / "tables.txt")}, {},
                                         file_limit(c.limit));
    EXPECT_EQ(r.status, early_end_status) << r.out << r.err;
    EXPECT_EQ(reports_of(r.out), std::vector<std::string>{std::string(c.failed) + ": Cannot write into file"})
        << r.out;
    std::map<std::string, int> counts = converted(dest);
    for (auto& [name, n] : counts) {
      const auto want = c.tables.find(name);
      if (want != c.tables.end() && want->second == -1) {
        EXPECT_GT(n, 0) << name;
        EXPECT_LT(n, 60) << name;
        n = -1;
      }
    }
    EXPECT_EQ(counts, c.tables);
  }
}

// What did not fit of a record is not left in the file, so a reader that
// reads records up to the end of the file finds only whole ones.
TEST(MachineFaults, DestinationFullLeavesNoPartRecord) {
  ignore_xfsz xfsz;
  for (long limit : {t2_header + 20L * t2_record + 1, t2_header + 20L * t2_record + 30}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    temp_dir work;
    write_file(work / "tables.txt", "T2\n");
    const std::string dest = work / "dest";
    const run_result r = service().agent({"--dest=" + dest, "--tab_file=" + (work / "tables.txt")}, {},
                                         file_limit(limit));
    EXPECT_EQ(r.status, early_end_status) << r.out << r.err;
    EXPECT_EQ(converted(dest, 0), (std::map<std::string, int>{{"T2", 20}}));
  }
}

// The limit is hit while the header of a new table is written: the table
// must not be left as a file no reader can open.
TEST(MachineFaults, DestinationFullBeforeTheHeaderFits) {
  ignore_xfsz xfsz;
  // The limit counts for the agent's standard output too (a file here):
  // the limits leave room for its lines.
  struct header_case {
    long limit;
    const char* table;
  };
  for (const header_case& c : {header_case{72, "T2"}, header_case{96, "T2"}, header_case{100, "T1"},
                               header_case{128, "T1"}}) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + ", table " + c.table);
    temp_dir work;
    write_file(work / "tables.txt", std::string(c.table) + "\n");
    const std::string dest = work / "dest";
    const run_result r = service().agent({"--dest=" + dest, "--tab_file=" + (work / "tables.txt")}, {},
                                         file_limit(c.limit));
    EXPECT_EQ(r.status, early_end_status) << r.out << r.err;
    EXPECT_EQ(reports_of(r.out), std::vector<std::string>{std::string(c.table) + ": Cannot write into file"})
        << r.out;
    EXPECT_EQ(converted(dest), (std::map<std::string, int>{}));
  }
}

// The destination folder is read-only, or one table file is: the table is
// reported and ends the run (a level-1 file error), and nothing that was
// there before is changed.
TEST(MachineFaults, ReadOnlyFolderOrLockedTableFile) {
  struct ro_case {
    const char* what;
    std::vector<std::string> args;
    std::string list;  // the table-list file
    mode_t folder_mode;
    mode_t t2_mode;
    std::string report;
    std::vector<std::string> new_files;  // files the run may add
  };
  const std::vector<ro_case> cases = {
      {"a new table in a read-only folder", {"--mode=3"}, "T1\nT2\n", 0555, 0644,
       "T1: Error opening file", {}},
      {"skip existing tables in a read-only folder: nothing to write", {"--mode=2"}, "T2\nT3\n",
       0555, 0644, "", {}},
      {"overwrite an existing table in a read-only folder", {"--mode=1"}, "T2\nT3\n", 0555, 0644,
       "T2: Permission denied", {}},
      // The folder is writable, T2.dbf is not: T1 is written, T2 ends it.
      {"merge into a locked table file", {"--mode=3"}, "T1\nT2\nT3\n", 0777, 0444,
       "T2: Error opening file", {"T1.dbf", "T1.dbt", "T1.cpg"}},
  };
  for (const ro_case& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir work;
    const std::string dest = work / "dest";
    // The folder as an earlier run left it: T2 and T3 whole, all files
    // writable by their owner only.
    write_file(work / "old.txt", "T2\nT3\n");
    ASSERT_EQ(service().agent({"--dest=" + dest, "--tab_file=" + (work / "old.txt")}).status, 0);
    chmod((dest + "/T2.dbf").c_str(), c.t2_mode);
    chmod(dest.c_str(), c.folder_mode);
    const auto before = snapshot(dest);

    write_file(work / "tables.txt", c.list);
    std::vector<std::string> args{"--dest=" + dest, "--tab_file=" + (work / "tables.txt")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const run_result r = service().agent(args, {}, as_nobody);

    chmod(dest.c_str(), 0755);
    if (c.report.empty()) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(reports_of(r.out), std::vector<std::string>{}) << r.out;
    } else {
      EXPECT_EQ(r.status, early_end_status) << r.out << r.err;
      EXPECT_EQ(reports_of(r.out), std::vector<std::string>{c.report}) << r.out;
    }
    auto after = snapshot(dest);
    for (const std::string& f : c.new_files) {
      EXPECT_EQ(after.count(f), 1u) << f;
      after.erase(f);
    }
    EXPECT_EQ(after, before);
    converted(dest);
  }
}

// A table file the running user cannot read is still a table: mode 2 skips
// it, modes 1 and 3 report it, mode 0 reports that it could not delete it,
// and none of them replaces it. As root the file is root's (mode 600) and
// the agent runs as "nobody"; otherwise the file is the user's own, made
// unreadable.
TEST(MachineFaults, AnUnreadableTableIsNeverReplaced) {
  const bool root = geteuid() == 0;
  has_clob["Y"] = true;
  static const oracle_service old_rows(table_sql("Y", 2));
  static const oracle_service new_rows(table_sql("Y", 1));
  struct unreadable_case {
    const char* mode;
    mode_t folder_mode;  // anyone may write; 01777 also keeps others' files
    int status;
    std::vector<std::string> reports;
  };
  const unreadable_case cases[] = {
      {"--mode=2", 0777, 0, {}},
      {"--mode=3", 0777, 255, {"Y: Error opening file"}},
      {"--mode=1", 0777, 255, {"Y: Permission denied"}},
      {"--mode=0", 01777, 255, {"These table files could not be deleted: Y.dbf (Operation not permitted)"}},
  };
  for (const unreadable_case& c : cases) {
    SCOPED_TRACE(c.mode);
    if (!root && std::string(c.mode) == "--mode=0") {
      std::printf("mode 0 skipped: only root can leave a file the agent may not delete in a folder it may write\n");
      continue;
    }
    temp_dir work;
    const std::string dest = work / "dest";
    ASSERT_EQ(old_rows.agent({"--dest=" + dest}).status, 0);
    chmod((dest + "/Y.dbf").c_str(), 0600);
    const auto before = snapshot(dest);
    struct stat owner_before {};
    stat((dest + "/Y.dbf").c_str(), &owner_before);
    if (!root) chmod((dest + "/Y.dbf").c_str(), 0);
    chmod(dest.c_str(), c.folder_mode);

    const run_result r = new_rows.agent({"--dest=" + dest, c.mode}, {}, root ? as_nobody : std::vector<std::string>{});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(reports_of(r.out), c.reports) << r.out;
    EXPECT_FALSE(contains(r.out, "Converting table Y")) << r.out;

    chmod((dest + "/Y.dbf").c_str(), 0600);
    EXPECT_EQ(snapshot(dest), before);
    struct stat owner_after {};
    stat((dest + "/Y.dbf").c_str(), &owner_after);
    EXPECT_EQ(owner_after.st_uid, owner_before.st_uid);
    EXPECT_EQ(converted(dest), (std::map<std::string, int>{{"Y", 2}}));
  }
}

}  // namespace
