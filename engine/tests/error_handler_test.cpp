// The error handler: what each level of error shows, traces and decides, in
// the agent's way (a level-1 error ends the process) and the wizard's (it
// ends the run), and the run stamps.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "dbf/errors.h"
#include "engine/conversion_events.h"
#include "engine/error_handler.h"
#include "testing/trace_capture.h"
#include "tk/exceptions.h"
#include "tk/trace_log.h"

namespace {

const tk_error_entry messages[] = {
    {0x1003F9, "Invalid user name or password."},
    {0x106D60,
     "Wrong password was entered the maximum number of times or\nthe DBA has locked the account."},
};

struct process_ended {
  int status;
};

// Records what the handler asked it to show.
class recording_presenter : public error_presenter {
 public:
  explicit recording_presenter(bool ends_process) : ends_process_(ends_process) {}

  bool serious_error_ends_process() const override { return ends_process_; }
  void show_internal_error(const std::string& m) override { shown.push_back("internal:" + m); }
  void collect(const std::string& r) override { collected.push_back(r); }
  void show_serious_error(const std::string& r) override { shown.push_back("serious:" + r); }
  bool show_recoverable_error(const std::string& r, bool& dont_show_again) override {
    shown.push_back("recoverable:" + r);
    dont_show_again = tick_dont_show;
    return go_on;
  }
  [[noreturn]] void end_process(int status) override { throw process_ended{status}; }

  bool go_on = true;
  bool tick_dont_show = false;
  std::vector<std::string> shown;
  std::vector<std::string> collected;

 private:
  bool ends_process_;
};

// How handle() ended.
enum class outcome { returned, run_ended, process_ended };

outcome run_handle(error_handler& h, const tk_exception& e, int abort_flag, int* status = nullptr) {
  try {
    h.handle(e, abort_flag);
    return outcome::returned;
  } catch (const tk_final_exception&) {
    return outcome::run_ended;
  } catch (const process_ended& p) {
    if (status) *status = p.status;
    return outcome::process_ended;
  }
}

TEST(error_handler, composes_the_report_from_context_and_the_friendly_text) {
  recording_presenter p(true);
  error_handler h(2, messages, p);
  struct {
    std::string context;
    int32_t code;
    std::string own;
    std::string report;
  } cases[] = {
      {"EMP", 0x1003F9, "ORA-01017: invalid username/password; logon denied\n",
       "EMP: Invalid user name or password."},
      // Line feeds of the friendly text become spaces.
      {"EMP", 0x106D60, "ORA-28000",
       "EMP: Wrong password was entered the maximum number of times or the DBA has locked the "
       "account."},
      // A code the map does not know: the exception's own message.
      {"DEPT", 0x100942, "ORA-00942: table or view does not exist\n",
       "DEPT: ORA-00942: table or view does not exist "},
      {"", 0, "Memo file not found", "Memo file not found"},
  };
  for (const auto& c : cases) {
    p.shown.clear();
    h.set_context(c.context);
    tk_exception e(c.own, c.code, 0);
    EXPECT_EQ(run_handle(h, e, 0), outcome::returned);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0], "recoverable:" + c.report);
  }
  h.set_record_context("ORDERS", 7);
  EXPECT_EQ(h.context(), "ORDERS, record #7");
}

TEST(error_handler, each_level_shows_and_decides_as_the_program_wants) {
  struct {
    const char* name;
    bool agent;
    int level;
    bool silent;
    int abort_flag;
    bool user_goes_on;
    outcome expected;
    std::vector<std::string> shown;
  } cases[] = {
      {"agent level 0", true, 0, false, 0, true, outcome::returned, {"recoverable:T: m"}},
      {"agent level 0 silent", true, 0, true, 0, true, outcome::returned, {}},
      {"agent level 1", true, 1, false, 0, true, outcome::process_ended, {"serious:T: m"}},
      {"agent level 1 silent", true, 1, true, 0, true, outcome::process_ended, {}},
      {"agent level 2 silent", true, 2, true, 0, true, outcome::process_ended, {"internal:m"}},
      {"wizard level 0 abort", false, 0, false, 0, false, outcome::run_ended, {"recoverable:T: m"}},
      {"wizard level 0 abort while ending", false, 0, false, 1, false, outcome::returned,
       {"recoverable:T: m"}},
      {"wizard level 1", false, 1, false, 0, true, outcome::run_ended, {"serious:T: m"}},
      {"wizard level 1 while ending", false, 1, false, 1, true, outcome::returned, {"serious:T: m"}},
      {"wizard level 1 silent", false, 1, true, 0, true, outcome::run_ended, {}},
      {"wizard level 2", false, 2, false, 1, true, outcome::process_ended, {"internal:m"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recording_presenter p(c.agent);
    p.go_on = c.user_goes_on;
    error_handler h(2, messages, p);
    h.set_silent(c.silent);
    h.set_context("T");
    int status = 0;
    EXPECT_EQ(run_handle(h, tk_exception("m", c.level), c.abort_flag, &status), c.expected);
    EXPECT_EQ(p.shown, c.shown);
    if (c.expected == outcome::process_ended) {
      EXPECT_EQ(status, -1) << "the designed status of an early end";
    }
    // Every level-0 and level-1 report is collected, shown or not.
    EXPECT_EQ(p.collected.size(), c.level < 2 ? 1u : 0u);
  }
}

TEST(error_handler, dont_show_again_silences_later_level_0_errors_only) {
  recording_presenter p(false);
  p.tick_dont_show = true;
  error_handler h(2, messages, p);
  EXPECT_EQ(run_handle(h, tk_exception("first", 0), 0), outcome::returned);
  EXPECT_TRUE(h.silent());
  EXPECT_EQ(run_handle(h, tk_exception("second", 0), 0), outcome::returned);
  EXPECT_EQ(run_handle(h, tk_exception("third", 2), 0), outcome::process_ended);
  EXPECT_EQ(p.shown, (std::vector<std::string>{"recoverable:first", "internal:third"}));
  EXPECT_EQ(p.collected, (std::vector<std::string>{"first", "second"}));
}

TEST(error_handler, a_detail_follows_the_report_on_a_line_of_its_own) {
  trace_capture trace(3);
  recording_presenter p(false);
  error_handler h(2, messages, p);
  tk_exception serious("The client\nwas not found.", 1);
  serious.set_detail("Looked for libx.so; libx.so: no such file");
  EXPECT_EQ(run_handle(h, serious, error_handler::caller_goes_on), outcome::run_ended);
  // Shown under the report, which stays as designed; collected and traced
  // as the report alone, the detail traced on its own at the top level.
  EXPECT_EQ(p.shown, (std::vector<std::string>{
                         "serious:The client was not found.\nLooked for libx.so; libx.so: no such file"}));
  EXPECT_EQ(p.collected, (std::vector<std::string>{"The client was not found."}));
  EXPECT_EQ(trace.text(),
            "Error:\nThe client\nwas not found.\r\nLooked for libx.so; libx.so: no such file\r\n");
}

TEST(error_handler, traces_reports_with_their_line_feeds_and_registers_for_the_dbf_layer) {
  trace_capture trace(3);
  recording_presenter p(true);
  {
    error_handler h(2, messages, p);
    EXPECT_EQ(dbf_get_error_reporter(), &h);
    // The DBF layer's report of a missing memo file names the table.
    dbf_get_error_reporter()->report(dbf_no_memo_exception(), "ORDERS");
    h.set_context("");
    run_handle(h, tk_mail_assertion("tk_cmdli", 52), 0);
  }
  EXPECT_EQ(dbf_get_error_reporter(), nullptr);
  EXPECT_EQ(p.shown.front(), "recoverable:ORDERS: Memo file not found");
  EXPECT_EQ(trace.text(),
            "Error:\nORDERS: Memo file not found\r\n"
            "Internal error:\nInternal error: \ncode=746b5f636d646c695c3532\r\n");
}

TEST(error_handler, is_a_single_instance) {
  recording_presenter p(true);
  error_handler h(2, messages, p);
  EXPECT_EQ(&error_handler::instance(), &h);
  try {
    error_handler second(2, messages, p);
    FAIL() << "a second handler was built";
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), tk_mail_assertion("tk_singl", 35).message());
  }
  EXPECT_EQ(&error_handler::instance(), &h);
}

TEST(init_conversion, stamps_start_and_end_and_sets_the_flag_last) {
  trace_capture trace(3);
  struct events : conversion_events {
    void conversion_started() override { ++started; }
    int started = 0;
  } ev;
  std::atomic<bool> finished{false};
  {
    init_conversion stamp(finished, true, &ev);
    EXPECT_EQ(ev.started, 1);
    EXPECT_FALSE(finished.load());
  }
  EXPECT_TRUE(finished.load());
  const std::string log = trace.text();
  // "Conversion started on DD/MM/YYYY at HH:MM:SS\n" then "\r\n".
  const std::string start = "Conversion started on ";
  const std::string end = "Conversion ended on ";
  ASSERT_EQ(log.rfind(start, 0), 0u) << log;
  const std::size_t stamp_len = std::string("01/02/2024 at 10:20:30").size();
  EXPECT_EQ(log.substr(start.size() + 2, 1), "/");
  EXPECT_EQ(log.substr(start.size() + stamp_len, 3), "\n\r\n");
  const std::size_t second = start.size() + stamp_len + 3;
  EXPECT_EQ(log.substr(second, end.size()), end);
  EXPECT_EQ(log.size(), second + end.size() + stamp_len + 3);
}

}  // namespace
