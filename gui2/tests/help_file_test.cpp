// Where the frame finds the help file: beside the program (a build tree)
// first, then in the data folder of an installation.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "gui2/wizard_shell.h"
#include "testing/files.h"

namespace {

TEST(HelpFile, BesideTheProgramFirstThenTheInstalledDataFolder) {
  temp_dir root;
  for (const char* folder : {"bin", "share", "share/tarnwell"}) mkdir(root.file(folder).c_str(), 0755);
  const std::string program = root.file("bin/tarnwell");
  const std::string beside = root.file("bin/tarnwell.html");
  const std::string installed = root.file("share/tarnwell/tarnwell.html");

  // Neither: the path beside the program, so the frame reports it missing.
  EXPECT_EQ(find_help_file(program).toStdString(), beside);
  write_file(installed, "<html></html>");
  EXPECT_EQ(find_help_file(program).toStdString(), installed);
  write_file(beside, "<html></html>");
  EXPECT_EQ(find_help_file(program).toStdString(), beside);
  // The name follows the program's.
  EXPECT_EQ(find_help_file(root.file("bin/other")).toStdString(), root.file("bin/other.html"));
}

}  // namespace
