// The agent killed (SIGKILL) at random moments of a run, 50 times: every
// table and memo file left must open in our reader and in the independent
// readers, and each table's record count must match its complete records,
// which are the first rows of its source table.
//
// Each run starts over in the same destination (mode 0), so kills also land
// while the previous run's tables are deleted. The moments are random; the
// seed is printed, and SYSTEST_SEED repeats a sequence.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "systest/system_test_support.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int kills = 50;

// T1: 150 rows with a CLOB (two round trips per row); T2: 150 rows.
const oracle_service& service() {
  static const oracle_service s(table_sql("T1", 150) + table_sql("T2", 150, false));
  return s;
}

std::map<std::string, bool> has_clob{{"T1", true}, {"T2", false}};

// Every round trip sleeps this long, so a run lasts long enough to be hit
// anywhere.
const std::string latency = "ORAEMU_LATENCY_US=300";

TEST(Kill, FilesLeftAreWholeAfterAKillAtAnyMoment) {
  unsigned seed = std::random_device{}();
  if (const char* s = std::getenv("SYSTEST_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  std::printf("SYSTEST_SEED=%u\n", seed);
  std::mt19937 random(seed);

  temp_dir work;
  const std::string dest = work / "dest";
  const std::string out = work / "out", err = work / "err";

  // The shortest of three whole runs gives the length of a run.
  auto run_length = std::chrono::microseconds::max();
  for (int i = 0; i < 3; ++i) {
    const auto t0 = clock_type::now();
    const run_result whole = service().agent({"--dest=" + dest}, {latency});
    run_length = std::min(run_length,
                          std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - t0));
    ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
  }
  std::printf("a whole run takes %lld us\n", static_cast<long long>(run_length.count()));

  // Moments from the start of the process to a little past a whole run.
  // A run that ends before its moment was shorter than thought (the machine
  // got less busy): later moments stay within it.
  long long longest = run_length.count() * 11 / 10;
  int killed = 0, tables_seen = 0, records_seen = 0;
  for (int i = 0; i < kills; ++i) {
    const long long at = std::uniform_int_distribution<long long>(0, longest)(random);
    SCOPED_TRACE("kill " + std::to_string(i + 1) + " at " + std::to_string(at) + " us");
    const pid_t pid = service().start_agent({"--dest=" + dest}, {latency}, out, err);
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    kill(pid, SIGKILL);
    const int status = wait_program(pid);
    if (status == 128 + SIGKILL) {
      ++killed;
    } else {
      ASSERT_EQ(status, 0) << read_file(out) << read_file(err);
      longest = std::max(at, 1000LL);
    }

    // A record written whole but not yet counted may be seen by dbfread,
    // which reads up to the end of the file: it must then be the next row.
    const dest_check seen = check_destination(dest, 1);
    for (const auto& [name, v] : seen.ours) {
      ++tables_seen;
      records_seen += static_cast<int>(v.count);
      ASSERT_TRUE(has_clob.count(name)) << "unexpected table file " << name;
      for (std::size_t r = 0; r < v.rows.size(); ++r)
        ASSERT_EQ(v.rows[r], standard_row(static_cast<int>(r + 1), has_clob[name])) << name << " record " << r + 1;
      const auto other = seen.dbfread.find(name);
      if (other != seen.dbfread.end() && other->second.rows.size() > v.rows.size()) {
        const std::size_t extra = v.rows.size();
        EXPECT_EQ(other->second.rows[extra], standard_row(static_cast<int>(extra + 1), has_clob[name]))
            << name << ": the record past the count is not whole";
      }
    }
    if (testing::Test::HasFatalFailure()) return;
  }
  std::printf("%d of %d runs killed; %d table files and %d records checked\n", killed, kills,
              tables_seen, records_seen);
  // Most moments fall inside a run, or the loop tested little.
  EXPECT_GE(killed, kills / 2);
}

}  // namespace
