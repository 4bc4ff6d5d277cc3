// The wizard's side of the password: its settings store asks the secret
// store (none answers here: no session bus) and otherwise keeps nothing.
// After a conversion run in the wizard's way and the settings saved at the
// driver's end, the password is in no file of the user's configuration or
// data folders, no trace line (of any level) and no destination file; the
// settings file itself was written.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/error_handler.h"
#include "engine/converter.h"
#include "ora/session.h"
#include "systest/system_test_support.h"
#include "tk/trace_log.h"
#include "wizard/settings_store.h"

namespace {

const std::string secret = "Wz 9'q\"%s-Secret";

// The user's folders, in place before anything reads settings.
const std::string user_home = [] {
  std::string templ = (std::filesystem::temp_directory_path() / "systest-home-XXXXXX").string();
  const char* made = mkdtemp(templ.data());
  const std::string dir = made ? made : "/nonexistent";
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(std::getenv("HOME"), ignored);
  });
  return dir;
}();

class collecting_presenter : public error_presenter {
 public:
  bool serious_error_ends_process() const override { return false; }
  void show_internal_error(const std::string& m) override { shown += m + "\n"; }
  void collect(const std::string& report) override { shown += report + "\n"; }
  void show_serious_error(const std::string&) override {}
  bool show_recoverable_error(const std::string&, bool&) override { return true; }
  std::string shown;
};

std::vector<std::string> files_holding(const std::string& root, const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& f : files_under(root))
    if (std::filesystem::is_regular_file(root + "/" + f) && contains(read_file(root + "/" + f), text))
      found.push_back(f);
  return found;
}

TEST(WizardSecrets, SavedSettingsAndRunHoldNoPassword) {
  int argc = 1;
  char name[] = "systest_wizard_secrets";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  const oracle_service service(table_sql("T1", 10), secret);
  setenv("ORAEMU_HOME", service.home().c_str(), 1);
  temp_dir work;
  const std::string log = work / "trace.log";
  QString settings_file;
  {
    tk_trace_log trace(log, true, 1, false);
    collecting_presenter presenter;
    error_handler handler(oracle_error_count, oracle_error_table, presenter);
    qsettings_store store(true);
    {
      tarnwell_convertor driver(program_kind::wizard, &store);
      driver.set_oracle_params(oracle_service::name, oracle_service::user, secret);
      driver.set_destination(work / "dest");
      driver.set_tables({"T1"});
      std::filesystem::create_directory(work / "dest");
      driver.connect_oracle_server();
      driver.run();
      EXPECT_EQ(presenter.shown, "");
      settings_file = store.location();
    }  // the driver saves its settings here
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(settings_file.toStdString())) << settings_file.toStdString();
  const std::string settings = read_file(settings_file.toStdString());
  EXPECT_TRUE(contains(settings, "oraclep")) << settings;
  EXPECT_TRUE(contains(settings, "ORCL")) << settings;
  EXPECT_TRUE(contains(read_file(log), "ora_engine::open_db( ORCL, scott, "));
  EXPECT_EQ(check_destination(work / "dest").ours.at("T1").count, 10u);

  EXPECT_EQ(files_holding(user_home, secret), std::vector<std::string>{});
  EXPECT_EQ(files_holding(work.path(), secret), std::vector<std::string>{});
}

}  // namespace
