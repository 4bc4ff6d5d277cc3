#include "wizard/tests/program.h"

#include <QDir>
#include <QProcess>
#include <QSettings>

#include <cstdlib>
#include <filesystem>

#include "gui2/wizard_shell.h"
#include "gui2/tests/qt_harness.h"
#include "ora/session.h"

namespace {

// Runs before main(): settings paths are fixed by the first QSettings use,
// so the temporary folder must be in place before anything else. A child
// keeps the folder its parent gave it.
const std::string config_dir = [] {
  if (std::getenv("TARNWELL_WIZARD_CHILD") && std::getenv("XDG_CONFIG_HOME"))
    return std::string(std::getenv("XDG_CONFIG_HOME"));
  std::string templ = (std::filesystem::temp_directory_path() / "tarnwell-wizard-XXXXXX").string();
  const char* made = mkdtemp(templ.data());
  std::string dir = made ? made : "/nonexistent";
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    if (!std::getenv("TARNWELL_WIZARD_CHILD"))
      std::filesystem::remove_all(std::getenv("XDG_CONFIG_HOME"), ignored);
  });
  return dir;
}();

// Also before main(): the folder of services that ORAEMU_HOME names, for
// the shared stand-in helpers that make services and for the stand-in the
// wizard loads.
[[maybe_unused]] const std::string oraemu_home = [] {
  if (std::getenv("TARNWELL_WIZARD_CHILD") && std::getenv("ORAEMU_HOME"))
    return std::string(std::getenv("ORAEMU_HOME"));
  std::string templ = (std::filesystem::temp_directory_path() / "tarnwell-services-XXXXXX").string();
  const char* made = mkdtemp(templ.data());
  std::string dir = made ? made : "/nonexistent";
  setenv("ORAEMU_HOME", dir.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    if (!std::getenv("TARNWELL_WIZARD_CHILD"))
      std::filesystem::remove_all(std::getenv("ORAEMU_HOME"), ignored);
  });
  return dir;
}();

}  // namespace

bool have_oracle_stand_in() {
  return std::getenv("ORAEMU_TOOL") && std::getenv("TARNWELL_OCI_LIBRARY");
}

QString test_config_dir() { return QString::fromStdString(config_dir); }

QString settings_file() { return test_config_dir() + QStringLiteral("/Norvane/Tarnwell.conf"); }

void forget_settings() { QFile::remove(settings_file()); }

QString source_help_file() {
  return QString::fromLocal8Bit(std::getenv("TARNWELL_SOURCE_DIR")) +
         QStringLiteral("/wizard/tarnwell.html");
}

wizard_program::wizard_program()
    : handler(oracle_error_count, oracle_error_table, presenter),
      driver(program_kind::wizard, &store) {
  test_app();
  driver.set_events(&presenter);
  app = std::make_unique<wizard_app>(presenter);
  app->shell().set_help_file(source_help_file());
}

wizard_program::~wizard_program() {
  if (app) app->shell().hide();
  app.reset();
}

void wizard_program::show() {
  app->shell().show();
  wait_until([&] { return app->shell().currentId() == 0; });
}

int run_child(const std::string& filter, const std::string& step,
              const std::vector<std::pair<std::string, std::string>>& extra) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TARNWELL_WIZARD_CHILD"), QStringLiteral("1"));
  env.insert(QStringLiteral("TARNWELL_CHILD_STEP"), QString::fromStdString(step));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), test_config_dir());
  for (const auto& [name, value] : extra)
    env.insert(QString::fromStdString(name), QString::fromStdString(value));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + QString::fromStdString(filter)});
  if (!child.waitForFinished(120000)) {
    child.kill();
    return -1;
  }
  return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

std::string child_step() {
  const char* step = std::getenv("TARNWELL_CHILD_STEP");
  return (std::getenv("TARNWELL_WIZARD_CHILD") && step) ? step : "";
}
