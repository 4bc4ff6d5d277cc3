// The six settings kept between runs: where they go, what is read back,
// and that the password never reaches the settings file. The run-to-run
// test starts the real program entry in separate processes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "gui2/tests/qt_harness.h"
#include "ora/session.h"
#include "wizard/tests/program.h"

namespace {

std::string read_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// The engine's objects without the windows.
struct core {
  explicit core() : handler(oracle_error_count, oracle_error_table, presenter), driver(program_kind::wizard, &store) {}
  test_presenter presenter;
  error_handler handler;
  qsettings_store store{false};
  tarnwell_convertor driver;
};

TEST(Settings, FirstStartHasDefaultsAndLeavesTheSixValues) {
  test_app();
  forget_settings();
  {
    core c;
    EXPECT_EQ(c.driver.service(), "");
    EXPECT_EQ(c.driver.destination(), "");
    EXPECT_FALSE(c.driver.definitions_only());
    EXPECT_FALSE(c.driver.blob_to_memo());
  }
  QSettings ini(settings_file(), QSettings::IniFormat);
  QStringList keys = ini.allKeys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"blob2memo", "dest", "oracleh", "oraclep", "oracleu", "tab_def"}));
}

TEST(Settings, ValuesComeBackButThePasswordIsNeverWritten) {
  test_app();
  forget_settings();
  {
    core c;
    c.driver.set_oracle_params("SALES", "scott", "tiger-secret");
    c.driver.set_destination("/data/dbf out");
    c.driver.set_definitions_only(true);
    c.driver.set_blob_to_memo(true);
    c.driver.set_mode(3);
    c.driver.set_tables({"EMP"});
  }
  const std::string text = read_file(settings_file());
  EXPECT_EQ(text.find("tiger-secret"), std::string::npos) << text;
  {
    core c;
    EXPECT_EQ(c.driver.service(), "SALES");
    EXPECT_EQ(c.driver.user(), "scott");
    EXPECT_EQ(c.driver.password(), "");  // no secret store answers here
    EXPECT_EQ(c.driver.destination(), "/data/dbf out");
    EXPECT_TRUE(c.driver.definitions_only());
    EXPECT_TRUE(c.driver.blob_to_memo());
    // Neither the mode nor the table list is kept.
    EXPECT_EQ(c.driver.mode(), 0);
    EXPECT_TRUE(c.driver.tables().empty());
  }
}

TEST(Settings, FlagsReadAsNumbersAndAreSavedBackAsZeroOrOne) {
  test_app();
  forget_settings();
  {
    QSettings ini(settings_file(), QSettings::IniFormat);
    ini.setValue("tab_def", 5);
    ini.setValue("blob2memo", 0);
    ini.setValue("dest", QByteArray());
  }
  {
    core c;
    EXPECT_TRUE(c.driver.definitions_only());
    EXPECT_FALSE(c.driver.blob_to_memo());
    EXPECT_EQ(c.driver.destination(), "");
  }
  QSettings ini(settings_file(), QSettings::IniFormat);
  EXPECT_EQ(ini.value("tab_def").toString(), "1");
  EXPECT_EQ(ini.value("blob2memo").toString(), "0");
}

TEST(Settings, TextsKeepTheirBytes) {
  test_app();
  forget_settings();
  const std::string odd = std::string("/tmp/\xe9t\xe9 ") + "=;#[x]";
  {
    core c;
    c.driver.set_destination(odd);
  }
  core c;
  EXPECT_EQ(c.driver.destination(), odd);
}

// ---- run to run, through the program entry in separate processes

std::string g_step;

std::string finish_dest() { return (test_config_dir() + QStringLiteral("/converted")).toStdString(); }

// The child's part: drives the program's own wizard as a user does.
void drive_child(wizard_shell* shell) {
  auto next = [shell] { click(shell->button(QWizard::NextButton)); };
  auto edit = [shell](int id) { return shell->findChild<QLineEdit*>(control_name(id)); };
  next();
  QLineEdit* service = edit(1014);
  QLineEdit* user = edit(1012);
  QLineEdit* password = edit(1013);
  if (!service || !user || !password || shell->currentId() != 1) {
    ADD_FAILURE() << "not on the connection page";
    return;
  }
  if (g_step == "type_and_cancel") {
    for (QLineEdit* e : {service, user, password}) e->clear();
    QTest::keyClicks(service, "SALES");
    QTest::keyClicks(user, "scott");
    QTest::keyClicks(password, "tiger-secret");
    // Back keeps what was typed; the page shows it again.
    click(shell->button(QWizard::BackButton));
    next();
    EXPECT_EQ(service->text(), "SALES");
    EXPECT_EQ(password->text(), "tiger-secret");
  } else if (g_step == "check_loaded") {
    EXPECT_EQ(service->text(), "SALES");
    EXPECT_EQ(user->text(), "scott");
    EXPECT_EQ(password->text(), "");
  } else if (g_step == "run_to_finish" || g_step == "check_finished") {
    // The service to run against can be given (to run a real display
    // and the demo database through the same steps).
    auto given = [](const char* name, const char* fallback) {
      const char* v = std::getenv(name);
      return QString::fromLocal8Bit(v ? v : fallback);
    };
    if (g_step == "run_to_finish") {
      service->setText(given("TARNWELL_RUN_SERVICE", "KEEP"));
      user->setText(given("TARNWELL_RUN_USER", "scott"));
    } else {
      EXPECT_EQ(service->text(), "KEEP");
      EXPECT_EQ(user->text(), "scott");
      EXPECT_EQ(password->text(), "");  // never kept without a secret store
    }
    password->setText(std::getenv("TARNWELL_RUN_PASSWORD") ? std::getenv("TARNWELL_RUN_PASSWORD") : "tiger");
    next();
    if (shell->currentId() != 2) {
      ADD_FAILURE() << "the logon failed";
      return;
    }
    auto* definitions = shell->findChild<QCheckBox*>(control_name(1228));
    if (g_step == "check_finished") {
      EXPECT_EQ(edit(1003)->text().toStdString(), finish_dest());
      EXPECT_TRUE(definitions->isChecked());
    } else {
      edit(1003)->setText(QString::fromStdString(finish_dest()));
      click(definitions);
      modal_script create;
      create.then(press_standard(QMessageBox::Yes));
      next();  // a new folder: created once the user agrees
      click(shell->findChild<QAbstractButton*>(control_name(1102)));
      click(shell->button(QWizard::CommitButton));
      if (!wait_until([shell] { return shell->currentId() == 5; }, 30000)) {
        ADD_FAILURE() << "the run did not end";
        return;
      }
      click(shell->button(QWizard::FinishButton));
      return;
    }
  }
  // Cancel: the values of the pages left with Next or Back are saved.
  modal_script script;
  script.then(press_standard(QMessageBox::Yes));
  click(shell->button(QWizard::CancelButton));
  EXPECT_TRUE(script.wait_done());
}

TEST(SettingsChild, Run) {
  g_step = child_step();
  if (g_step.empty()) GTEST_SKIP() << "runs only as a child of SettingsAcrossRuns";
  // Once the program's application object exists, watch for its wizard and
  // drive it when it is on screen. (Events also run earlier, while the
  // settings are being read, before there is a wizard.)
  qAddPreRoutine([] {
    auto* watch = new QTimer(QCoreApplication::instance());
    QObject::connect(watch, &QTimer::timeout, [watch] {
      wizard_shell* shell = wizard_shell::existing();
      if (!shell || !shell->isVisible() || shell->currentId() != 0) return;
      watch->stop();
      drive_child(shell);
    });
    watch->start(20);
  });
  static char name[] = "tarnwell";
  char* argv[] = {name, nullptr};
  // Finish answers 1, Cancel 0.
  EXPECT_EQ(tarnwell_main(1, argv), g_step == "run_to_finish" ? 1 : 0);
}

TEST(SettingsAcrossRuns, TypedValuesSurviveCancelAndStartTheNextRun) {
  test_app();
  forget_settings();
  ASSERT_EQ(run_child("SettingsChild.Run", "type_and_cancel"), 0);
  const std::string text = read_file(settings_file());
  EXPECT_NE(text.find("SALES"), std::string::npos) << text;
  EXPECT_EQ(text.find("tiger-secret"), std::string::npos) << text;
  ASSERT_EQ(run_child("SettingsChild.Run", "check_loaded"), 0);
}

TEST(SettingsAcrossRuns, AFinishedRunKeepsItsValuesForTheNextStart) {
  if (!have_oracle_stand_in()) GTEST_SKIP() << "needs the Oracle stand-in";
  test_app();
  forget_settings();
  ASSERT_EQ(make_service("KEEP", "scott", "tiger", "CREATE TABLE T (ID NUMBER(3));\nINSERT INTO T VALUES (7);\n"), 0);
  ASSERT_EQ(run_child("SettingsChild.Run", "run_to_finish"), 0);
  // The run itself happened: definitions only, so the table is empty.
  EXPECT_TRUE(QFile::exists(QString::fromStdString(finish_dest()) + "/T.dbf"));
  const std::string text = read_file(settings_file());
  EXPECT_EQ(text.find("tiger"), std::string::npos) << text;
  ASSERT_EQ(run_child("SettingsChild.Run", "check_finished"), 0);
}

}  // namespace
