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
    if (!std::getenv("XDOTOOL") || QGuiApplication::platformName() != "xcb")
      GTEST_SKIP() << "needs an X server and xdotool";
    test_app();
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
  // The modal window on top once it is shown and has the keyboard.
  QWidget* wait_for_modal(const QString& object_name) {
    QWidget* modal = nullptr;
    wait_until([&] {
      modal = QApplication::activeModalWidget();
      return modal && modal->isVisible() && modal->objectName() == object_name;
    }, 10000);
    if (!modal || modal->objectName() != object_name || !focus(modal)) return nullptr;
    return modal;
  }
  bool no_modal() {
    return wait_until([] { return QApplication::activeModalWidget() == nullptr; }, 10000);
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
  ASSERT_TRUE(focus(&shell()));
  shell().findChild<QLineEdit*>(control_name(1003))->setFocus();

  // Enter on the page (Next), Enter on the dialog (OK with "Overwrite the
  // entire database"): the confirmation comes with No as its default.
  type_keys({QStringLiteral("Return")});
  ASSERT_NE(wait_for_modal(QStringLiteral("dlg_121")), nullptr);
  type_keys({QStringLiteral("Return")});
  QWidget* confirmation = wait_for_modal(QStringLiteral("message_box"));
  ASSERT_NE(confirmation, nullptr);
  auto* box = qobject_cast<QMessageBox*>(confirmation);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
  EXPECT_TRUE(box->text().contains(qtext(folder)));
  EXPECT_TRUE(box->text().contains(QStringLiteral("2 DBF tables and 2 memo files")));
  // Enter alone: No, the page stays and every table is there.
  type_keys({QStringLiteral("Return")});
  ASSERT_TRUE(no_modal());
  EXPECT_EQ(shell().currentId(), destination);
  EXPECT_TRUE(tables_kept());

  // Enter again, then Alt+M (Merge) and Enter with no pause: merge is what
  // the dialog reads, nothing is asked and nothing deleted.
  ASSERT_TRUE(focus(&shell()));
  shell().findChild<QLineEdit*>(control_name(1003))->setFocus();
  type_keys({QStringLiteral("Return")});
  ASSERT_NE(wait_for_modal(QStringLiteral("dlg_121")), nullptr);
  type_keys({QStringLiteral("alt+m"), QStringLiteral("Return")});
  ASSERT_TRUE(wait_until([&] { return shell().currentId() == tables; }, 10000));
  EXPECT_EQ(program->driver.mode(), 3);
  EXPECT_TRUE(tables_kept());

  // Back, and the same at once with Alt+S (skip existing tables).
  click(shell().button(QWizard::BackButton));
  ASSERT_EQ(shell().currentId(), destination);
  ASSERT_TRUE(focus(&shell()));
  shell().findChild<QLineEdit*>(control_name(1003))->setFocus();
  type_keys({QStringLiteral("Return")});
  ASSERT_NE(wait_for_modal(QStringLiteral("dlg_121")), nullptr);
  type_keys({QStringLiteral("alt+s"), QStringLiteral("Return")});
  ASSERT_TRUE(wait_until([&] { return shell().currentId() == tables; }, 10000));
  EXPECT_EQ(program->driver.mode(), 2);
  EXPECT_TRUE(tables_kept());
}

}  // namespace
