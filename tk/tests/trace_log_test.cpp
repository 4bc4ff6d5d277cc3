// The trace log: emptying, threshold, line ends, one open per line, the time
// prefix, the default file name and the log-file check of the agent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tk/trace_log.h"
#include "test_support.h"

namespace {

struct trace_call {
  int level;
  const char* text;
};

TEST(TraceLog, WritesLinesAtOrAboveThresholdEachEndedByCrLf) {
  struct {
    const char* name;
    int threshold;
    std::vector<trace_call> calls;
    std::string expected;
  } cases[] = {
      {"threshold 3 keeps 3 and 10",
       3,
       {{1, "one"}, {2, "two"}, {3, "three"}, {10, "ten"}, {0, "zero"}},
       "three\r\nten\r\n"},
      {"threshold 1 keeps all but 0", 1, {{0, "zero"}, {1, "one"}, {2, "two"}}, "one\r\ntwo\r\n"},
      {"a message ending in a line feed", 3, {{3, "stamp\n"}, {3, "next"}}, "stamp\n\r\nnext\r\n"},
      {"an empty message is still a line", 3, {{3, ""}}, "\r\n"},
      {"nothing reaches a high threshold", 11, {{3, "three"}, {10, "ten"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    tk_trace_log sink(dir / "run.log", true, c.threshold, false);
    for (const auto& call : c.calls) tk_trace(call.level, "%s", call.text);
    EXPECT_EQ(read_file(dir / "run.log"), c.expected);
  }
}

TEST(TraceLog, FormatsLikePrintf) {
  temp_dir dir;
  tk_trace_log sink(dir / "run.log", true, 3, false);
  tk_trace(3, "Converting table %s (%d records)", "EMP", 14);
  tk_trace(3, "%05.1f|%-3s|%x|%%", 2.25, "a", 255u);
  EXPECT_EQ(read_file(dir / "run.log"), "Converting table EMP (14 records)\r\n002.2|a  |ff|%\r\n");
}

TEST(TraceLog, EmptiesTheFileOnTheFirstCallAfterEnablingWhateverItsLevel) {
  temp_dir dir;
  const std::string log = dir / "old.log";
  write_file(log, "previous run\r\n");
  {
    // Created disabled, as the agent does: nothing touches the file yet.
    tk_trace_log sink(log, false, 3, false);
    tk_trace(3, "not written");
    EXPECT_EQ(read_file(log), "previous run\r\n");
    EXPECT_FALSE(sink.is_emptied());

    sink.set_enabled(true);
    EXPECT_EQ(read_file(log), "previous run\r\n") << "emptied only by a trace call";
    tk_trace(1, "below the threshold");
    EXPECT_TRUE(file_exists(log));
    EXPECT_EQ(read_file(log), "");
    tk_trace(3, "kept");
    EXPECT_EQ(read_file(log), "kept\r\n");

    // Once per process: disabling and enabling again does not empty it.
    sink.set_enabled(false);
    tk_trace(3, "dropped");
    sink.set_enabled(true);
    tk_trace(3, "again");
    EXPECT_EQ(read_file(log), "kept\r\nagain\r\n");
  }
  {
    // A sink enabled at construction empties the file at once.
    write_file(log, "stale");
    tk_trace_log sink(log, true, 3, false);
    EXPECT_EQ(read_file(log), "");
  }
  {
    // The emptying call creates a missing file.
    const std::string fresh = dir / "fresh.log";
    tk_trace_log sink(fresh, false, 3, false);
    sink.set_enabled(true);
    tk_trace(2, "level 2");
    EXPECT_TRUE(file_exists(fresh));
    EXPECT_EQ(read_file(fresh), "");
  }
}

TEST(TraceLog, OpensAndClosesTheFileForEveryLine) {
  temp_dir dir;
  const std::string log = dir / "run.log";
  tk_trace_log sink(log, true, 3, false);
  tk_trace(3, "first");
  // Complete on disk after the call, with no handle kept: a file removed
  // between two calls comes back holding only the later line.
  EXPECT_EQ(read_file(log), "first\r\n");
  ASSERT_EQ(unlink(log.c_str()), 0);
  tk_trace(3, "second");
  EXPECT_EQ(read_file(log), "second\r\n");
  const auto open_links = [] {
    int n = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (std::filesystem::read_symlink(fd.path(), ec).string().find("run.log") != std::string::npos) ++n;
    }
    return n;
  };
  EXPECT_EQ(open_links(), 0);
}

TEST(TraceLog, TimePrefixStartsEveryLine) {
  temp_dir dir;
  tk_trace_log sink(dir / "run.log", true, 3, true);
  tk_trace(3, "one");
  tk_trace(3, "two");
  EXPECT_THAT(read_file(dir / "run.log"),
              testing::MatchesRegex("[0-9]{2}:[0-9]{2}:[0-9]{2} one\r\n[0-9]{2}:[0-9]{2}:[0-9]{2} two\r\n"));
}

TEST(TraceLog, DoesNothingWithoutAnEnabledSinkOrBelowTheThreshold) {
  // An argument the format would dereference: expanding it would crash.
  const char* poison = reinterpret_cast<const char*>(16);
  EXPECT_FALSE(tk_trace_wanted(10));
  tk_trace(10, "%s", poison);

  temp_dir dir;
  {
    tk_trace_log sink(dir / "run.log", false, 3, false);
    EXPECT_FALSE(tk_trace_wanted(10));
    tk_trace(10, "%s", poison);
    EXPECT_FALSE(file_exists(dir / "run.log"));
    sink.set_enabled(true);
    tk_trace(1, "empties");
    EXPECT_FALSE(tk_trace_wanted(2));
    EXPECT_TRUE(tk_trace_wanted(3));
    tk_trace(2, "%s", poison);
    sink.set_threshold(2);
    tk_trace(2, "now %s", "in");
    EXPECT_EQ(read_file(dir / "run.log"), "now in\r\n");
  }
  // The sink is gone: calls are cheap no-ops again.
  EXPECT_FALSE(tk_trace_wanted(100));
  tk_trace(100, "%s", poison);
}

TEST(TraceLog, AFileThatCannotBeOpenedIsSilentlySkipped) {
  temp_dir dir;
  ASSERT_EQ(make_folder(dir / "taken", 0755), 0);
  tk_trace_log sink(dir / "taken", true, 1, false);  // a folder: never opens
  tk_trace(3, "lost");
  EXPECT_TRUE(dir_exists(dir / "taken"));
}

TEST(TraceLog, DefaultFileNameIsTheProgramWithExtensionLog) {
  tk_trace_log sink("", false, 3, false);
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  // The test program's name has no extension, so ".log" is appended.
  EXPECT_EQ(sink.file_name(), exe + ".log");
}

TEST(TraceLog, RelativeFileNameStaysWhereItWasGivenWhenTheCurrentFolderChanges) {
  temp_dir dir;
  const std::string before = cwd();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  ASSERT_EQ(make_folder("elsewhere", 0755), 0);
  {
    tk_trace_log sink("rel.log", true, 3, false);
    EXPECT_EQ(sink.file_name(), dir / "rel.log");
    ASSERT_EQ(chdir("elsewhere"), 0);
    tk_trace(3, "line");
  }
  ASSERT_EQ(chdir(before.c_str()), 0);
  EXPECT_EQ(read_file(dir / "rel.log"), "line\r\n");
  EXPECT_FALSE(file_exists(dir / "elsewhere/rel.log"));
}

TEST(TraceLog, SetLogfileChecksThePathAndEnablesTheSink) {
  const raised ok{"<nothing raised>", -1};
  const raised read_only{"Logfile name specifies an existing read-only file.", 1};
  const raised no_folder{"Logfile path does not exist.\nPlease verify the correct path was given.", 1};
  struct {
    const char* name;
    const char* path;  // inside the temp folder
    raised expected;
    bool enabled_after;
  } cases[] = {
      {"new file in an existing folder", "new.log", ok, true},
      {"existing writable file", "old.log", ok, true},
      {"existing read-only file", "ro.log", read_only, false},
      {"file in a missing folder", "missing/x.log", no_folder, false},
      {"missing folder two levels down", "missing/deeper/x.log", no_folder, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    write_file(dir / "old.log", "old contents");
    write_file(dir / "ro.log", "kept");
    ASSERT_EQ(chmod((dir / "ro.log").c_str(), 0444), 0);
    const std::string path = dir / c.path;

    tk_trace_log sink("", false, 3, false);
    const std::string default_name = sink.file_name();
    {
      unprivileged as_user;  // root could write the read-only file
      EXPECT_EQ(raised_by([&] { tk_set_logfile(path); }), c.expected);
    }
    EXPECT_EQ(sink.is_enabled(), c.enabled_after);
    if (c.enabled_after) {
      EXPECT_EQ(sink.file_name(), path);
      tk_trace(3, "logged");
      EXPECT_EQ(read_file(path), "logged\r\n");
    } else {
      EXPECT_EQ(sink.file_name(), default_name);
    }
  }
}

TEST(TraceLog, SetLogfileWithAnEmptyPathLeavesTheSinkOff) {
  tk_trace_log sink("", false, 3, false);
  const std::string name = sink.file_name();
  tk_set_logfile("");
  EXPECT_FALSE(sink.is_enabled());
  EXPECT_EQ(sink.file_name(), name);
}

TEST(TraceLog, SetLogfileNeedsTheSink) {
  temp_dir dir;
  EXPECT_EQ(internal_code_of([&] { tk_set_logfile(dir / "x.log"); }), "746b5f73696e676c5c3539");
  EXPECT_EQ(raised_by([] { tk_set_logfile(""); }), (raised{"<nothing raised>", -1}));
}

}  // namespace
