// Faults from the server, injected by the OCI stand-in (ORAEMU_FAIL): the
// connection breaks, or one call fails, in the middle of a table, on a
// describe, on a dictionary query, on a LOB read and at logon.
//
// Each time the agent must report the error with its table. A call that
// fails alone costs its table and the run goes on with the next one. A
// broken connection is made again (after a wait of one second) and the
// table converted again from its start, so that every table ends complete.
// The agent ends with the status of the error's level, and leaves only
// table files that open in every reader and hold exactly the records read,
// each one complete and correct.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "systest/system_test_support.h"

namespace {

// T1: 200 rows with a CLOB; T2: 50 rows; T3: 5 rows. Listed in this order.
const oracle_service& service() {
  static const oracle_service s(table_sql("T1", 200) + table_sql("T2", 50, false) +
                                table_sql("T3", 5, false));
  return s;
}

std::map<std::string, bool> has_clob{{"T1", true}, {"T2", false}, {"T3", false}};

const char* const broken = "ORA-03114: not connected to ORACLE";
const char* const eof = "ORA-03113: end-of-file on communication channel";

struct fault_case {
  const char* what;
  const char* fail;                   // ORAEMU_FAIL
  std::map<std::string, int> tables;  // records each table file must hold; absent: no file
  std::vector<std::string> reports;   // in order
  int status = 0;
};

void run_case(const fault_case& c) {
  SCOPED_TRACE(std::string(c.what) + " (ORAEMU_FAIL=" + c.fail + ")");
  temp_dir work;
  write_file(work / "tables.txt", "T1\nT2\nT3\n");
  const std::string dest = work / "dest";
  const run_result r = service().agent({"--dest=" + dest, "--tab_file=" + (work / "tables.txt")},
                                       {std::string("ORAEMU_FAIL=") + c.fail});
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  EXPECT_EQ(reports_of(r.out), c.reports) << r.out;
  EXPECT_EQ(r.err, "");
  // A broken connection is announced before the one new logon it needs,
  // and no later call meets it.
  const bool breaks = !c.reports.empty() && contains(c.reports.front(), eof);
  EXPECT_EQ(contains(r.out, "Connection to Oracle lost, logging on again in 1 s (attempt 1 of 3)\n"),
            breaks)
      << r.out;
  EXPECT_FALSE(contains(r.out, "attempt 2 of 3")) << r.out;
  EXPECT_FALSE(contains(r.out, broken)) << r.out;

  const dbf_views views = check_destination(dest).ours;
  std::map<std::string, int> counts;
  for (const auto& [name, v] : views) counts[name] = static_cast<int>(v.count);
  EXPECT_EQ(counts, c.tables);
  for (const auto& [name, v] : views) {
    for (std::size_t i = 0; i < v.rows.size(); ++i)
      ASSERT_EQ(v.rows[i], standard_row(static_cast<int>(i + 1), has_clob[name]))
          << name << " record " << i + 1;
  }
}

// What the data-dictionary and data statements of one table hold: the
// table's data query names it as "T1", its dictionary queries as 'T1'.
TEST(ServerFaults, ConnectionBreaksOrOneCallFails) {
  const std::map<std::string, int> all{{"T1", 200}, {"T2", 50}, {"T3", 5}};
  const std::vector<fault_case> cases = {
      {"no fault", "", all, {}},
      // The 51st row of T1 never arrives: T1 is converted again.
      {"connection breaks at a fetch in the middle of a table", "fetch/FROM \"T1\":51:3113", all,
       {std::string("T1: ") + eof}},
      {"connection breaks at the first fetch of the last table", "fetch/FROM \"T3\":1:3113", all,
       {std::string("T3: ") + eof}},
      // A failure that leaves the connection up: only T1 suffers.
      {"one fetch fails in the middle of a table",
       "fetch/FROM \"T1\":120:1002",
       {{"T1", 119}, {"T2", 50}, {"T3", 5}},
       {"T1: ORA-01002: fetch out of sequence"}},
      {"connection breaks on a describe", "describe/FROM \"T2\":1:3113", all,
       {std::string("T2: ") + eof}},
      {"one describe fails", "describe/FROM \"T2\":1:942",
       {{"T1", 200}, {"T3", 5}},
       {"T2: ORA-00942: table or view does not exist"}},
      // The dictionary queries of a table name it between single quotes.
      {"connection breaks on a dictionary query", "fetch/'T2':1:3113", all,
       {std::string("T2: ") + eof}},
      {"a dictionary query fails", "execute/'T2':1:942",
       {{"T1", 200}, {"T3", 5}},
       {"T2: ORA-00942: table or view does not exist"}},
      {"the row count fails", "execute/COUNT(*) FROM \"T3\":1:3113", all,
       {std::string("T3: ") + eof}},
      // Each row of T1 reads its CLOB in one call: the 31st read belongs
      // to row 31.
      {"connection breaks on a LOB read", "lob:31:3113", all, {std::string("T1: ") + eof}},
      {"one LOB read fails", "lob:31:1002",
       {{"T1", 30}, {"T2", 50}, {"T3", 5}},
       {"T1: ORA-01002: fetch out of sequence"}},
  };
  for (const fault_case& c : cases) run_case(c);
}

// A describe that fails after the first column: the statement is freed
// with some of its columns never described.
TEST(ServerFaults, ConnectionBreaksOnALaterColumnsDescribe) {
  run_case({"connection breaks on the describe of a later column", "describe/FROM \"T1\":2:3113",
            {{"T1", 200}, {"T2", 50}, {"T3", 5}},
            {std::string("T1: ") + eof}});
  run_case({"one describe of a later column fails", "describe/FROM \"T1\":3:942",
            {{"T2", 50}, {"T3", 5}},
            {"T1: ORA-00942: table or view does not exist"}});
}

// A failed logon is reported with Oracle's friendly text and nothing is
// converted; the destination is not even created. The agent ends with 255
// there, so that scripts can tell that nothing was converted.
TEST(ServerFaults, LogonFails) {
  struct logon_case {
    const char* fail;
    const char* report;
  };
  const logon_case cases[] = {
      {"logon:1:1017", "Invalid user name or password."},
      {"logon:1:12541",
       "ORA-12541: no listener. For more information see Troubleshooting article of the product "
       "documentation."},
      {"logon:1:3113", eof},
      // The table list is read as part of the logon: a list cut short by
      // an error must not pass for the whole list.
      {"fetch/user_tables:1:3113", eof},
      {"fetch/user_tables:1:1002", "ORA-01002: fetch out of sequence"},
  };
  for (const logon_case& c : cases) {
    SCOPED_TRACE(c.fail);
    temp_dir work;
    const std::string dest = work / "dest";
    const run_result r = service().agent({"--dest=" + dest}, {std::string("ORAEMU_FAIL=") + c.fail});
    EXPECT_EQ(r.status, early_end_status);
    EXPECT_EQ(reports_of(r.out), std::vector<std::string>{c.report}) << r.out;
    EXPECT_FALSE(dir_exists(dest));
  }
}

}  // namespace
