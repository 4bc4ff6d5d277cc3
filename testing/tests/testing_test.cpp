// The shared test helpers themselves: a helper that quietly does nothing
// would let every test built on it pass, so each is checked against the
// real thing (the file system, real child processes, the stand-in's tool).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/programs.h"
#include "testing/stand_in.h"
#include "testing/trace_capture.h"
#include "tk/trace_log.h"

namespace {

TEST(TempDir, IsAFreshFolderRemovedWithItsContents) {
  std::string kept;
  {
    temp_dir dir;
    kept = dir.path();
    ASSERT_TRUE(dir_exists(kept));
    EXPECT_EQ(dir.file("a.txt"), kept + "/a.txt");
    EXPECT_EQ(dir / "a.txt", dir.file("a.txt"));
    write_file(dir / "a.txt", "x");
    ASSERT_EQ(make_folder(dir / "sub", 0700), 0);
    write_file(dir / "sub/b.txt", "y");
    temp_dir other;
    EXPECT_NE(other.path(), kept);
  }
  EXPECT_FALSE(dir_exists(kept));
}

TEST(WholeFiles, RoundTripEveryByte) {
  temp_dir dir;
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  bytes += "\r\n\0end";
  write_file(dir / "all", bytes);
  EXPECT_EQ(read_file(dir / "all"), bytes);
  write_file(dir / "all", "short");
  EXPECT_EQ(read_file(dir / "all"), "short") << "writing replaces the whole file";
  EXPECT_TRUE(file_exists(dir / "all"));
  EXPECT_FALSE(file_exists(dir.path())) << "a folder is not a file";
  EXPECT_FALSE(file_exists(dir / "missing"));
  EXPECT_EQ(read_file(dir / "missing"), "");
}

TEST(ScopedEnv, SetsAndRestoresWhatWasThere) {
  struct env_case {
    const char* before;  // null: unset
    const char* during;  // null: removed
  };
  const env_case cases[] = {{nullptr, "new"}, {"old", "new"}, {"old", nullptr}, {nullptr, nullptr}};
  const char* name = "TARNWELL_TESTING_PROBE";
  for (const env_case& c : cases) {
    SCOPED_TRACE(std::string("before ") + (c.before ? c.before : "<unset>"));
    if (c.before) {
      set_env(name, c.before);
    } else {
      set_env(name, nullptr);
    }
    {
      scoped_env env(name, c.during);
      const char* now = std::getenv(name);
      if (c.during) {
        ASSERT_NE(now, nullptr);
        EXPECT_STREQ(now, c.during);
      } else {
        EXPECT_EQ(now, nullptr);
      }
    }
    const char* after = std::getenv(name);
    if (c.before) {
      ASSERT_NE(after, nullptr);
      EXPECT_STREQ(after, c.before);
    } else {
      EXPECT_EQ(after, nullptr);
    }
  }
  set_env(name, nullptr);
}

TEST(RequiredEnv, AnswersTheValueOrThrows) {
  scoped_env set("TARNWELL_TESTING_PROBE", "value");
  EXPECT_EQ(required_env("TARNWELL_TESTING_PROBE"), "value");
  scoped_env empty("TARNWELL_TESTING_PROBE", "");
  EXPECT_THROW(required_env("TARNWELL_TESTING_PROBE"), std::runtime_error);
  scoped_env unset("TARNWELL_TESTING_PROBE", nullptr);
  EXPECT_THROW(required_env("TARNWELL_TESTING_PROBE"), std::runtime_error);
}

const char* const kShell = "/bin/sh";

// The cases below script their child in the POSIX shell. On Windows the
// same helpers start every program the agent, client and stand-in tests
// run, with arguments, environment, folder and exit codes checked there.
#ifdef _WIN32
#define SKIP_WITHOUT_POSIX_SHELL() GTEST_SKIP() << "needs /bin/sh"
#else
#define SKIP_WITHOUT_POSIX_SHELL() (void)0
#endif

TEST(RunProgram, KeepsOutputAndErrorApartAndAnswersTheStatus) {
  SKIP_WITHOUT_POSIX_SHELL();
  const run_result r = run_program(kShell, {"-c", "printf out; printf err >&2; exit 3"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
}

TEST(RunProgram, PassesEnvironmentFolderAndInput) {
  SKIP_WITHOUT_POSIX_SHELL();
  temp_dir dir;
  scoped_env ours("TARNWELL_TESTING_PROBE", "ours");
  run_options options;
  options.env = {"TARNWELL_TESTING_PROBE=replaced", "TARNWELL_TESTING_ADDED=added"};
  options.cwd = dir.path();
  options.input = "line one\nline two\n";
  const run_result r = run_program(
      kShell, {"-c", "echo $TARNWELL_TESTING_PROBE $TARNWELL_TESTING_ADDED; pwd; cat"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string real = text_of(std::filesystem::canonical(path_of(dir.path())));
  EXPECT_EQ(r.out, "replaced added\n" + real + "\nline one\nline two\n");
  EXPECT_EQ(run_program(kShell, {"-c", "echo $TARNWELL_TESTING_PROBE"}).out, "ours\n")
      << "without options the program inherits our environment";
}

TEST(RunProgram, ReportsASignalAsAShellDoes) {
  SKIP_WITHOUT_POSIX_SHELL();
  EXPECT_EQ(run_program(kShell, {"-c", "kill -KILL $$"}).status, killed_status);
  EXPECT_EQ(run_program("/nonexistent/program", {}).status, 127);
}

TEST(RunInTerminal, GivesATerminalOfTheWidthAndKeepsTheProgramsBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "a pseudo-terminal is POSIX's; Wine's console has none";
#else
  // Every stream is the terminal; its size is what the test asked for; the
  // bytes come through unchanged (no "\r" added before a line end).
  const run_result r = run_in_terminal(
      kShell, {"-c", "test -t 0 && test -t 1 && test -t 2 || exit 9; printf 'a\\nb\\r' >&2; stty size; exit 4"}, {},
      57);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "a\nb\r24 57\n");
  EXPECT_EQ(r.err, "");
#endif
}

TEST(StartProgram, RunsUntilWaitedFor) {
  SKIP_WITHOUT_POSIX_SHELL();
  temp_dir dir;
  const pid_t pid = start_program(kShell, {"-c", "echo started; echo warned >&2; exit 5"}, {}, dir / "out",
                                  dir / "err");
  EXPECT_EQ(wait_program(pid), 5);
  EXPECT_EQ(read_file(dir / "out"), "started\n");
  EXPECT_EQ(read_file(dir / "err"), "warned\n");
}

TEST(TraceCapture, HoldsTheLinesTracedWhileItLives) {
  trace_capture trace(1);
  tk_trace(1, "captured line");
  EXPECT_TRUE(trace.contains("captured line")) << trace.text();
  EXPECT_FALSE(trace.contains("captured")) << "only whole lines match";
}

TEST(StandIn, MakesAServiceTheToolCanQuery) {
  service_home home;
  EXPECT_STREQ(std::getenv("ORAEMU_HOME"), home.path().c_str());
  EXPECT_EQ(home.setup("ORCL", "scott", "tiger", "CREATE TABLE T (X NUMBER);\nINSERT INTO T VALUES (7);\n"), 0);
  EXPECT_EQ(home.run("ORCL", "scott", "INSERT INTO T VALUES (8);\n"), 0);
  std::string out;
  EXPECT_EQ(home.tool({"query", "ORCL", "scott", "SELECT X FROM T ORDER BY X"}, &out), 0);
  EXPECT_EQ(out, "X\n7\n8\n");
  EXPECT_EQ(make_service("OTHER", "adams", "pw", "CREATE TABLE U (Y NUMBER);\n"), 0)
      << "make_service works in the folder ORAEMU_HOME names";
  EXPECT_EQ(run_oraemu_tool(home.path(), {"query", "OTHER", "adams", "SELECT COUNT(*) FROM U"}).out,
            "COUNT(*)\n0\n");
}

// The failing calls live in functions of their own: the gtest-spi checks
// take no local variables.
void setup_with_bad_sql() {
  service_home home;
  home.setup("ORCL", "scott", "tiger", "CREATE TABLE T (X NUMBER);\nINSERT INTO nope VALUES (1);\n");
}
void tool_refusing() {
  service_home home;
  home.checked_tool({"lock-user", "ORCL", "ghost"});
}

TEST(StandIn, ARefusalIsAFatalFailureWithTheToolsWords) {
  EXPECT_FATAL_FAILURE(setup_with_bad_sql(), "ORA-00942");
  EXPECT_FATAL_FAILURE(tool_refusing(), "oraemu lock-user ORCL ghost failed");
  service_home home;
  std::string err;
  EXPECT_NE(home.tool({"lock-user", "ORCL", "ghost"}, nullptr, &err), 0) << "tool() judges nothing";
  EXPECT_FALSE(err.empty());
}

}  // namespace
