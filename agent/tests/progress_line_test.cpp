// The progress line: its text, and the built agent run on a real
// pseudo-terminal (where the line shows and is erased before every console
// line) and without one (where the console bytes are the designed ones).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "agent/progress_line.h"
#include "testing/files.h"
#include "testing/programs.h"
#include "testing/stand_in.h"

namespace {

using strings = std::vector<std::string>;

TEST(ProgressText, ShowsRecordsPercentRateAndElapsed) {
  EXPECT_EQ(progress_text("ITEMS", 1200, 5000, 4.0), "ITEMS: 1200 of 5000 records (24%), 300 rows/s, 0:04");
  EXPECT_EQ(progress_text("T", 0, 7, 0.3), "T: 0 of 7 records (0%), 0 rows/s, 0:00");
  EXPECT_EQ(progress_text("T", 7, 7, 0.5), "T: 7 of 7 records (100%), 14 rows/s, 0:00");
  // Counts past 2^31 and their percentage stay exact.
  EXPECT_EQ(progress_text("T", 3000000000, 4000000000, 1000.0),
            "T: 3000000000 of 4000000000 records (75%), 3000000 rows/s, 16:40");
}

TEST(ProgressText, ElapsedTimeInMinutesThenHours) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0:00"}, {0.99, "0:00"}, {59.5, "0:59"}, {60.0, "1:00"}, {3599.0, "59:59"},
      {3600.0, "1:00:00"}, {3725.0, "1:02:05"}, {360000.0, "100:00:00"}, {-1.0, "0:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(elapsed_text(seconds), text) << seconds;
}

TEST(ProgressText, FitsOneTerminalLineAndCannotSteerTheTerminal) {
  const struct {
    std::string text;
    int columns;
    std::string fitted;
  } cases[] = {
      {"abcdef", 80, "abcdef"},
      {"abcdef", 4, "abc"},        // the last column is left free
      {"abcdef", 1, ""},
      {"abcdef", 0, ""},
      {"a\x1b[2Jb\r\n\x7f", 80, "a?[2Jb???"},
      {"\xc3\xa9t\xc3\xa9", 3, "\xc3\xa9t"},  // two characters of three bytes, whole
      {"\xc3\xa9t\xc3\xa9", 80, "\xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_to_width(c.text, c.columns), c.fitted) << c.text;
}

TEST(ProgressLine, WrittenNowhereUnlessEnabled) {
  temp_dir dir;
  std::FILE* file = std::fopen(dir.file("line").c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(progress_line::wanted_on(file));
  progress_line line(file, false);
  line.table_started("T", 10);
  for (int i = 1; i <= 10; ++i) line.records_copied(i);
  line.clear();
  std::fclose(file);
  EXPECT_EQ(read_file(dir.file("line")), "");
}

// (These helpers go unused where the terminal tests are skipped: Windows.)
// What a user sees on a terminal after `bytes`: a carriage return goes back
// to the start of the line, a line end to the start of the next one, any
// other byte is written over what is there. Trailing spaces are dropped.
[[maybe_unused]] strings screen_lines(const std::string& bytes) {
  strings lines{""};
  std::size_t column = 0;
  for (char c : bytes) {
    std::string& line = lines.back();
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      if (column < line.size()) line[column] = c; else line += c;
      ++column;
    }
  }
  for (auto& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

[[maybe_unused]] strings split_lines(const std::string& text) {
  strings lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

[[maybe_unused]] std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A table whose rows come one round trip at a time (a CLOB column) over a
// slow modelled network, so it takes a second or more, then a small one.
// The 120th LOB read fails, so the big table ends with an error report.
class agent_on_terminal : public testing::Test {
 protected:
  void SetUp() override {
    std::string sql = "CREATE TABLE BIG (ID NUMBER(6), NOTE CLOB);\n";
    for (int i = 1; i <= kBigRows; ++i)
      sql += "INSERT INTO BIG VALUES (" + std::to_string(i) + ", 'note " + std::to_string(i) + "');\n";
    sql += "CREATE TABLE SMALL (ID NUMBER(4));\nINSERT INTO SMALL VALUES (1);\n";
    home_.setup("SLOW", "A", "pw", sql);
  }

  strings args(const std::vector<std::string>& more = {}) const {
    strings all = {"--src=SLOW", "--oraclu=A", "--oraclp=pw", "--dest=" + dir_.file("out")};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
  run_options options() const {
    return {{"ORAEMU_HOME=" + home_.path(), "ORAEMU_LATENCY_US=4000", "ORAEMU_FAIL=lob:120:1555"},
            dir_.path(), ""};
  }

  static constexpr int kBigRows = 150;
  static constexpr int kColumns = 70;
  service_home home_;
  temp_dir dir_;
};

TEST_F(agent_on_terminal, ShowsTheLineAndErasesItBeforeEveryConsoleLine) {
#ifdef _WIN32
  GTEST_SKIP() << "a pseudo-terminal is POSIX's; Wine's console has none";
#else
  const std::string agent = required_env("TARNWELLAGENT");
  // Without a terminal: the designed lines only, as scripts and logs get them.
  const run_result plain = run_program(agent, args(), options());
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out.find('\r'), std::string::npos) << plain.out;
  const strings designed = split_lines(plain.out);
  ASSERT_EQ(designed.size(), 5u) << plain.out;
  EXPECT_EQ(designed[1], "Converting table BIG(150 records)");
  EXPECT_EQ(designed[2], "Error:");

  const auto start = std::chrono::steady_clock::now();
  const run_result shown = run_in_terminal(agent, args(), options(), kColumns);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(shown.status, 0) << shown.out;

  // The line was drawn while BIG was copied...
  const std::size_t draws = count_of(shown.out, "\rBIG: ");
  EXPECT_GE(draws, 1u) << shown.out;
  EXPECT_NE(shown.out.find(" of 150 records ("), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(" rows/s, 0:0"), std::string::npos) << shown.out;
  // ...at most four times a second...
  EXPECT_LE(static_cast<double>(draws), seconds * 4 + 1) << draws << " draws in " << seconds << " s";
  // ...within the terminal's width...
  for (std::size_t at = shown.out.find("\rBIG: "); at != std::string::npos;
       at = shown.out.find("\rBIG: ", at + 1)) {
    const std::size_t end = shown.out.find_first_of("\r\n", at + 1);
    EXPECT_LT(end - at - 1, static_cast<std::size_t>(kColumns));
  }
  // ...and what stays on the screen is exactly the designed lines (both
  // seen as a terminal shows them, where a trailing space is invisible).
  EXPECT_EQ(screen_lines(shown.out), screen_lines(plain.out)) << shown.out;
#endif
}

TEST_F(agent_on_terminal, SilentShowsNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "a pseudo-terminal is POSIX's; Wine's console has none";
#else
  const run_result r = run_in_terminal(required_env("TARNWELLAGENT"), args({"--silent"}), options(), kColumns);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
#endif
}

}  // namespace
