// The command-line scanner against the agent's option table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tk/command_line.h"
#include "tk/exceptions.h"

namespace {

const tk_cmd_option options[] = {
    {0, "--blob2memo"}, {1, "--dest="},  {2, "--help"},    {3, "--logfile="},
    {4, "--mode="},     {5, "--oraclu="}, {6, "--oraclp="}, {7, "--silent"},
    {8, "--src="},      {9, "--tab_def"}, {10, "--tab_file="}, {-1, ""},
};

struct seen {
  std::vector<int> ids;
  std::vector<std::string> values;  // only for matched arguments
  std::vector<std::string> unmatched;
};

seen scan(std::vector<std::string> args) {
  args.insert(args.begin(), "tarnwellagent");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  seen s;
  tk_cmdli cmd(static_cast<int>(argv.size()), argv.data(), options);
  for (; cmd.has_current(); cmd.next()) {
    s.ids.push_back(cmd.current_id());
    if (cmd.current_id() >= 0) s.values.push_back(cmd.current_value());
  }
  s.unmatched = cmd.unmatched();
  return s;
}

TEST(tk_cmdli, matches_prefixes_in_table_order) {
  struct {
    std::vector<std::string> args;
    std::vector<int> ids;
    std::vector<std::string> values;
    std::vector<std::string> unmatched;
  } cases[] = {
      {{}, {}, {}, {}},
      {{"--dest=/tmp/x"}, {1}, {"/tmp/x"}, {}},
      // Only the beginning is compared: these take the shorter option, and
      // the rest is their value (which options without one ignore).
      {{"--helpme", "--silently", "--tab_def=1"}, {2, 7, 9}, {"me", "ly", "=1"}, {}},
      // Case matters, and "--dest" lacks the "=" of its prefix.
      {{"--DEST=x", "--dest"}, {-1, -1}, {}, {"--DEST=x", "--dest"}},
      // An empty value, a value with spaces and one with another "=".
      {{"--mode=", "--src=my db", "--oraclp=a=b"}, {4, 8, 6}, {"", "my db", "a=b"}, {}},
      {{"x", "--tab_file=list.txt", ""}, {-1, 10, -1}, {"list.txt"}, {"x", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const seen s = scan(c.args);
    EXPECT_EQ(s.ids, c.ids);
    EXPECT_EQ(s.values, c.values);
    EXPECT_EQ(s.unmatched, c.unmatched);
  }
}

TEST(tk_cmdli, twenty_unmatched_are_kept_and_the_21st_is_an_internal_error) {
  std::vector<std::string> args(20, "stray");
  EXPECT_EQ(scan(args).unmatched.size(), 20u);

  args.push_back("one too many");
  try {
    scan(args);
    FAIL() << "no internal error";
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), "Internal error: \ncode=746b5f636d646c695c3532");
    EXPECT_EQ(e.level(), el_internal);
  }
}

TEST(tk_cmdli, moving_or_reading_past_the_end_is_an_internal_error) {
  const char* argv[] = {"tarnwellagent", "--silent"};
  tk_cmdli cmd(2, argv, options);
  ASSERT_TRUE(cmd.has_current());
  cmd.next();
  EXPECT_FALSE(cmd.has_current());
  EXPECT_THROW(cmd.next(), tk_mail_assertion);
  EXPECT_THROW(cmd.current_value(), tk_mail_assertion);

  tk_cmdli none(1, argv, options);
  EXPECT_FALSE(none.has_current());
  EXPECT_THROW(none.current_value(), tk_mail_assertion);
}

}  // namespace
