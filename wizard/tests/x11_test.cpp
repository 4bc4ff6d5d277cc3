// The existing-destination dialog in a real X server (Xvfb), with the keys
// sent through the server by xdotool the way a person types them: Enter on
// the dialog, and an accelerator followed at once by Enter. Neither may
// cost the folder its tables.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "gui2/tests/qt_harness.h"
#include "wizard/tests/program.h"

namespace fs = std::filesystem;

namespace {

enum page_id { welcome = 0, connection, destination, tables };

// Types `keys` (xdotool key names) into the window that has the X input
// focus, with no pause between them. Runs while the event loop goes on.
void type_keys(const QStringList& keys) {
  QProcess::startDetached(QString::fromLocal8Bit(std::getenv("XDOTOOL")),
                          QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")} + keys);
}

struct x11_dialog : ::testing::Test {
  void SetUp() override {
    if (!have_oracle_stand_in()) GTEST_SKIP() << "needs the Oracle stand-in";
    test_app();
    // CTest runs this program in Xvfb only when it found xvfb-run and xdotool.
    ASSERT_TRUE(std::getenv("XDOTOOL"));
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    forget_settings();
    ASSERT_TRUE(out.isValid());
    folder = out.path().toStdString();
    // A folder that already holds two tables with their memo files.
    for (const char* name : {"ORDERS.dbf", "ORDERS.dbt", "ITEMS.dbf", "ITEMS.dbt"})
      std::ofstream(fs::path(folder) / name) << "kept";
  }
  void TearDown() override { program.reset(); }

  bool tables_kept() const {
    for (const char* name : {"ORDERS.dbf", "ORDERS.dbt", "ITEMS.dbf", "ITEMS.dbt"})
      if (!fs::exists(fs::path(folder) / name)) return false;
    return true;
  }
  wizard_shell& shell() { return program->app->shell(); }
  // Makes `w` the window with the keyboard (a person clicks into it; Xvfb
  // has no window manager to do it) and waits until X agrees.
  bool focus(QWidget* w) {
    w->activateWindow();
    return wait_until([&] { return QApplication::activeWindow() == w; }, 5000);
  }
  static bool no_modal() {
    return wait_until([] { return QApplication::activeModalWidget() == nullptr; }, 10000);
  }
  // On the wizard's settings page: Enter (Next) typed into the page. The
  // caller's modal_script answers the windows that come up.
  void press_next_by_keyboard() {
    ASSERT_TRUE(focus(&shell()));
    shell().findChild<QLineEdit*>(control_name(1003))->setFocus();
    type_keys({QStringLiteral("Return")});
  }
  // A step of a modal_script: gives the window the keyboard, then types.
  modal_script::action answer_by_keys(const QStringList& keys) {
    return [this, keys](QWidget* w) {
      if (focus(w)) type_keys(keys);
    };
  }

  QTemporaryDir out;
  std::string folder;
  std::unique_ptr<wizard_program> program;
};

TEST_F(x11_dialog, EnterOrAnAcceleratorWithEnterNeverEmptiesTheFolder) {
  ASSERT_EQ(make_service("XSHOP", "scott", "tiger", "CREATE TABLE ORDERS (ID NUMBER(5));\n"), 0);
  program = std::make_unique<wizard_program>();
  program->driver.set_oracle_params("XSHOP", "scott", "tiger");
  program->driver.set_destination(folder);
  program->show();
  click(shell().button(QWizard::NextButton));
  click(shell().button(QWizard::NextButton));  // logs on
  ASSERT_TRUE(wait_until([&] { return shell().currentId() == destination; }, 20000));

  // Enter on the page (Next), Enter on the dialog (OK with "Overwrite the
  // entire database"): the confirmation comes with No as its default, and
  // Enter on it is No: the page stays and every table is there.
  {
    bool no_is_default = false;
    modal_script script;
    script.then(answer_by_keys({QStringLiteral("Return")}))
        .then([&](QWidget* w) {
          auto* box = qobject_cast<QMessageBox*>(w);
          no_is_default = box && box->defaultButton() == box->button(QMessageBox::No);
          answer_by_keys({QStringLiteral("Return")})(w);
        });
    press_next_by_keyboard();
    ASSERT_TRUE(script.wait_done());
    ASSERT_TRUE(no_modal());
    EXPECT_EQ(script.windows().at(0).object_name, "dlg_121");
    EXPECT_TRUE(no_is_default);
    EXPECT_EQ(script.windows().at(1).text.toStdString(),
              "Overwriting the entire database deletes 2 DBF tables and 2 memo files in the folder\n" +
                  folder + "\nwhen the conversion starts. Delete them?");
    EXPECT_EQ(shell().currentId(), destination);
    EXPECT_TRUE(tables_kept());
  }

  // Alt+M (Merge) and Enter with no pause, then Alt+S (skip existing
  // tables) the same way: the dialog reads the choice shown, nothing more
  // is asked and nothing deleted.
  struct accelerator {
    const char* keys;
    int mode;
  };
  for (const accelerator& a : {accelerator{"alt+m", 3}, {"alt+s", 2}}) {
    SCOPED_TRACE(a.keys);
    bool asked_to_delete = false;
    modal_script script;
    script.then(answer_by_keys({QString::fromLatin1(a.keys), QStringLiteral("Return")}))
        .then([&](QWidget* w) {
          // Only a dialog that read "overwrite the entire database" asks.
          asked_to_delete = true;
          click(static_cast<QMessageBox*>(w)->button(QMessageBox::No));
        });
    press_next_by_keyboard();
    ASSERT_TRUE(wait_until([&] { return shell().currentId() == tables || asked_to_delete; }, 10000));
    ASSERT_FALSE(asked_to_delete);
    EXPECT_EQ(program->driver.mode(), a.mode);
    EXPECT_TRUE(tables_kept());
    click(shell().button(QWizard::BackButton));
    ASSERT_EQ(shell().currentId(), destination);
  }
}

}  // namespace
