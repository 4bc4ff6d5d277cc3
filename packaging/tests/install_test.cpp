// The installation as a user gets it: `cmake --install` of this build into
// a fresh prefix, then the installed files checked with the desktop's and
// the manual's own tools, the installed agent run, and the wizard's frame
// opening the installed help file (offscreen).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTest>
#include <QTextBrowser>
#include <QWizard>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui2/help_viewer.h"
#include "gui2/wizard_page.h"
#include "gui2/tests/qt_harness.h"
#include "gui2/wizard_shell.h"
#include "testing/files.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

// The bitmap sizes of the icon theme, as packaging/CMakeLists.txt renders them.
const int icon_sizes[] = {16, 24, 32, 48, 64, 128, 256};

// One installation for every test of the program.
class installed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new temp_dir;
    install_ = new run_result(run_program(required_env("TARNWELL_CMAKE"),
                                          {"--install", required_env("TARNWELL_BUILD_DIR"), "--prefix",
                                           prefix_->path()}));
  }
  static void TearDownTestSuite() {
    delete install_;
    delete prefix_;
  }
  void SetUp() override { ASSERT_EQ(install_->status, 0) << install_->out << install_->err; }

  static std::string at(const std::string& relative) { return prefix_->file(relative); }

  // Every file under the prefix, relative to it, sorted.
  static strings files() {
    strings all;
    for (const auto& entry : fs::recursive_directory_iterator(prefix_->path()))
      if (!entry.is_directory()) all.push_back(fs::relative(entry.path(), prefix_->path()).string());
    std::sort(all.begin(), all.end());
    return all;
  }

  static temp_dir* prefix_;
  static run_result* install_;
};
temp_dir* installed::prefix_ = nullptr;
run_result* installed::install_ = nullptr;

TEST_F(installed, HoldsExactlyTheProductsFiles) {
  strings expected = {
      "bin/tarnwell",
      "bin/tarnwellagent",
      "share/applications/tarnwell.desktop",
      "share/doc/tarnwell/changelog.gz",
      "share/doc/tarnwell/copyright",
      "share/icons/hicolor/scalable/apps/tarnwell.svg",
      "share/man/man1/tarnwell.1.gz",
      "share/man/man1/tarnwellagent.1.gz",
      "share/tarnwell/tarnwell.html",
  };
  for (int size : icon_sizes) {
    const std::string s = std::to_string(size);
    expected.push_back("share/icons/hicolor/" + s + "x" + s + "/apps/tarnwell.png");
  }
  std::sort(expected.begin(), expected.end());
  // The stand-in and the test programs are not among them.
  EXPECT_EQ(files(), expected);
  for (const char* program : {"bin/tarnwell", "bin/tarnwellagent"}) {
    struct stat st {};
    ASSERT_EQ(stat(at(program).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << program;
  }
}

TEST_F(installed, DesktopEntryIsValidAndNamesTheInstalledProgramAndIcon) {
  const run_result check = run_program("/usr/bin/desktop-file-validate", {at("share/applications/tarnwell.desktop")});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out + check.err, "");
  const std::string entry = read_file(at("share/applications/tarnwell.desktop"));
  for (const char* line : {"\nExec=tarnwell\n", "\nIcon=tarnwell\n", "\nCategories=Development;Database;Qt;\n",
                           "\nTerminal=false\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line;
}

TEST_F(installed, IconsHaveTheirThemeSizes) {
  // A PNG's width and height are the big-endian words at bytes 16 and 20.
  const auto word = [](const std::string& bytes, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  for (int size : icon_sizes) {
    const std::string s = std::to_string(size);
    const std::string png = read_file(at("share/icons/hicolor/" + s + "x" + s + "/apps/tarnwell.png"));
    ASSERT_GT(png.size(), 24u) << size;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << size;
    EXPECT_EQ(word(png, 16), static_cast<uint32_t>(size));
    EXPECT_EQ(word(png, 20), static_cast<uint32_t>(size));
  }
  EXPECT_NE(read_file(at("share/icons/hicolor/scalable/apps/tarnwell.svg")).find("<svg"), std::string::npos);
}

// The page as man shows it, with any warning of the formatter.
run_result manual(const std::string& page) {
  return run_program("/usr/bin/man", {"--warnings", "-l", page}, {{"MANWIDTH=80", "LC_ALL=C.UTF-8"}, "", ""});
}

TEST_F(installed, ManualPagesRenderWithoutWarnings) {
  for (const char* page : {"share/man/man1/tarnwellagent.1.gz", "share/man/man1/tarnwell.1.gz"}) {
    const run_result r = manual(at(page));
    EXPECT_EQ(r.status, 0) << page << r.err;
    EXPECT_EQ(r.err, "") << page;
    for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "ENVIRONMENT", "SEE ALSO"})
      EXPECT_NE(r.out.find("\n" + std::string(heading) + "\n"), std::string::npos) << page << ": " << heading;
  }
}

TEST_F(installed, AgentManualHasEveryOptionOfTheUsageTextAndTheEnvironment) {
  const run_result usage = run_program(at("bin/tarnwellagent"), {"--help"});
  EXPECT_EQ(usage.status, 255);
  ASSERT_EQ(usage.err.rfind("TARNWELLAGENT v1.1\n", 0), 0u) << usage.err;
  const std::string page = manual(at("share/man/man1/tarnwellagent.1.gz")).out;
  strings options;
  for (std::size_t at = usage.err.find("\n   --"); at != std::string::npos; at = usage.err.find("\n   --", at + 1)) {
    const std::size_t start = at + 4;
    options.push_back(usage.err.substr(start, usage.err.find_first_of(" =.", start) - start));
  }
  ASSERT_EQ(options.size(), 11u) << usage.err;
  for (const std::string& option : options) EXPECT_NE(page.find(option), std::string::npos) << option;
  for (const char* words : {"TARNWELL_OCI_LIBRARY", "ORACLE_HOME", "LD_LIBRARY_PATH", "TARNWELL_ORACLE_PASSWORD",
                            "--oraclp=-", "OPTIONS", "EXAMPLES"})
    EXPECT_NE(page.find(words), std::string::npos) << words;
}

TEST_F(installed, WizardOpensTheInstalledHelpFile) {
  const std::string help = at("share/tarnwell/tarnwell.html");
  EXPECT_EQ(find_help_file(at("bin/tarnwell")).toStdString(), help);

  test_app();
  wizard_shell shell("Tarnwell 1.1", 501, 311, 312);
  shell.set_help_file(find_help_file(at("bin/tarnwell")));
  shell.add_page(new wizard_page(103, nullptr, nullptr, 1003));
  shell.show();
  ASSERT_TRUE(wait_until([&] { return shell.currentId() == 0; }));
  QApplication::setActiveWindow(&shell);
  QTest::keyClick(&shell, Qt::Key_F1);
  help_viewer* viewer = shell.help_window();
  ASSERT_TRUE(wait_until([&] { return viewer->isVisible(); }));
  EXPECT_EQ(viewer->file().toStdString(), help);
  EXPECT_EQ(viewer->topic(), 1003);
  EXPECT_FALSE(viewer->browser()->toPlainText().isEmpty());
  shell.begin_shutdown();
  shell.hide();
}

}  // namespace
