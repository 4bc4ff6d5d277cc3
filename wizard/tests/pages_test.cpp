// Pages that need no Oracle server, each in a real frame with a page after
// it: the destination and settings page, the finish page, and the
// connection page's refusal of an empty service name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>

#include "gui2/window_services.h"
#include "gui2/wizard_page.h"
#include "gui2/wizard_shell.h"
#include "gui2/tests/qt_harness.h"
#include "ora/session.h"
#include "wizard/tests/program.h"
#include "wizard/destination_page.h"
#include "wizard/finish_page.h"
#include "wizard/connect_page.h"

namespace fs = std::filesystem;

namespace {

// The engine's objects and a frame holding `page` and a last page to move to.
struct page_harness {
  explicit page_harness(wizard_page* page)
      : handler(oracle_error_count, oracle_error_table, presenter), driver(program_kind::wizard, &store) {
    shell = std::make_unique<wizard_shell>("Tarnwell 1.1", 501, 311, 312);
    shell->set_help_file(source_help_file());
    shell->add_page(page);
    shell->add_page(new wizard_page(116, nullptr, nullptr, wizard_page::help_none));
    shell->show();
    wait_until([&] { return shell->currentId() == 0; });
  }
  ~page_harness() {
    shell->begin_shutdown();
    shell->hide();
    shell.reset();
  }
  void next() { click(shell->button(QWizard::NextButton)); }
  void back_or_next_expecting(const modal_script::action& act, bool moves_on) {
    modal_script script;
    script.then(act);
    next();
    EXPECT_TRUE(script.wait_done());
    EXPECT_EQ(shell->currentId(), moves_on ? 1 : 0);
  }

  test_presenter presenter;
  error_handler handler;
  qsettings_store store{false};
  tarnwell_convertor driver;
  std::unique_ptr<wizard_shell> shell;
};

struct destination_fixture : ::testing::Test {
  void SetUp() override {
    test_app();
    forget_settings();
    ASSERT_TRUE(dir.isValid());
    page = new sel_file_page;
    harness = std::make_unique<page_harness>(page);
  }
  void TearDown() override { harness.reset(); }
  void type_path(const std::string& path) {
    auto* edit = page->findChild<QLineEdit*>(control_name(1003));
    edit->clear();
    QTest::keyClicks(edit, qtext(path));
  }
  std::string in_dir(const std::string& name) const { return (fs::path(dir.path().toStdString()) / name).string(); }
  void touch(const std::string& name) { std::ofstream(in_dir(name)) << "x"; }

  QTemporaryDir dir;
  sel_file_page* page = nullptr;
  std::unique_ptr<page_harness> harness;
};

TEST_F(destination_fixture, RefusesAnEmptyPathAndAFileName) {
  struct refusal {
    std::string path;
    QString text, title;
  };
  touch("plain.txt");
  const std::vector<refusal> cases = {
      {"", "You should enter path to DBF database", "Tarnwell 1.1 Message"},
      {in_dir("plain.txt"), "You should enter path to DBF database, not a file name", "Tarnwell 1.1 Error"},
  };
  for (const refusal& c : cases) {
    type_path(c.path);
    modal_script script;
    script.then(press_standard(QMessageBox::Ok));
    harness->next();
    ASSERT_TRUE(script.wait_done());
    EXPECT_EQ(script.windows().at(0).text, c.text);
    EXPECT_EQ(script.windows().at(0).title, c.title);
    EXPECT_EQ(harness->shell->currentId(), 0);
  }
}

TEST_F(destination_fixture, MissingFolderIsCreatedOnlyAfterAskingAndTheModeKept) {
  harness->driver.set_mode(3);
  const std::string deep = in_dir("one/two.levels/three");
  struct answer {
    modal_script::action act;
    bool created;
  };
  // Enter answers Yes, the default; No keeps the page and creates nothing.
  for (const answer& a : {answer{press_standard(QMessageBox::No), false}, {press_key(Qt::Key_Return), true}}) {
    type_path(deep);
    modal_script script;
    script.then(a.act);
    harness->next();
    ASSERT_TRUE(script.wait_done());
    EXPECT_EQ(script.windows().at(0).text.toStdString(), "The folder " + deep + " does not exist. Create it?");
    EXPECT_EQ(harness->shell->currentId(), a.created ? 1 : 0);
    EXPECT_EQ(fs::is_directory(deep), a.created);
  }
  EXPECT_EQ(harness->driver.destination(), deep);
  EXPECT_EQ(harness->driver.mode(), 3);
}

TEST_F(destination_fixture, BrowsePicksTheFolderInTheFolderDialogStartingAtTheTypedPath) {
  fs::create_directories(in_dir("start"));
  fs::create_directories(in_dir("picked"));
  auto* edit = page->findChild<QLineEdit*>(control_name(1003));
  auto* browse = page->findChild<QAbstractButton*>(QLatin1String(sel_file_page::browse_button_name));
  ASSERT_NE(browse, nullptr);
  // A typed folder that does not exist yet: the dialog opens at the
  // nearest one above it.
  type_path(in_dir("start/not/yet"));
  QString opened_at;
  modal_script script;
  script.then([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    EXPECT_EQ(dialog->objectName(), sel_file_page::browse_dialog_name);
    opened_at = dialog->directory().absolutePath();
    dialog->setDirectory(qtext(in_dir("picked")));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  click(browse);
  ASSERT_TRUE(script.wait_done());
  EXPECT_EQ(opened_at.toStdString(), in_dir("start"));
  EXPECT_EQ(edit->text().toStdString(), in_dir("picked"));

  // Cancel keeps what is there; the next opening starts at the picked folder.
  modal_script cancel;
  cancel.then([&](QWidget* w) {
    opened_at = static_cast<QFileDialog*>(w)->directory().absolutePath();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  click(browse);
  ASSERT_TRUE(cancel.wait_done());
  EXPECT_EQ(opened_at.toStdString(), in_dir("picked"));
  EXPECT_EQ(edit->text().toStdString(), in_dir("picked"));
}

TEST_F(destination_fixture, SpacesAroundThePathAreDroppedAndShown) {
  touch("a.dbf");
  type_path("  " + dir.path().toStdString() + " \t ");
  modal_script script;
  script.then(press_button(2));  // the existing-destination dialog: Cancel
  harness->next();
  ASSERT_TRUE(script.wait_done());
  EXPECT_EQ(script.windows().at(0).object_name, "dlg_121");  // the folder was found
  EXPECT_EQ(harness->driver.destination(), dir.path().toStdString());
  EXPECT_EQ(page->findChild<QLineEdit*>(control_name(1003))->text(), dir.path());
}

TEST_F(destination_fixture, FolderThatCannotBeCreatedIsReportedWithItsPath) {
  touch("plain.txt");
  const std::string below = in_dir("plain.txt/below");
  type_path(below);
  modal_script script;
  script.then(press_standard(QMessageBox::Yes)).then(press_standard(QMessageBox::Ok));
  harness->next();
  ASSERT_TRUE(script.wait_done());
  EXPECT_EQ(script.windows().at(1).title, "Tarnwell 1.1 Error");
  EXPECT_TRUE(script.windows().at(1).text.startsWith(qtext("The folder " + below + " cannot be created:\n")))
      << script.windows().at(1).text.toStdString();
  EXPECT_GT(script.windows().at(1).text.size(), qtext("The folder " + below + " cannot be created:\n").size());
  EXPECT_EQ(harness->shell->currentId(), 0);
}

TEST_F(destination_fixture, ExistingFolderAsksForTheMode) {
  struct choice {
    int radio;
    int mode;
  };
  for (const choice& c : {choice{1330, 1}, {1331, 2}, {1332, 3}}) {
    type_path(dir.path().toStdString());
    modal_script script;
    script.then([c](QWidget* w) {
      click(w, c.radio);
      click(w, 1);
    });
    harness->next();
    ASSERT_TRUE(script.wait_done());
    EXPECT_EQ(script.windows().at(0).object_name, "dlg_121");
    EXPECT_EQ(script.windows().at(0).text,
              "The destination database already exists. Select one of the\noptions below. Click "
              "'Help' button for more information.");
    EXPECT_EQ(harness->shell->currentId(), 1);
    EXPECT_EQ(harness->driver.mode(), c.mode);
    click(harness->shell->button(QWizard::BackButton));
    ASSERT_EQ(harness->shell->currentId(), 0);
  }
}

TEST_F(destination_fixture, CancelInTheDialogKeepsThePageAndTheMode) {
  harness->driver.set_mode(2);
  touch("a.dbf");
  type_path(dir.path().toStdString());
  harness->back_or_next_expecting(press_button(2), false);
  EXPECT_EQ(harness->driver.mode(), 2);
  EXPECT_TRUE(fs::exists(in_dir("a.dbf")));
}

TEST_F(destination_fixture, OverwriteTheEntireDatabaseAsksAgainWithNoAsDefaultAndDeletesNothingYet) {
  harness->driver.set_mode(3);
  const char* const files[] = {"a.dbf", "a.dbt", "B.DBF", "B.fpt", "notes.txt"};
  for (const char* name : files) touch(name);
  type_path(dir.path().toStdString());
  const QString confirmation = qtext("Overwriting the entire database deletes 2 DBF tables and 2 memo files in the folder\n" +
                                     dir.path().toStdString() + "\nwhen the conversion starts. Delete them?");
  struct answer {
    const char* what;
    modal_script::action act;
    bool moves_on;
  };
  // Enter on the dialog (OK, the first choice), then Enter on the
  // confirmation: No. Then OK and Yes.
  for (const answer& a : {answer{"Enter", press_key(Qt::Key_Return), false},
                          answer{"Yes", press_standard(QMessageBox::Yes), true}}) {
    SCOPED_TRACE(a.what);
    modal_script script;
    script.then(press_key(Qt::Key_Return)).then(a.act);
    harness->next();
    ASSERT_TRUE(script.wait_done());
    ASSERT_EQ(script.windows().size(), 2u);
    EXPECT_EQ(script.windows().at(1).text, confirmation);
    EXPECT_EQ(script.windows().at(1).title, "Tarnwell 1.1 Question");
    EXPECT_EQ(harness->shell->currentId(), a.moves_on ? 1 : 0);
    EXPECT_EQ(harness->driver.mode(), a.moves_on ? 0 : 3);
    // Nothing is deleted on this page, whatever the answer.
    for (const char* name : files) EXPECT_TRUE(fs::exists(in_dir(name))) << name;
  }
}

TEST_F(destination_fixture, OverwritingAFolderWithoutTablesAsksNothingMore) {
  touch("notes.txt");
  type_path(dir.path().toStdString());
  modal_script script;
  script.then(press_button(1)).then(look_only());
  harness->next();
  EXPECT_EQ(script.pending(), 1);  // only the existing-destination dialog came
  EXPECT_EQ(harness->shell->currentId(), 1);
  EXPECT_EQ(harness->driver.mode(), 0);
}

TEST_F(destination_fixture, CheckBoxesAndPathReachTheDriverOnBackAndNext) {
  auto* definitions = page->findChild<QCheckBox*>(control_name(1228));
  auto* blobs = page->findChild<QCheckBox*>(control_name(1204));
  click(definitions);
  click(blobs);
  click(blobs);  // twice: back to unticked
  type_path(in_dir("out"));
  modal_script create;
  create.then(press_standard(QMessageBox::Yes));
  harness->next();
  ASSERT_TRUE(create.wait_done());
  ASSERT_EQ(harness->shell->currentId(), 1);
  EXPECT_TRUE(harness->driver.definitions_only());
  EXPECT_FALSE(harness->driver.blob_to_memo());
  // Back on the page, it shows the driver's values again.
  click(harness->shell->button(QWizard::BackButton));
  EXPECT_TRUE(definitions->isChecked());
  EXPECT_FALSE(blobs->isChecked());
  EXPECT_EQ(page->findChild<QLineEdit*>(control_name(1003))->text().toStdString(), in_dir("out"));
}

TEST(SettingsPage, NothingIsCutAtTwiceTheTextSize) {
  test_app();
  forget_settings();
  // What 200 % scaling does to the text against layouts measured in pixels.
  scoped_text_scale twice(2);
  auto* page = new sel_file_page;
  page_harness harness(page);
  pump_events(50);
  EXPECT_EQ(cut_controls(harness.shell.get()), std::vector<std::string>{});
  EXPECT_TRUE(page->findChild<QAbstractButton*>(QLatin1String(sel_file_page::browse_button_name))->isVisible());
}

TEST(FinishPage, SuccessShowsNoErrorBox) {
  test_app();
  auto* page = new gui_finish_page("Wizard has converted your Oracle database into\nDBF format successfully.", "errors");
  page_harness harness(page);
  EXPECT_EQ(page->findChild<QLabel*>(control_name(1314))->text(),
            "Wizard has converted your Oracle database into\nDBF format successfully.");
  EXPECT_FALSE(page->findChild<QPlainTextEdit*>(control_name(1016))->isVisible());
  EXPECT_FALSE(harness.shell->button(QWizard::CancelButton)->isEnabled());
  EXPECT_FALSE(harness.shell->button(QWizard::HelpButton)->isEnabled());
}

TEST(FinishPage, ListsTheFirstTwentyErrorsOneLineEach) {
  test_app();
  test_presenter presenter;
  error_handler handler(oracle_error_count, oracle_error_table, presenter);
  qsettings_store store(false);
  tarnwell_convertor driver(program_kind::wizard, &store);
  wizard_shell shell("Tarnwell 1.1", 501, 311, 312);
  auto* page = new gui_finish_page("ok", "There were some errors while converting the database.");
  shell.add_page(page);
  // The presenter collects reports the way the error handler hands them.
  for (int i = 1; i <= 25; ++i) presenter.collect("EMP, record #" + std::to_string(i) + ": bad\nvalue");
  shell.show();
  QApplication::setActiveWindow(&shell);
  ASSERT_TRUE(wait_until([&] { return shell.currentId() == 0; }));
  pump_events(50);
  auto* box = page->findChild<QPlainTextEdit*>(control_name(1016));
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->isReadOnly());
  QString expected;
  for (int i = 1; i <= 20; ++i) expected += QStringLiteral("EMP, record #%1: bad value\n\n").arg(i);
  EXPECT_EQ(box->toPlainText(), expected);
  EXPECT_EQ(page->findChild<QLabel*>(control_name(1314))->text(),
            "There were some errors while converting the database.");
  // Nothing in the box is selected and Finish has the focus; a later click
  // into the box is left alone.
  EXPECT_FALSE(box->textCursor().hasSelection());
  EXPECT_TRUE(wait_until([&] { return shell.button(QWizard::FinishButton)->hasFocus(); }, 2000));
  box->setFocus();
  pump_events(20);
  EXPECT_TRUE(box->hasFocus());
  shell.begin_shutdown();
  shell.hide();
}

TEST(FinishPage, EscapeAndTheCloseBoxActAsFinish) {
  test_app();
  struct way_out {
    const char* what;
    std::function<void(wizard_shell&)> act;
  };
  const way_out ways[] = {
      {"Escape", [](wizard_shell& shell) { QTest::keyClick(&shell, Qt::Key_Escape); }},
      {"close box", [](wizard_shell& shell) { shell.close(); }},
  };
  for (const way_out& way : ways) {
    SCOPED_TRACE(way.what);
    test_presenter presenter;
    error_handler handler(oracle_error_count, oracle_error_table, presenter);
    qsettings_store store(false);
    tarnwell_convertor driver(program_kind::wizard, &store);
    wizard_shell shell("Tarnwell 1.1", 501, 311, 312);
    shell.add_page(new gui_finish_page("ok", "errors"));
    shell.show();
    ASSERT_TRUE(wait_until([&] { return shell.currentId() == 0; }));
    modal_script script;
    script.then(look_only());
    way.act(shell);
    EXPECT_TRUE(wait_until([&] { return !shell.isVisible(); }, 2000));
    EXPECT_EQ(shell.result(), QDialog::Accepted);
    EXPECT_EQ(script.pending(), 1);  // nothing was asked
    shell.begin_shutdown();
  }
}

TEST(ConnectionPage, FocusStartsOnTheFirstEmptyField) {
  test_app();
  struct start {
    std::string service, user, password;
    int focused;
  };
  const start cases[] = {
      {"", "", "", 1014},
      {"ORDERS", "", "", 1012},
      {"ORDERS", "scott", "", 1013},
  };
  for (const start& c : cases) {
    auto* page = new oracle_settings_page;
    page_harness harness(page);
    QApplication::setActiveWindow(harness.shell.get());
    harness.driver.set_oracle_params(c.service, c.user, c.password);
    page->page_init();
    EXPECT_TRUE(wait_until([&] {
      return QApplication::focusWidget() == page->findChild<QLineEdit*>(control_name(c.focused));
    }, 2000)) << c.focused;
  }
  forget_settings();  // the drivers saved what they were given
}

TEST(ConnectionPage, EmptyServiceIsRefusedWithoutConnecting) {
  test_app();
  auto* page = new oracle_settings_page;
  page_harness harness(page);
  page->findChild<QLineEdit*>(control_name(1014))->clear();
  QTest::keyClicks(page->findChild<QLineEdit*>(control_name(1012)), "scott");
  modal_script script;
  script.then(press_standard(QMessageBox::Ok));
  harness.next();
  ASSERT_TRUE(script.wait_done());
  EXPECT_EQ(script.windows().at(0).text, "You should enter Oracle data source name.");
  EXPECT_EQ(script.windows().at(0).title, "Tarnwell 1.1 Message");
  EXPECT_EQ(harness.shell->currentId(), 0);
  pump_events(100);
  EXPECT_EQ(script.windows().size(), 1u);  // no connecting window came up
  EXPECT_FALSE(page->connecting_window()->isVisible());
  EXPECT_EQ(harness.driver.user(), "scott");  // stored all the same
}

TEST(ConnectionPage, PasswordIsMaskedAndValuesAreCut) {
  test_app();
  auto* page = new oracle_settings_page;
  page_harness harness(page);
  auto* password = page->findChild<QLineEdit*>(control_name(1013));
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  password->setText(QString(300, QLatin1Char('p')));
  page->store_connection_info();
  EXPECT_EQ(harness.driver.password(), std::string(259, 'p'));
}

TEST(ConnectingWindow, AnimatesUntilTheLogonEndsAndClosesEvenWhenItEndedFirst) {
  test_app();
  auto* page = new oracle_settings_page;
  page_harness harness(page);
  dlg_connecting* window = page->connecting_window();
  // The logon ends before the window is on screen: it closes at once.
  window->prepare();
  window->finish();
  QElapsedTimer clock;
  clock.start();
  window->run();
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_FALSE(window->isVisible());
  // A logon of 1.3 s: the icon moves every 500 ms meanwhile.
  window->prepare();
  std::thread logon([window] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    window->finish();
  });
  int frames_seen = 0;
  QTimer watch;
  int last = -1;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (window->frame_index() != last) {
      last = window->frame_index();
      ++frames_seen;
    }
  });
  watch.start(50);
  window->run();
  logon.join();
  EXPECT_GE(frames_seen, 3);  // frames 0, 1 and 2 at least
  EXPECT_FALSE(window->isVisible());
}

TEST(ConnectionPage, MissingClientLibraryIsShownAndEndsTheProgram) {
  test_app();
  QTemporaryDir dir;
  const std::string seen = dir.filePath("seen.txt").toStdString();
  const int status = run_child("ConnectionPage.ChildMissingClient", "run",
                               {{"TARNWELL_OCI_LIBRARY", dir.filePath("no-such-client.so").toStdString()},
                                {"TARNWELL_SEEN_FILE", seen}});
  EXPECT_EQ(status, 255);
  std::ifstream in(seen);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "Tarnwell 1.1 Error|The Oracle client and networking components were not found.\n"
                  "These components are supplied by the Oracle Corporation and\n"
                  "are part of the Oracle Version 7.3.4 (or later) client\n"
                  "software installation. You will be unable to use this program\n"
                  "until these components have been installed.");
}

TEST(ConnectionPage, ChildMissingClient) {
  if (child_step().empty()) GTEST_SKIP() << "runs as a child process";
  test_app();
  auto* page = new oracle_settings_page;
  page_harness harness(page);
  page->findChild<QLineEdit*>(control_name(1014))->setText("SALES");
  modal_script script;
  script.ignore("dlg_101").then([](QWidget* w) {
    // What the box said, for the parent: the process ends after OK.
    std::ofstream(std::getenv("TARNWELL_SEEN_FILE"))
        << w->windowTitle().toStdString() << '|' << static_cast<QMessageBox*>(w)->text().toStdString();
    click(static_cast<QMessageBox*>(w)->button(QMessageBox::Ok));
  });
  harness.next();
  ADD_FAILURE() << "the program should have ended";
}

}  // namespace
