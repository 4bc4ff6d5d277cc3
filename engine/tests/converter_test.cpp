// The conversion driver against real parts: services of the Oracle
// stand-in, loaded through TARNWELL_OCI_LIBRARY as the programs load it, and
// a real destination folder read back with the DBF reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <new>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/error_handler.h"
#include "engine/converter.h"
#include "engine/tests/dbf_read_back.h"
#include "ora/session.h"
#include "testing/files.h"
#include "testing/stand_in.h"
#include "udb/database.h"

namespace {

struct process_ended {
  int status;
};

// Keeps every report; a level-1 error ends the run (the wizard's way), so
// a test sees it instead of losing its process.
class kept_reports : public error_presenter {
 public:
  bool serious_error_ends_process() const override { return false; }
  void show_internal_error(const std::string& m) override { shown.push_back("internal: " + m); }
  void show_serious_error(const std::string& r) override { shown.push_back(r); }
  bool show_recoverable_error(const std::string& r, bool&) override {
    shown.push_back(r);
    if (on_recoverable) on_recoverable();
    return true;
  }
  std::function<void()> on_recoverable;
  [[noreturn]] void end_process(int status) override { throw process_ended{status}; }
  std::vector<std::string> shown;
};

class event_log : public conversion_events {
 public:
  void conversion_started() override { log.push_back("started"); }
  void run_started(const std::string& s, int n) override {
    log.push_back("run " + s + " " + std::to_string(n));
  }
  void table_missing(const std::string& t) override { log.push_back("missing " + t); }
  void table_started(const std::string& t, int n) override {
    log.push_back("table " + t + " " + std::to_string(n));
    if (on_table) on_table(t);
  }
  void reconnecting(int attempt, int attempts, int wait) override {
    log.push_back("reconnect " + std::to_string(attempt) + "/" + std::to_string(attempts) + " " +
                  std::to_string(wait));
  }
  void run_failed(const std::string& m) override { log.push_back("failed " + m); }
  std::vector<std::string> log;
  std::function<void(const std::string&)> on_table;
};

struct run_request {
  program_kind kind = program_kind::agent;
  std::string user = "A";
  int32_t mode = 0;
  std::vector<std::string> tables;
  bool definitions_only = false;
  std::function<void(const std::string&)> on_table;  // called at each table start
  std::function<void()> on_recoverable;  // called at each recoverable error, on the run's thread
  // When not empty, a second thread reads the progress all through the run,
  // as the wizard's timer does, and counts readings whose table name is
  // not one of these (or empty) or whose percentage is out of range.
  std::vector<std::string> watch_names;
  std::string fail;  // ORAEMU_FAIL for the run's own logon and the later ones
};

struct run_outcome {
  std::vector<std::string> events;
  std::vector<std::string> reports;
  conversion_progress_view progress;
  int bad_readings = 0;
  int readings = 0;
  bool ended_early = false;
};

class conversion : public testing::Test {
 protected:
  void SetUp() override {
    set_env("ORAEMU_HOME", dir_.path().c_str());
    dest_ = dir_ / "dest";
    make_folder(dest_, 0755);
  }

  run_outcome convert(const run_request& req) {
    run_outcome out;
    kept_reports presenter;
    presenter.on_recoverable = req.on_recoverable;
    error_handler handler(oracle_error_count, oracle_error_table, presenter);
    event_log events;
    events.on_table = req.on_table;
    {
      tarnwell_convertor driver(req.kind);
      driver.set_events(&events);
      driver.set_oracle_params("SHOP", req.user, "pw");
      driver.set_destination(dest_);
      driver.set_mode(req.mode);
      driver.set_tables(req.tables);
      driver.set_definitions_only(req.definitions_only);
      // New logons after a lost connection follow at once.
      driver.set_reconnect_waits(std::vector<std::chrono::milliseconds>(3));
      // Read at the environment's set-up, the first logon's.
      if (req.fail.empty())
        set_env("ORAEMU_FAIL", nullptr);
      else
        set_env("ORAEMU_FAIL", req.fail.c_str());
      driver.connect_oracle_server();
      set_env("ORAEMU_FAIL", nullptr);

      std::atomic<bool> done{false};
      std::thread watcher;
      if (!req.watch_names.empty())
        watcher = std::thread([&] {
          do {
            const conversion_progress_view v = driver.progress().view();
            bool known = v.table.empty();
            for (const auto& n : req.watch_names) known = known || v.table == n;
            if (!known || v.percent() < 0 || v.percent() > 100) ++out.bad_readings;
            ++out.readings;
          } while (!done.load());
        });
      driver.run();
      done = true;
      if (watcher.joinable()) watcher.join();
      out.progress = driver.progress().view();
      out.ended_early = driver.ended_early();
    }
    out.events = events.log;
    out.reports = presenter.shown;
    return out;
  }

  std::size_t records(const std::string& table) { return read_dbf(dest_, table).rows.size(); }

  temp_dir dir_;
  std::string dest_;
};

using strings = std::vector<std::string>;

const char* const shop_sql = R"(
CREATE TABLE ITEMS (ID NUMBER(6) PRIMARY KEY, NAME VARCHAR2(20), PRICE NUMBER(8,2), NOTE CLOB);
INSERT INTO ITEMS VALUES (1, 'Hammer', 12.5, 'Steel head');
INSERT INTO ITEMS VALUES (2, 'Saw', NULL, NULL);
INSERT INTO ITEMS VALUES (3, NULL, 3, 'x');
CREATE TABLE EMPTY_ONE (ID NUMBER(4));
CREATE TABLE "ORDER HISTORY" (ID NUMBER(4));
INSERT INTO "ORDER HISTORY" VALUES (1);
INSERT INTO "ORDER HISTORY" VALUES (2);
CREATE TABLE ORDER_HISTORY (ID NUMBER(4));
INSERT INTO ORDER_HISTORY VALUES (7);
)";

TEST_F(conversion, an_empty_list_converts_every_source_table_in_the_agent) {
  make_service("SHOP", "A", "pw", shop_sql);

  run_request req;
  req.watch_names = {"ITEMS", "EMPTY_ONE", "ORDER HISTORY", "ORDER_HISTORY"};
  const run_outcome out = convert(req);
  EXPECT_EQ(out.bad_readings, 0);
  EXPECT_GT(out.readings, 0);

  EXPECT_EQ(out.events, (strings{"started", "run SHOP 4", "table ITEMS 3", "table EMPTY_ONE 0",
                                 "table ORDER HISTORY 2", "table ORDER_HISTORY 1"}));
  EXPECT_TRUE(out.reports.empty()) << out.reports.front();
  EXPECT_EQ(dbf_files(dest_), (strings{"EMPTY_ONE", "ITEMS", "ORDER_HISTORY", "ORDER_HISTORY000"}));

  // The listed name with a space gets a generated name; the later listed
  // ORDER_HISTORY keeps its own.
  EXPECT_EQ(records("ORDER_HISTORY000"), 2u);
  EXPECT_EQ(records("ORDER_HISTORY"), 1u);
  EXPECT_EQ(records("EMPTY_ONE"), 0u);
  const dbf_rows items = read_dbf(dest_, "ITEMS");
  EXPECT_EQ(items.fields, (strings{"ID", "NAME", "PRICE", "NOTE"}));
  ASSERT_EQ(items.rows.size(), 3u);
  EXPECT_EQ(items.rows[0][1], "Hammer");
  EXPECT_EQ(items.rows[0][3], "Steel head");
  EXPECT_EQ(items.rows[2][3], "x");

  // After the run: finished, the run's counters back to 0, the last
  // table's name and record counters kept.
  EXPECT_TRUE(out.progress.finished);
  EXPECT_EQ(out.progress.tables, 0);
  EXPECT_EQ(out.progress.table_index, 0);
  EXPECT_EQ(out.progress.table, "ORDER_HISTORY");
  EXPECT_EQ(out.progress.records, 1);
  EXPECT_EQ(out.progress.record, 1);
}

TEST_F(conversion, listed_tables_missing_or_empty_lists_by_program) {
  make_service("SHOP", "A", "pw", shop_sql);
  struct {
    program_kind kind;
    strings tables;
    strings events;
    strings files;
  } cases[] = {
      // The wizard converts nothing for an empty list.
      {program_kind::wizard, {}, {"started", "run SHOP 0"}, {}},
      // The agent reports a listed table the source lacks, including a
      // name that differs only by a leading space or by case.
      {program_kind::agent,
       {" ITEMS", "items", "EMPTY_ONE"},
       {"started", "run SHOP 3", "missing  ITEMS", "missing items", "table EMPTY_ONE 0"},
       {"EMPTY_ONE"}},
  };
  for (const auto& c : cases) {
    run_request req;
    req.kind = c.kind;
    req.tables = c.tables;
    const run_outcome out = convert(req);
    EXPECT_EQ(out.events, c.events);
    EXPECT_EQ(dbf_files(dest_), c.files);
    EXPECT_TRUE(out.progress.finished);
  }
}

TEST_F(conversion, modes_against_an_existing_destination) {
  std::string old_rows, new_rows;
  for (int i = 1; i <= 10; ++i)
    old_rows += "INSERT INTO T VALUES (" + std::to_string(i) + ", 'old " + std::to_string(i) + "');\n";
  for (int i = 1; i <= 5; ++i)
    new_rows += "INSERT INTO T VALUES (" + std::to_string(100 + i) + ", 'new');\n";
  make_service("SHOP", "OLD", "pw",
               "CREATE TABLE T (ID NUMBER(6), NOTE CLOB);\n" + old_rows +
                   "CREATE TABLE KEEP (ID NUMBER(4));\nINSERT INTO KEEP VALUES (1);\n");
  make_service("SHOP", "NEW", "pw", "CREATE TABLE T (ID NUMBER(6), NOTE CLOB);\n" + new_rows);

  struct {
    int32_t mode;
    std::size_t records;
    std::string first_id;
    strings events;
  } cases[] = {
      {1, 5, "101", {"started", "run SHOP 1", "table T 5"}},
      // Skipped without a table-start event.
      {2, 10, "1", {"started", "run SHOP 1"}},
      {3, 15, "1", {"started", "run SHOP 1", "table T 5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    run_request first;
    first.user = "OLD";
    convert(first);
    ASSERT_EQ(records("T"), 10u);

    run_request second;
    second.user = "NEW";
    second.mode = c.mode;
    const run_outcome out = convert(second);
    EXPECT_EQ(out.events, c.events);
    EXPECT_TRUE(out.reports.empty());
    // What the finish page reports.
    EXPECT_EQ(out.progress.converted, c.mode == 2 ? 0 : 1);
    EXPECT_EQ(out.progress.skipped, c.mode == 2 ? 1 : 0);
    EXPECT_EQ(out.progress.failed, 0);
    EXPECT_EQ(out.progress.records_written, c.mode == 2 ? 0 : 5);
    const dbf_rows t = read_dbf(dest_, "T");
    ASSERT_EQ(t.rows.size(), c.records);
    EXPECT_EQ(t.rows.front()[0], c.first_id);
    EXPECT_EQ(t.rows.back()[1], c.mode == 2 ? "old 10" : "new");
    // Tables the run does not list are left alone in modes 1 to 3.
    EXPECT_EQ(records("KEEP"), 1u);

    // The next case starts from a fresh destination.
    for (const auto& f : dbf_files(dest_)) std::remove((dest_ + "/" + f + ".dbf").c_str());
    std::remove((dest_ + "/T.dbt").c_str());
  }
}

TEST_F(conversion, mode_1_replaces_a_table_whose_8_byte_integers_live_in_a_memo) {
  // NUMBER(12) becomes a memo field holding the number's text; the new table
  // must still take the records instead of being left empty.
  make_service("SHOP", "A", "pw",
               "CREATE TABLE T (ID NUMBER(6), BIG NUMBER(12));\nINSERT INTO T VALUES (1, 2);\n"
               "CREATE TABLE U (ID NUMBER(6));\nINSERT INTO U VALUES (1);\n");
  run_request req;
  req.mode = 1;
  const run_outcome out = convert(req);
  EXPECT_EQ(out.reports, strings{});
  EXPECT_EQ(out.events, (strings{"started", "run SHOP 2", "table T 1", "table U 1"}));
  EXPECT_EQ(records("T"), 1u);
  EXPECT_EQ(records("U"), 1u);
}

TEST_F(conversion, definitions_only_creates_every_table_empty) {
  make_service("SHOP", "A", "pw", shop_sql);
  run_request req;
  req.definitions_only = true;
  const run_outcome out = convert(req);
  EXPECT_EQ(out.events.size(), 6u);
  for (const auto& t : dbf_files(dest_)) EXPECT_EQ(records(t), 0u) << t;
  EXPECT_EQ(read_dbf(dest_, "ITEMS").fields, (strings{"ID", "NAME", "PRICE", "NOTE"}));
}

TEST_F(conversion, a_record_that_fails_is_reported_and_the_records_around_it_are_kept) {
  // The destination's AMOUNT is N(4); merging a wider source number into it
  // fails for the one record that does not fit.
  make_service("SHOP", "NARROW", "pw",
               "CREATE TABLE T (ID NUMBER(6), AMOUNT NUMBER(2));\nINSERT INTO T VALUES (1, 10);\n");
  make_service("SHOP", "WIDE", "pw",
               "CREATE TABLE T (ID NUMBER(6), AMOUNT NUMBER(9));\n"
               "INSERT INTO T VALUES (2, 5);\nINSERT INTO T VALUES (3, 12345);\n"
               "INSERT INTO T VALUES (4, 7);\n");
  run_request narrow;
  narrow.user = "NARROW";
  convert(narrow);
  run_request wide;
  wide.user = "WIDE";
  wide.mode = 3;
  const run_outcome out = convert(wide);
  EXPECT_EQ(out.reports, (strings{"T, record #2: Number is too long for its field"}));
  // The failed record is not counted as written; the table is converted.
  EXPECT_EQ(out.progress.records_written, 2);
  EXPECT_EQ(out.progress.converted, 1);
  const dbf_rows t = read_dbf(dest_, "T");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][0], "1");
  EXPECT_EQ(t.rows[1][0], "2");
  EXPECT_EQ(t.rows[2][0], "4");
  EXPECT_EQ(t.rows[2][1], "7");
}

TEST_F(conversion, a_stop_request_ends_the_run_quietly_and_undoes_the_table_it_created) {
  make_service("SHOP", "A", "pw", shop_sql);
  for (const int32_t mode : {0, 1, 3}) {
    SCOPED_TRACE(mode);
    for (const auto& f : dbf_files(dest_)) std::remove((dest_ + "/" + f + ".dbf").c_str());
    std::remove((dest_ + "/ITEMS.dbt").c_str());
    run_request req;
    req.mode = mode;
    req.tables = {"ORDER HISTORY", "ITEMS", "ORDER_HISTORY"};
    req.on_table = [](const std::string& t) {
      if (t == "ITEMS") tarnwell_convertor::instance().request_stop();
    };
    const run_outcome out = convert(req);
    EXPECT_TRUE(out.reports.empty());
    EXPECT_EQ(out.events, (strings{"started", "run SHOP 3", "table ORDER HISTORY 2", "table ITEMS 3"}));
    EXPECT_TRUE(out.progress.finished);
    // ITEMS, created by the run and stopped before its records, is gone
    // with its memo file; the table before it is kept whole and the next
    // one is never started.
    EXPECT_EQ(dbf_files(dest_), (strings{"ORDER_HISTORY000"}));
    EXPECT_FALSE(file_exists(dest_ + "/ITEMS.dbt"));
    EXPECT_EQ(records("ORDER_HISTORY000"), 2u);
    EXPECT_EQ(out.progress.converted, 1);
  }
}

TEST_F(conversion, a_stop_request_in_merge_mode_cuts_the_table_back_to_its_records_before_the_run) {
  make_service("SHOP", "OLD", "pw",
               "CREATE TABLE T (ID NUMBER(6), AMOUNT NUMBER(2), NOTE CLOB);\n"
               "INSERT INTO T VALUES (1, 10, 'old one');\nINSERT INTO T VALUES (2, 20, 'old two');\n");
  // The third new record does not fit T's AMOUNT field: its report is
  // where the stop is asked for, after two records were appended.
  make_service("SHOP", "NEW", "pw",
               "CREATE TABLE T (ID NUMBER(6), AMOUNT NUMBER(9), NOTE CLOB);\n"
               "INSERT INTO T VALUES (3, 5, 'new');\nINSERT INTO T VALUES (4, 6, 'new');\n"
               "INSERT INTO T VALUES (5, 12345, 'new');\nINSERT INTO T VALUES (6, 7, 'new');\n");
  run_request old_rows;
  old_rows.user = "OLD";
  convert(old_rows);
  ASSERT_EQ(records("T"), 2u);

  run_request merge;
  merge.user = "NEW";
  merge.mode = 3;
  merge.on_recoverable = [] { tarnwell_convertor::instance().request_stop(); };
  const run_outcome out = convert(merge);
  EXPECT_EQ(out.reports.size(), 1u);
  // Back to the two records it held, and their memos still read.
  const dbf_rows t = read_dbf(dest_, "T");
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[1][0], "2");
  EXPECT_EQ(t.rows[1][2], "old two");
  // The cut records are gone from the file too, not only from the count.
  const std::string file = read_file(dest_ + "/T.dbf");
  ASSERT_GE(file.size(), 12u);
  auto le = [&](std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(file[at + static_cast<std::size_t>(i)]);
    return v;
  };
  EXPECT_EQ(le(4, 4), 2u);
  EXPECT_EQ(file.size(), le(8, 2) + 2 * le(10, 2));
}

// The connection to Oracle lost in the middle of a table: the driver logs on
// again, converts that table again from its start and goes on; when no new
// logon succeeds, the run ends early naming the tables not converted, and
// the destination keeps what it held before the table began.
TEST_F(conversion, a_lost_connection_is_made_again_and_the_table_converted_again) {
  std::string rows;
  for (int i = 1; i <= 5; ++i)
    rows += "INSERT INTO T VALUES (" + std::to_string(100 + i) + ", 'new');\n";
  make_service("SHOP", "OLD", "pw",
               "CREATE TABLE T (ID NUMBER(6), NOTE CLOB);\n"
               "INSERT INTO T VALUES (1, 'old');\nINSERT INTO T VALUES (2, 'old');\n");
  make_service("SHOP", "NEW", "pw",
               "CREATE TABLE T (ID NUMBER(6), NOTE CLOB);\n" + rows +
                   "CREATE TABLE U (ID NUMBER(4));\nINSERT INTO U VALUES (1);\n");
  // The 3rd row of T never arrives.
  const std::string breaks = "fetch/FROM \"T\":3:3113";
  const std::string never_again = breaks + ",logon:2+:12541";
  const std::string lost = "T: ORA-03113: end-of-file on communication channel ";
  const strings once{"reconnect 1/3 0"};
  const strings thrice{"reconnect 1/3 0", "reconnect 2/3 0", "reconnect 3/3 0"};
  const std::string not_converted =
      "failed The connection to Oracle could not be made again. Tables not converted: T, U";

  struct {
    const char* what;
    int32_t mode;
    bool existing;        // T.dbf holds the 2 old records before the run
    std::string fail;
    strings t_ids;        // T's records afterwards; absent file: {"none"}
    strings t_events;     // between T's start and U's
    bool early;
  } cases[] = {
      {"new table", 0, false, breaks, {"101", "102", "103", "104", "105"}, once, false},
      {"mode 1 over an existing table", 1, true, breaks, {"101", "102", "103", "104", "105"}, once, false},
      // Skip mode must not take the first attempt's table for an existing one.
      {"mode 2, the table new", 2, false, breaks, {"101", "102", "103", "104", "105"}, once, false},
      // Merge: the two records of the first attempt are cut off again.
      {"mode 3", 3, true, breaks, {"1", "2", "101", "102", "103", "104", "105"}, once, false},
      {"new table, no new logon", 0, false, never_again, {"none"}, thrice, true},
      {"mode 3, no new logon", 3, true, never_again, {"1", "2"}, thrice, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& f : dbf_files(dest_)) std::remove((dest_ + "/" + f + ".dbf").c_str());
    std::remove((dest_ + "/T.dbt").c_str());
    if (c.existing) {
      run_request old;
      old.user = "OLD";
      convert(old);
      ASSERT_EQ(records("T"), 2u);
    }
    run_request req;
    req.user = "NEW";
    req.mode = c.mode;
    req.fail = c.fail;
    const run_outcome out = convert(req);

    strings events{"started", "run SHOP 2", "table T 5"};
    events.insert(events.end(), c.t_events.begin(), c.t_events.end());
    if (c.early) {
      events.push_back(not_converted);
    } else {
      events.insert(events.end(), {"table T 5", "table U 1"});
    }
    EXPECT_EQ(out.events, events);
    EXPECT_EQ(out.reports, strings{lost});
    EXPECT_EQ(out.ended_early, c.early);
    EXPECT_TRUE(out.progress.finished);

    strings ids;
    if (std::filesystem::exists(dest_ + "/T.dbf")) {
      for (const auto& row : read_dbf(dest_, "T").rows) ids.push_back(row[0]);
    } else {
      ids.push_back("none");
    }
    EXPECT_EQ(ids, c.t_ids);
    if (!c.early) {
      EXPECT_EQ(records("U"), 1u);
    }
  }
}

// An exception outside the toolkit (running out of memory) ends the run:
// reported, the later tables never started, and the run counts as ended
// early so that the agent's exit status tells it.
TEST_F(conversion, running_out_of_memory_ends_the_run_early) {
  make_service("SHOP", "A", "pw", shop_sql);
  run_request req;
  req.tables = {"ORDER HISTORY", "ITEMS", "ORDER_HISTORY"};
  req.on_table = [](const std::string& t) {
    if (t == "ITEMS") throw std::bad_alloc();
  };
  const run_outcome out = convert(req);
  EXPECT_TRUE(out.ended_early);
  EXPECT_EQ(out.events, (strings{"started", "run SHOP 3", "table ORDER HISTORY 2", "table ITEMS 3",
                                 "failed std::bad_alloc"}));
  EXPECT_TRUE(out.progress.finished);

  // A run that reaches its end, recoverable errors included, did not.
  run_request whole;
  whole.tables = {"EMPTY_ONE", "NOT_THERE"};
  EXPECT_FALSE(convert(whole).ended_early);
}

TEST_F(conversion, connecting_replaces_the_source_and_a_failed_logon_leaves_none) {
  make_service("SHOP", "A", "pw", shop_sql);
  kept_reports presenter;
  error_handler handler(oracle_error_count, oracle_error_table, presenter);
  tarnwell_convertor driver(program_kind::wizard);
  driver.set_oracle_params("SHOP", "A", "pw");
  udb_database& first = driver.connect_oracle_server();
  EXPECT_EQ(first.table_names().size(), 4u);
  driver.connect_oracle_server();
  ASSERT_TRUE(driver.is_connected());
  strings names;
  driver.get_all_tables(names);
  EXPECT_EQ(names, (strings{"ITEMS", "EMPTY_ONE", "ORDER HISTORY", "ORDER_HISTORY"}));

  driver.set_oracle_params("SHOP", "A", "wrong");
  try {
    driver.connect_oracle_server();
    FAIL() << "logged on with a wrong password";
  } catch (const tk_exception& e) {
    EXPECT_EQ(e.code(), 0x1003F9);
  }
  EXPECT_FALSE(driver.is_connected());
  EXPECT_THROW(driver.get_all_tables(names), tk_mail_assertion);
}

// A table whose name is not a file name gets a generated one; it must be
// the same on every run, so that modes 1 to 3 find the table the last run
// made instead of adding another file each time.
TEST_F(conversion, a_generated_file_name_is_found_again_by_every_mode) {
  make_service("SHOP", "A", "pw",
               "CREATE TABLE \"ORDER ITEMS\" (ID NUMBER(4));\n"
               "INSERT INTO \"ORDER ITEMS\" VALUES (1);\nINSERT INTO \"ORDER ITEMS\" VALUES (2);\n"
               "CREATE TABLE ORDER_ITEMS (ID NUMBER(4));\nINSERT INTO ORDER_ITEMS VALUES (7);\n");
  struct {
    int32_t mode;
    strings tables;
    std::size_t records;  // in ORDER_ITEMS000 after the run
  } runs[] = {
      {0, {"ORDER ITEMS"}, 2},
      {2, {"ORDER ITEMS"}, 2},
      // Listed twice: appended once.
      {3, {"ORDER ITEMS", "ORDER ITEMS"}, 4},
      {1, {"ORDER ITEMS"}, 2},
      // The whole source, in another order: the same file names.
      {3, {"ORDER_ITEMS", "ORDER ITEMS"}, 4},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE("mode " + std::to_string(r.mode));
    run_request req;
    req.mode = r.mode;
    req.tables = r.tables;
    const run_outcome out = convert(req);
    EXPECT_EQ(out.reports, strings{});
    EXPECT_EQ(records("ORDER_ITEMS000"), r.records);
  }
  EXPECT_EQ(dbf_files(dest_), (strings{"ORDER_ITEMS", "ORDER_ITEMS000"}));
}

// Oracle table names differ by case ("EMP" and "emp"), and so may the files
// of a folder on a case-sensitive file system. A mode acts on the one table
// file of the listed table and its own memo file.
TEST_F(conversion, tables_that_differ_only_in_case_stay_apart) {
#ifdef _WIN32
  GTEST_SKIP() << "renames a file to a name that differs only in case from another's, which a Windows folder cannot hold";
#endif
  make_service("SHOP", "A", "pw",
               "CREATE TABLE EMP (ID NUMBER(4), NOTE CLOB);\nINSERT INTO EMP VALUES (1, 'upper');\n"
               "CREATE TABLE \"emp\" (ID NUMBER(4), NOTE CLOB);\nINSERT INTO \"emp\" VALUES (2, 'lower');\n"
               "CREATE TABLE DEPT (ID NUMBER(4));\nINSERT INTO DEPT VALUES (10);\n");
  // Two source tables whose files would be one where case does not count
  // get two names.
  run_request all;
  EXPECT_EQ(convert(all).reports, strings{});
  EXPECT_EQ(dbf_files(dest_), (strings{"DEPT", "EMP", "emp000"}));
  EXPECT_EQ(read_dbf(dest_, "emp000").rows, (std::vector<strings>{{"2", "lower"}}));

  // A folder another program filled: emp.dbf and emp.dbt beside EMP's
  // files, and a stale DEPT.DBF beside DEPT.dbf.
  ASSERT_EQ(std::rename((dest_ + "/emp000.dbf").c_str(), (dest_ + "/emp.dbf").c_str()), 0);
  ASSERT_EQ(std::rename((dest_ + "/emp000.dbt").c_str(), (dest_ + "/emp.dbt").c_str()), 0);
  std::filesystem::copy_file(dest_ + "/DEPT.dbf", dest_ + "/DEPT.DBF");
  const std::string lower_table = read_file(dest_ + "/emp.dbf");
  const std::string lower_memo = read_file(dest_ + "/emp.dbt");
  const std::string stale_dept = read_file(dest_ + "/DEPT.DBF");

  run_request overwrite;
  overwrite.mode = 1;
  overwrite.tables = {"EMP", "DEPT"};
  EXPECT_EQ(convert(overwrite).reports, strings{});
  EXPECT_EQ(read_dbf(dest_, "EMP").rows, (std::vector<strings>{{"1", "upper"}}));
  EXPECT_EQ(read_dbf(dest_, "DEPT").rows, (std::vector<strings>{{"10"}}));
  EXPECT_EQ(read_file(dest_ + "/emp.dbf"), lower_table);
  EXPECT_EQ(read_file(dest_ + "/emp.dbt"), lower_memo);
  EXPECT_EQ(read_file(dest_ + "/DEPT.DBF"), stale_dept);
}

// The DBF layer knows a table by its file; a report must name the table
// the user listed.
TEST_F(conversion, a_missing_memo_file_is_reported_under_the_tables_own_name) {
  make_service("SHOP", "A", "pw",
               "CREATE TABLE \"ORDER ITEMS\" (ID NUMBER(4), NOTE CLOB);\n"
               "INSERT INTO \"ORDER ITEMS\" VALUES (1, NULL);\n");
  convert(run_request());
  ASSERT_EQ(std::remove((dest_ + "/ORDER_ITEMS.dbt").c_str()), 0);
  run_request merge;
  merge.mode = 3;
  const run_outcome out = convert(merge);
  ASSERT_FALSE(out.reports.empty());
  EXPECT_EQ(out.reports.front(), "ORDER ITEMS: Memo file not found");
}

TEST(conversion_progress_view, percent_is_whole_tables_plus_the_current_share) {
  struct {
    int32_t index, tables, record, records, percent;
  } cases[] = {
      {2, 4, 250, 1000, 56}, {0, 0, 0, 0, 0}, {1, 3, 0, 0, 33},
      {2, 3, 0, 0, 66},      {2, 3, 9, 10, 96}, {0, 1, 5, 10, 50},
      // A table of tens of millions of rows: record × 100 passes 2^31.
      {0, 1, 30000000, 40000000, 75}, {1, 2, 2000000000, 2100000000, 97},
      // Read just after the last table ended: its index already counted,
      // its record counters not yet cleared.
      {3, 3, 10, 10, 100}, {2, 2, 7, 7, 100},
  };
  for (const auto& c : cases) {
    conversion_progress_view v;
    v.table_index = c.index;
    v.tables = c.tables;
    v.record = c.record;
    v.records = c.records;
    EXPECT_EQ(v.percent(), c.percent) << c.index << "/" << c.tables << " " << c.record << "/" << c.records;
  }
}

}  // namespace
