// The password never leaves the logon: after runs with a log file (whole
// runs, failing tables, a refused logon, silent runs) it appears in no log
// line at any trace level, on no console line and in no file under the
// destination.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "agent/console.h"
#include "agent/options.h"
#include "agent/password_sources.h"
#include "engine/error_handler.h"
#include "engine/converter.h"
#include "ora/session.h"
#include "systest/system_test_support.h"
#include "tk/trace_log.h"

namespace {

// Spaces, quotes and a printf conversion: every way a text could be
// mangled on its way into a log.
const std::string secret = "Pw 7'x\"%s-Secret";
const std::string wrong = "Wr0ng 'Secret\"%d";

const oracle_service& service() {
  static const oracle_service s(table_sql("T1", 20) + table_sql("T2", 10, false), secret);
  return s;
}

// Every file under `root` that holds `text`.
std::vector<std::string> files_holding(const std::string& root, const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& f : files_under(root))
    if (contains(read_file(root + "/" + f), text)) found.push_back(f);
  return found;
}

TEST(Secrets, AgentRunsWithALogFile) {
  struct run_case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool converts;
  };
  const std::vector<run_case> cases = {
      {"a whole run", {}, {}, true},
      {"a table that fails", {}, {"ORAEMU_FAIL=fetch/FROM \"T1\":5:1002"}, true},
      {"a refused logon", {"--oraclp=" + wrong}, {}, false},
      {"a broken connection at logon", {}, {"ORAEMU_FAIL=logon:1:3113"}, false},
      {"a silent run", {"--silent"}, {"ORAEMU_FAIL=fetch/FROM \"T2\":2:3113"}, true},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir work;
    const std::string log = work / "agent.log";
    std::vector<std::string> args{"--dest=" + (work / "dest"), "--logfile=" + log};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const run_result r = service().agent(args, c.env);
    // The log was written, so there was something to look at.
    EXPECT_TRUE(contains(read_file(log), "Conversion started on") == c.converts) << read_file(log);
    EXPECT_TRUE(contains(read_file(log), "Error:") || c.what == std::string("a whole run"));
    for (const std::string& s : {secret, wrong}) {
      EXPECT_FALSE(contains(r.out, s)) << r.out;
      EXPECT_FALSE(contains(r.err, s)) << r.err;
      EXPECT_EQ(files_holding(work.path(), s), std::vector<std::string>{});
    }
  }
}

// What other local users can read of a running agent: its arguments (ps,
// /proc/PID/cmdline) show "--oraclp=" and nothing of the password, and a
// password given in the environment is gone from the environment it runs
// with (/proc/PID/environ, and so from every child process).
TEST(Secrets, RunningAgentShowsNoPassword) {
  struct source_case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
  };
  const std::string logon_args[] = {std::string("--src=") + oracle_service::name,
                                    std::string("--oraclu=") + oracle_service::user};
  const std::vector<source_case> cases = {
      {"on the command line", {"--oraclp=" + secret}, {}},
      {"in the environment", {}, {std::string(password_variable) + "=" + secret}},
  };
  for (const source_case& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir work;
    std::vector<std::string> args(std::begin(logon_args), std::end(logon_args));
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--dest=" + (work / "dest"));
    run_options o;
    // Slow enough to be looked at while it converts.
    o.env = {"TARNWELL_OCI_LIBRARY=" + sys_tools::get().oci, "ORAEMU_HOME=" + service().home(),
             "ORAEMU_LATENCY_US=20000"};
    o.env.insert(o.env.end(), c.env.begin(), c.env.end());
    const std::string out = work / "out", err = work / "err";
    const pid_t pid = start_program(sys_tools::get().agent, args, o, out, err);
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!contains(read_file(out), "Converting table") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string cmdline = read_file(proc + "/cmdline");
    const std::string environment = read_file(proc + "/environ");
    ASSERT_EQ(wait_program(pid), 0) << read_file(out) << read_file(err);
    // Read while the conversion was going on.
    ASSERT_TRUE(contains(cmdline, "--dest=")) << cmdline;
    EXPECT_TRUE(contains(environment, "ORAEMU_HOME=")) << environment;
    EXPECT_FALSE(contains(cmdline, "Secret")) << cmdline;
    EXPECT_FALSE(contains(environment, "Secret"));
    EXPECT_FALSE(contains(environment, password_variable));
    if (!c.args.empty()) {
      // "--oraclp=" followed by nothing: the bytes of the password are zeros,
      // then the zero that ends the argument.
      const std::string shown = "--oraclp=" + std::string(secret.size() + 1, '\0') + "--dest=";
      EXPECT_TRUE(contains(cmdline, shown)) << cmdline;
    }
    EXPECT_TRUE(contains(read_file(out), "Converting table T2(10 records)")) << read_file(out);
  }
}

// "--oraclp=-" reads the password from one line of standard input; a wrong
// one is refused as on the command line. A variable set beside --oraclp= is
// not used.
TEST(Secrets, PasswordFromStandardInputOrTheEnvironment) {
  struct input_case {
    const char* what;
    std::string oraclp;  // the option, empty for none
    std::string input;
    std::vector<std::string> env;
    int status;
  };
  const std::vector<input_case> cases = {
      {"standard input", "--oraclp=-", secret + "\n", {}, 0},
      {"standard input with a CR LF line end", "--oraclp=-", secret + "\r\nmore\n", {}, 0},
      {"a wrong line on standard input", "--oraclp=-", wrong + "\n", {}, 255},
      {"the variable", "", "", {std::string(password_variable) + "=" + secret}, 0},
      {"the option wins over the variable", "--oraclp=" + wrong, "",
       {std::string(password_variable) + "=" + secret}, 255},
  };
  for (const input_case& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir work;
    std::vector<std::string> args{std::string("--src=") + oracle_service::name,
                                  std::string("--oraclu=") + oracle_service::user,
                                  "--dest=" + (work / "dest"), "--tab_file=" + (work / "list")};
    write_file(work / "list", "T2\n");
    if (!c.oraclp.empty()) args.push_back(c.oraclp);
    run_options o;
    o.env = {"TARNWELL_OCI_LIBRARY=" + sys_tools::get().oci, "ORAEMU_HOME=" + service().home()};
    o.env.insert(o.env.end(), c.env.begin(), c.env.end());
    o.input = c.input;
    const run_result r = run_program(sys_tools::get().agent, args, o);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status == 0)
      EXPECT_TRUE(contains(r.out, "Converting table T2(10 records)")) << r.out;
    else
      EXPECT_EQ(reports_of(r.out), std::vector<std::string>{"Invalid user name or password."});
  }
}

class collecting_presenter : public error_presenter {
 public:
  bool serious_error_ends_process() const override { return false; }
  void show_internal_error(const std::string& m) override { shown += m + "\n"; }
  void collect(const std::string& report) override { shown += report + "\n"; }
  void show_serious_error(const std::string&) override {}
  bool show_recoverable_error(const std::string&, bool&) override { return true; }
  std::string shown;
};

// The agent's own option handling and the engine in this process, with the
// trace log at its lowest threshold: no trace line of any level holds the
// password.
TEST(Secrets, NoTraceLineAtAnyLevel) {
  temp_dir work;
  const std::string log = work / "trace.log";
  setenv("ORAEMU_HOME", service().home().c_str(), 1);
  setenv("ORAEMU_FAIL", "fetch/FROM \"T2\":3:1002", 1);
  {
    // On from the start, so the arguments traced before --logfile is seen
    // are kept too.
    tk_trace_log trace(log, true, 1, false);
    collecting_presenter presenter;
    error_handler handler(oracle_error_count, oracle_error_table, presenter);
    tarnwell_convertor driver(program_kind::agent);
    const std::vector<std::string> args{"tarnwellagent",  "--src=ORCL", "--oraclu=scott",
                                        "--oraclp=" + secret, "--dest=" + (work / "dest"),
                                        "--logfile=" + log};
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    ASSERT_TRUE(parse_cmd_line(static_cast<int>(args.size()), argv.data()));
    driver.connect_oracle_server();
    check_dest(driver.destination());
    driver.run();
    EXPECT_FALSE(contains(presenter.shown, secret));
    EXPECT_TRUE(contains(presenter.shown, "T2: ORA-01002")) << presenter.shown;
  }
  unsetenv("ORAEMU_FAIL");
  const std::string text = read_file(log);
  // Lines of every level are there, the logon's among them.
  EXPECT_TRUE(contains(text, "parameter #3: --oraclp=")) << text.substr(0, 2000);
  EXPECT_TRUE(contains(text, "ora_engine::open_db( ORCL, scott, ")) << text.substr(0, 2000);
  EXPECT_TRUE(contains(text, "Converting 1 record")) << text.substr(0, 2000);
  EXPECT_FALSE(contains(text, secret));
  EXPECT_EQ(files_holding(work.path(), secret), std::vector<std::string>{});
}

}  // namespace
