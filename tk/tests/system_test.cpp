// The system's services as every layer sees them: device names, renames
// that replace or refuse, the environment in UTF-8, folder listings and
// separators. The same expectations hold on Linux and on Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"
#include "tk/system.h"

namespace {

TEST(System, DeviceNamesAreRecognisedHoweverWritten) {
  struct {
    const char* name;
    bool reserved;
  } cases[] = {
      {"CON", true},       {"con", true},       {"Nul", true},        {"AUX", true},      {"PRN", true},
      {"COM1", true},      {"com9", true},      {"LPT1", true},       {"lpt9", true},     {"CON.dbf", true},
      {"nul.tar.gz", true}, {"COM1.txt", true}, {"CON .dbf", true},   {"COM\xC2\xB9", true},
      {"LPT\xC2\xB3.dbt", true},
      {"COM0", false},     {"LPT0", false},     {"COM10", false},     {"CONSOLE", false}, {"CON_", false},
      {"ACON", false},     {"NULL.dbf", false}, {"COM", false},       {"", false},        {"CON000", false},
      {".CON", false},     {"COM\xC2\xB4", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tk_is_reserved_device_name(c.name), c.reserved);
  }
}

TEST(System, ReplacingRenameTakesTheNameNewFileRenameNeverDoes) {
  temp_dir dir;
  write_file(dir / "part", "new");
  write_file(dir / "taken", "old");
  EXPECT_EQ(tk_move_new_file(dir / "part", dir / "taken"), tk_move_result::name_taken);
  EXPECT_EQ(read_file(dir / "taken"), "old");
  EXPECT_TRUE(file_exists(dir / "part")) << "a refused move leaves the file where it was";

  EXPECT_EQ(tk_move_new_file(dir / "part", dir / "free"), tk_move_result::moved);
  EXPECT_EQ(read_file(dir / "free"), "new");
  EXPECT_FALSE(file_exists(dir / "part"));

  ASSERT_TRUE(tk_replace_file(dir / "free", dir / "taken"));
  EXPECT_EQ(read_file(dir / "taken"), "new");
  EXPECT_FALSE(file_exists(dir / "free"));
  EXPECT_FALSE(tk_replace_file(dir / "missing", dir / "taken"));
  EXPECT_EQ(tk_move_new_file(dir / "missing", dir / "other"), tk_move_result::failed);
}

TEST(System, EntriesFoldersAndRemovalUnderNonAsciiNames) {
  temp_dir dir;
  const std::string folder = dir / "Выгрузка ü 日本";
  ASSERT_TRUE(tk_make_folder(folder));
  EXPECT_FALSE(tk_make_folder(folder)) << "an existing folder is not made twice";
  EXPECT_EQ(tk_entry_of(folder), tk_entry_kind::folder);
  write_file(folder + "/таблица.dbf", "x");
  write_file(folder + "/b.dbt", "y");
  EXPECT_EQ(tk_entry_of(folder + "/таблица.dbf"), tk_entry_kind::file);
  EXPECT_TRUE(tk_name_taken(folder + "/таблица.dbf"));
  std::vector<std::string> names;
  ASSERT_TRUE(tk_list_folder(folder, names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b.dbt", "таблица.dbf"}));
  EXPECT_TRUE(tk_remove_file(folder + "/таблица.dbf"));
  EXPECT_EQ(tk_entry_of(folder + "/таблица.dbf"), tk_entry_kind::none);
  EXPECT_FALSE(tk_remove_file(folder + "/таблица.dbf"));
  names.clear();
  EXPECT_FALSE(tk_list_folder(dir / "missing", names));
  EXPECT_TRUE(names.empty());
}

TEST(System, EnvironmentValuesKeepEveryCharacter) {
  const std::string name = "TARNWELL_SYSTEM_PROBE";
  const std::string value = "C:\\Выгрузка ü 日本";
  tk_set_environment(name, value);
  EXPECT_EQ(tk_environment(name), value);
  tk_set_environment(name, std::string());
  EXPECT_EQ(tk_environment(name), std::string()) << "set but empty is not unset";
  tk_set_environment(name, std::nullopt);
  EXPECT_EQ(tk_environment(name), std::nullopt);
}

TEST(System, SeparatorsAreTheSystemsOwn) {
#ifdef _WIN32
  EXPECT_TRUE(tk_is_path_separator('\\'));
  EXPECT_EQ(tk_path_separator(), '\\');
  EXPECT_EQ(tk_last_separator("C:\\a/b\\c"), 6u);
#else
  EXPECT_FALSE(tk_is_path_separator('\\')) << "a backslash is a letter of a Linux file name";
  EXPECT_EQ(tk_path_separator(), '/');
  EXPECT_EQ(tk_last_separator("/a/b\\c"), 2u);
#endif
  EXPECT_TRUE(tk_is_path_separator('/'));
  EXPECT_EQ(tk_last_separator("name"), std::string::npos);
}

}  // namespace
