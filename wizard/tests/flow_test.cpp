// The whole wizard against the real engine and the Oracle stand-in, driven
// through its buttons as a user drives it: the page order and buttons, the
// logon and its failures, the table lists, a conversion from the first page
// to the finish page, the errors a run collects, and settings kept by a
// finished run for the next start.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <algorithm>
#include <fstream>

#include "gui2/window_services.h"
#include "gui2/help_viewer.h"
#include "gui2/wizard_shell.h"
#include "gui2/tests/qt_harness.h"
#include "wizard/tests/program.h"
#include "wizard/finish_page.h"
#include "wizard/connect_page.h"
#include "wizard/progress_page.h"
#include "wizard/tables_page.h"

namespace fs = std::filesystem;

// Catches what the program hands to the desktop to open.
class url_catcher : public QObject {
  Q_OBJECT
 public slots:
  void open(const QUrl& url) { urls << url; }

 public:
  QList<QUrl> urls;
};

namespace {

enum page_id { welcome = 0, connection, destination, tables, progress, finish };

QStringList texts(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Records a DBF file's records as an independent reader sees them:
// dbfread's count of records, or -1 when it cannot read the file.
int dbfread_count(const std::string& path) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, dbfread\n"
                               "t = dbfread.DBF(sys.argv[1], load=True, char_decode_errors='replace')\n"
                               "print(len(t.records))"),
               QString::fromStdString(path)});
  if (!python.waitForFinished(60000) || python.exitCode() != 0) return -1;
  return python.readAllStandardOutput().trimmed().toInt();
}

struct flow : ::testing::Test {
  void SetUp() override {
    if (!have_oracle_stand_in()) GTEST_SKIP() << "needs the Oracle stand-in";
    test_app();
    forget_settings();
    ASSERT_TRUE(out.isValid());
  }
  void TearDown() override { program.reset(); }

  void start() {
    program = std::make_unique<wizard_program>();
    program->show();
  }
  wizard_shell& shell() { return program->app->shell(); }
  QAbstractButton* button(QWizard::WizardButton which) { return shell().button(which); }
  template <class T>
  T* find(int id) {
    return shell().findChild<T*>(control_name(id));
  }
  void type(int id, const std::string& text) {
    auto* edit = find<QLineEdit>(id);
    edit->clear();
    QTest::keyClicks(edit, qtext(text));
  }
  // From the welcome page, logs on; true when the settings page is reached.
  bool log_on(const std::string& service, const std::string& user, const std::string& password) {
    if (shell().currentId() == welcome) click(button(QWizard::NextButton));
    type(1014, service);
    type(1012, user);
    type(1013, password);
    // The click returns once the logon has ended (the connecting window
    // runs inside it).
    click(button(QWizard::NextButton));
    return shell().currentId() == destination;
  }
  // From the settings page to the table page, with a new destination.
  bool choose_new_destination() {
    type(1003, (fs::path(out.path().toStdString()) / "dbf").string());
    modal_script create;
    create.then(press_standard(QMessageBox::Yes));  // "The folder ... does not exist. Create it?"
    click(button(QWizard::NextButton));
    return create.wait_done() && shell().currentId() == tables;
  }

  QTemporaryDir out;
  std::unique_ptr<wizard_program> program;
};

const char* const four_tables =
    "CREATE TABLE ZETA (ID NUMBER(5));\n"
    "CREATE TABLE \"Alpha\" (ID NUMBER(5));\n"
    "CREATE TABLE BETA (ID NUMBER(5), NAME VARCHAR2(20));\n"
    "CREATE TABLE \"alpha2\" (ID NUMBER(5));\n"
    "CREATE TABLE gamma (ID NUMBER(5));\n"
    "INSERT INTO BETA VALUES (1, 'one');\n"
    "INSERT INTO BETA VALUES (2, 'two');\n"
    "INSERT INTO BETA VALUES (3, 'three');\n";

TEST_F(flow, PagesComeInOrderWithTheirHeadersAndButtons) {
  ASSERT_EQ(make_service("ORDERS", "scott", "tiger", four_tables), 0);
  start();
  struct page_look {
    QString title, subtitle;
    bool watermark;
    bool back, next;
  };
  const page_look looks[] = {
      {"", "", true, false, true},
      {"Step 1 of 4", "Connect to Oracle server", false, true, true},
      {"Step 2 of 4", "Conversion Settings", false, true, true},
      {"Step 3 of 4", "Select tables to convert", false, true, true},
  };
  auto check = [&](int id) {
    const page_look& look = looks[id];
    QWizardPage* page = shell().page(id);
    EXPECT_EQ(shell().currentId(), id);
    EXPECT_EQ(page->title(), look.title) << id;
    EXPECT_EQ(page->subTitle(), look.subtitle) << id;
    EXPECT_EQ(!page->pixmap(QWizard::WatermarkPixmap).isNull(), look.watermark) << id;
    EXPECT_EQ(button(QWizard::BackButton)->isEnabled(), look.back) << id;
    EXPECT_TRUE(button(id == tables ? QWizard::CommitButton : QWizard::NextButton)->isEnabled()) << id;
    EXPECT_TRUE(button(QWizard::CancelButton)->isEnabled()) << id;
    EXPECT_TRUE(button(QWizard::HelpButton)->isEnabled()) << id;
  };
  EXPECT_FALSE(shell().pixmap(QWizard::LogoPixmap).isNull());
  EXPECT_EQ(shell().windowTitle(), "Tarnwell 1.1");
  check(welcome);
  ASSERT_TRUE(log_on("ORDERS", "scott", "tiger"));
  check(destination);
  click(button(QWizard::BackButton));
  check(connection);
  // Back showed the page again with what was typed.
  EXPECT_EQ(find<QLineEdit>(1014)->text(), "ORDERS");
  ASSERT_TRUE(log_on("ORDERS", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  check(tables);
  EXPECT_EQ(button(QWizard::CommitButton)->text(), "&Next >");
}

TEST_F(flow, LogonFailuresKeepThePageWithAFriendlyText) {
  ASSERT_EQ(make_service("PAYROLL", "scott", "tiger", four_tables), 0);
  ASSERT_EQ(make_service("NOLSNR", "scott", "tiger", ""), 0);
  ASSERT_EQ(oraemu_tool({"fail-logon", "NOLSNR", "12541"}), 0);
  start();
  click(button(QWizard::NextButton));
  struct failure {
    std::string service, password;
    QString text;
    bool opens_troubleshooting;
  };
  const failure cases[] = {
      {"PAYROLL", "wrong", "Invalid user name or password.", false},
      {"NOSUCH", "tiger",
       "Oracle data source does not exist. Check to verify the correct name was given.", false},
      {"NOLSNR", "tiger",
       "ORA-12541: no listener. For more information see Troubleshooting\narticle of the product "
       "documentation.",
       true},
  };
  help_viewer* help = shell().help_window();
  for (const failure& c : cases) {
    help->hide();
    modal_script script;
    script.ignore("dlg_101").then(press_standard(QMessageBox::Ok));
    EXPECT_FALSE(log_on(c.service, "scott", c.password));
    ASSERT_TRUE(script.wait_done());
    EXPECT_EQ(script.windows().at(0).text, c.text);
    EXPECT_EQ(script.windows().at(0).title, "Tarnwell 1.1 Error");
    EXPECT_TRUE(script.all_on_gui_thread());
    // The connecting window has gone and the page stays.
    EXPECT_TRUE(wait_until([&] {
      return !program->app->connection().connecting_window()->isVisible();
    }));
    EXPECT_EQ(shell().currentId(), connection);
    EXPECT_FALSE(program->driver.is_connected());
    // The password is selected, ready to be typed again.
    auto* password = find<QLineEdit>(1013);
    EXPECT_EQ(shell().focusWidget(), password);
    EXPECT_EQ(password->selectedText().toStdString(), c.password);
    if (c.opens_troubleshooting) {
      ASSERT_TRUE(wait_until([&] { return help->isVisible(); }));
      EXPECT_EQ(help->topic(), 1017);
    } else {
      EXPECT_FALSE(help->isVisible());
    }
  }
  // The right password then goes on.
  EXPECT_TRUE(log_on("PAYROLL", "scott", "tiger"));
}

TEST_F(flow, TableListsStaySortedAndTheSelectionFollowsEachMove) {
  ASSERT_EQ(make_service("SORTED", "scott", "tiger", four_tables), 0);
  start();
  ASSERT_TRUE(log_on("SORTED", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  auto* available = find<QListWidget>(1317);
  auto* chosen = find<QListWidget>(1318);
  const QStringList all{"Alpha", "alpha2", "BETA", "GAMMA", "ZETA"};
  EXPECT_EQ(texts(available), all);
  EXPECT_TRUE(texts(chosen).isEmpty());
  EXPECT_EQ(available->currentRow(), 0);

  auto add = [&] { click(shell().findChild<QAbstractButton*>(control_name(1101))); };
  auto remove = [&] { click(shell().findChild<QAbstractButton*>(control_name(1111))); };
  // Adding the middle entry selects the one that took its place.
  available->setCurrentRow(2);
  add();
  EXPECT_EQ(texts(chosen), QStringList{"BETA"});
  EXPECT_EQ(available->currentItem()->text(), "GAMMA");
  // Adding the last entry selects the new last one.
  available->setCurrentRow(3);
  add();
  EXPECT_EQ(texts(chosen), (QStringList{"BETA", "ZETA"}));
  EXPECT_EQ(available->currentItem()->text(), "GAMMA");
  // A double click adds; the chosen list stays sorted whatever the order.
  QListWidgetItem* alpha = available->item(0);
  const QRect where = available->visualItemRect(alpha);
  QTest::mouseClick(available->viewport(), Qt::LeftButton, Qt::NoModifier, where.center());
  QTest::mouseDClick(available->viewport(), Qt::LeftButton, Qt::NoModifier, where.center());
  EXPECT_EQ(texts(chosen), (QStringList{"Alpha", "BETA", "ZETA"}));
  // A double click on a chosen table moves it back.
  const QRect chosen_alpha = chosen->visualItemRect(chosen->item(0));
  QTest::mouseClick(chosen->viewport(), Qt::LeftButton, Qt::NoModifier, chosen_alpha.center());
  QTest::mouseDClick(chosen->viewport(), Qt::LeftButton, Qt::NoModifier, chosen_alpha.center());
  EXPECT_EQ(texts(chosen), (QStringList{"BETA", "ZETA"}));
  EXPECT_EQ(texts(available), (QStringList{"Alpha", "alpha2", "GAMMA"}));
  available->clearSelection();
  available->setCurrentRow(0);
  add();
  EXPECT_EQ(chosen->count(), 3);
  // Removing the middle of three selects the entry that took its place,
  // removing the last selects the new last.
  chosen->setCurrentRow(1);
  remove();
  EXPECT_EQ(texts(chosen), (QStringList{"Alpha", "ZETA"}));
  EXPECT_EQ(chosen->currentItem()->text(), "ZETA");
  remove();
  EXPECT_EQ(texts(chosen), QStringList{"Alpha"});
  EXPECT_EQ(chosen->currentItem()->text(), "Alpha");
  EXPECT_EQ(texts(available), (QStringList{"alpha2", "BETA", "GAMMA", "ZETA"}));
  // Add all empties the left list and hands the focus to the right one.
  QApplication::setActiveWindow(&shell());
  click(shell().findChild<QAbstractButton*>(control_name(1102)));
  EXPECT_EQ(texts(chosen), all);
  EXPECT_EQ(available->count(), 0);
  EXPECT_EQ(chosen->currentRow(), 0);
  EXPECT_EQ(QApplication::focusWidget(), chosen);
  click(shell().findChild<QAbstractButton*>(control_name(1110)));
  EXPECT_EQ(texts(available), all);
  EXPECT_EQ(chosen->count(), 0);
  EXPECT_EQ(available->currentRow(), 0);
  EXPECT_EQ(QApplication::focusWidget(), available);

  // Back and Next again: every table available, none chosen.
  available->setCurrentRow(0);
  add();
  click(button(QWizard::BackButton));
  modal_script script;
  script.then(press_button(1));  // the folder exists now: keep the first mode
  click(button(QWizard::NextButton));
  ASSERT_TRUE(script.wait_done());
  ASSERT_EQ(shell().currentId(), tables);
  EXPECT_EQ(texts(available), all);
  EXPECT_EQ(chosen->count(), 0);
}

TEST_F(flow, TablesPageWorksByKeyboard) {
  const std::string long_name = "A_TABLE_NAME_FAR_TOO_LONG_FOR_THE_LIST_TO_SHOW";
  ASSERT_EQ(make_service("KEYS", "scott", "tiger",
                         std::string(four_tables) + "CREATE TABLE " + long_name + " (ID NUMBER(5));\n"),
            0);
  start();
  ASSERT_TRUE(log_on("KEYS", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  auto* available = find<QListWidget>(1317);
  auto* chosen = find<QListWidget>(1318);
  QApplication::setActiveWindow(&shell());
  ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == &shell(); }));
  // Every entry shows its full name as a tooltip.
  for (int row = 0; row < available->count(); ++row)
    EXPECT_EQ(available->item(row)->toolTip(), available->item(row)->text());
  EXPECT_EQ(available->item(0)->text().toStdString(), long_name);

  // Enter in a list moves its selected entry; it is not Next.
  available->setFocus();
  ASSERT_TRUE(wait_until([&] { return available->hasFocus(); }));
  {
    modal_script script;
    script.then(look_only());
    QTest::keyClick(available, Qt::Key_Return);
    pump_events(50);
    EXPECT_EQ(script.pending(), 1);  // no "no tables selected" question
  }
  EXPECT_EQ(shell().currentId(), tables);
  EXPECT_EQ(texts(chosen), QStringList{qtext(long_name)});

  // Alt+D pressed three times in quick succession adds three entries, the
  // focus staying in the list.
  for (int i = 0; i < 3; ++i) QTest::keyClick(&shell(), Qt::Key_D, Qt::AltModifier);
  EXPECT_EQ(chosen->count(), 4);
  EXPECT_TRUE(available->hasFocus());

  // By Tab into the chosen list: its current entry is also selected, so
  // Alt+R acts at once, and again at once.
  chosen->clearSelection();
  chosen->setCurrentRow(-1);
  chosen->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(wait_until([&] { return chosen->hasFocus(); }));
  ASSERT_EQ(chosen->selectedItems().size(), 1);
  EXPECT_EQ(chosen->selectedItems().first(), chosen->currentItem());
  QTest::keyClick(&shell(), Qt::Key_R, Qt::AltModifier);
  QTest::keyClick(&shell(), Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(chosen->count(), 2);
  // Enter in the chosen list moves its entry back.
  chosen->setFocus();
  QTest::keyClick(chosen, Qt::Key_Enter);
  EXPECT_EQ(chosen->count(), 1);
  EXPECT_EQ(shell().currentId(), tables);

  // The focused list is drawn differently from the other one.
  available->setFocus();
  ASSERT_TRUE(wait_until([&] { return available->hasFocus(); }));
  const QImage focused = available->grab().toImage();
  chosen->setFocus();
  ASSERT_TRUE(wait_until([&] { return chosen->hasFocus(); }));
  EXPECT_NE(available->grab().toImage(), focused);

  // The lists share the window's width.
  const int narrow = available->width();
  shell().resize(shell().width() + 300, shell().height());
  ASSERT_TRUE(wait_until([&] { return available->width() > narrow + 100; }));
  EXPECT_NEAR(available->width(), chosen->width(), 2);
}

TEST_F(flow, OverwritingTheEntireDatabaseEmptiesTheFolderOnlyWhenTheConversionStarts) {
  ASSERT_EQ(make_service("EMPTIES", "scott", "tiger", four_tables), 0);
  const fs::path folder = fs::path(out.path().toStdString()) / "old";
  fs::create_directories(folder);
  for (const char* name : {"OLD.dbf", "OLD.dbt", "readme.txt"}) std::ofstream(folder / name) << "old";
  start();
  ASSERT_TRUE(log_on("EMPTIES", "scott", "tiger"));
  auto choose_old_folder = [&] {
    type(1003, folder.string());
    modal_script script;
    script.then(press_button(1)).then(press_standard(QMessageBox::Yes));  // OK, then Yes
    click(button(QWizard::NextButton));
    return script.wait_done() && shell().currentId() == tables;
  };
  ASSERT_TRUE(choose_old_folder());
  EXPECT_TRUE(fs::exists(folder / "OLD.dbf"));
  // Back before the run: nothing is deleted.
  click(button(QWizard::BackButton));
  ASSERT_EQ(shell().currentId(), destination);
  EXPECT_TRUE(fs::exists(folder / "OLD.dbf"));
  EXPECT_TRUE(fs::exists(folder / "OLD.dbt"));
  ASSERT_TRUE(choose_old_folder());
  // Next on the tables page starts the conversion, and empties the folder
  // of its tables (other files stay).
  click(shell().findChild<QAbstractButton*>(control_name(1101)));
  click(button(QWizard::CommitButton));
  ASSERT_TRUE(wait_until([&] { return shell().currentId() == finish; }));
  EXPECT_FALSE(fs::exists(folder / "OLD.dbf"));
  EXPECT_FALSE(fs::exists(folder / "OLD.dbt"));
  EXPECT_TRUE(fs::exists(folder / "readme.txt"));
  EXPECT_EQ(dbfread_count((folder / "Alpha.dbf").string()), 0);
}

TEST_F(flow, DefinitionsOnlyIsSaidOnTheTablesAndProgressPages) {
  ASSERT_EQ(make_service("DEFS", "scott", "tiger", four_tables), 0);
  start();
  ASSERT_TRUE(log_on("DEFS", "scott", "tiger"));
  for (bool definitions_only : {false, true}) {
    SCOPED_TRACE(definitions_only);
    if (find<QCheckBox>(1228)->isChecked() != definitions_only) click(find<QCheckBox>(1228));
    type(1003, (fs::path(out.path().toStdString()) / "dbf").string());
    modal_script script;
    // The first time the folder is created; then it exists: OK.
    script.then(definitions_only ? press_button(1) : press_standard(QMessageBox::Yes));
    click(button(QWizard::NextButton));
    ASSERT_TRUE(script.wait_done());
    ASSERT_EQ(shell().currentId(), tables);
    auto* note = shell().page(tables)->findChild<QLabel*>(control_name(1340));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->isVisible(), definitions_only);
    EXPECT_EQ(note->text(), "Only the table definitions will be converted: no records are copied.");
    if (!definitions_only) click(button(QWizard::BackButton));
  }
  click(shell().findChild<QAbstractButton*>(control_name(1102)));
  click(button(QWizard::CommitButton));
  EXPECT_TRUE(shell().page(progress)->findChild<QLabel*>(control_name(1340))->isVisibleTo(shell().page(progress)));
  ASSERT_TRUE(wait_until([&] { return shell().currentId() == finish; }));
  EXPECT_EQ(find<QLabel>(1315)->text(), "Tables converted: 5, skipped: 0, failed: 0. Records written: 0.");
}

// The entries of a list that are shown (not hidden by the filter).
QStringList shown(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (!list->item(i)->isHidden()) out << list->item(i)->text();
  return out;
}

void click_entry(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
}

TEST_F(flow, FilterNarrowsThreeHundredTablesAndAddAllAddsWhatItShows) {
  constexpr int plain_tables = 300;
  std::string sql;
  for (int i = 0; i < plain_tables; ++i) sql += "CREATE TABLE T" + std::to_string(1000 + i) + " (ID NUMBER(5));\n";
  sql += "CREATE TABLE ORDERS (ID NUMBER(5));\nCREATE TABLE \"order_lines\" (ID NUMBER(5));\n"
         "CREATE TABLE BACKORDER (ID NUMBER(5));\n";
  ASSERT_EQ(make_service("MANY", "scott", "tiger", sql), 0);
  start();
  ASSERT_TRUE(log_on("MANY", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  auto* available = find<QListWidget>(1317);
  auto* chosen = find<QListWidget>(1318);
  auto* filter = shell().findChild<QLineEdit*>(QLatin1String(sel_tables_page::filter_name));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(shown(available).size(), plain_tables + 3);

  // Any case, anywhere in the name; the first entry shown is selected.
  QTest::keyClicks(filter, QStringLiteral("oRdEr"));
  const QStringList orders{"BACKORDER", "order_lines", "ORDERS"};
  EXPECT_EQ(shown(available), orders);
  EXPECT_EQ(available->currentItem()->text(), "BACKORDER");
  click(shell().findChild<QAbstractButton*>(control_name(1102)));
  EXPECT_EQ(texts(chosen), orders);
  EXPECT_TRUE(shown(available).isEmpty());
  EXPECT_EQ(available->count(), plain_tables);

  // A table removed while the filter hides it goes back unseen until the
  // filter lets it through.
  filter->clear();
  QTest::keyClicks(filter, QStringLiteral("t11"));
  EXPECT_EQ(shown(available).size(), 100);
  chosen->setCurrentRow(2);
  click(shell().findChild<QAbstractButton*>(control_name(1111)));
  EXPECT_EQ(texts(chosen), (QStringList{"BACKORDER", "order_lines"}));
  EXPECT_FALSE(shown(available).contains("ORDERS"));
  filter->clear();
  EXPECT_TRUE(shown(available).contains("ORDERS"));
  EXPECT_EQ(shown(available).size(), plain_tables + 1);

  click(button(QWizard::CommitButton));
  ASSERT_TRUE(wait_until([&] { return shell().currentId() == finish; }, 30000));
  EXPECT_EQ(program->driver.tables(), (std::vector<std::string>{"BACKORDER", "order_lines"}));
}

TEST_F(flow, SeveralTablesAtOnceAreAddedAndRemovedTogether) {
  ASSERT_EQ(make_service("SEVERAL", "scott", "tiger", four_tables), 0);
  start();
  ASSERT_TRUE(log_on("SEVERAL", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  auto* available = find<QListWidget>(1317);
  auto* chosen = find<QListWidget>(1318);
  auto add = [&] { click(shell().findChild<QAbstractButton*>(control_name(1101))); };
  auto remove = [&] { click(shell().findChild<QAbstractButton*>(control_name(1111))); };

  // Ctrl picks entries apart: both go, and the entry that took the first
  // one's place is selected.
  click_entry(available, 1);
  click_entry(available, 3, Qt::ControlModifier);
  add();
  EXPECT_EQ(texts(chosen), (QStringList{"alpha2", "GAMMA"}));
  EXPECT_EQ(texts(available), (QStringList{"Alpha", "BETA", "ZETA"}));
  EXPECT_EQ(available->currentItem()->text(), "BETA");
  // Shift picks a range.
  click_entry(available, 0);
  click_entry(available, 2, Qt::ShiftModifier);
  add();
  EXPECT_EQ(texts(chosen), (QStringList{"Alpha", "alpha2", "BETA", "GAMMA", "ZETA"}));
  EXPECT_EQ(available->count(), 0);
  // And the same on the chosen side.
  click_entry(chosen, 0);
  click_entry(chosen, 4, Qt::ControlModifier);
  click_entry(chosen, 2, Qt::ControlModifier);
  remove();
  EXPECT_EQ(texts(chosen), (QStringList{"alpha2", "GAMMA"}));
  EXPECT_EQ(texts(available), (QStringList{"Alpha", "BETA", "ZETA"}));
  EXPECT_EQ(chosen->currentItem()->text(), "alpha2");
}

TEST_F(flow, NoTableChosenAsksBeforeGoingOn) {
  ASSERT_EQ(make_service("ASKS", "scott", "tiger", four_tables), 0);
  start();
  ASSERT_TRUE(log_on("ASKS", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  {
    modal_script script;
    script.then(press_key(Qt::Key_Return));  // No is the default
    click(button(QWizard::CommitButton));
    ASSERT_TRUE(script.wait_done());
    EXPECT_EQ(script.windows().at(0).text, "There are no tables selected. Continue anyway?");
    EXPECT_EQ(shell().currentId(), tables);
  }
  modal_script script;
  script.then(press_standard(QMessageBox::Yes));
  click(button(QWizard::CommitButton));
  ASSERT_TRUE(script.wait_done());
  // An empty list converts nothing: the run ends at once, on success.
  ASSERT_TRUE(wait_until([&] { return shell().currentId() == finish; }));
  EXPECT_TRUE(program->driver.tables().empty());
  EXPECT_TRUE(find<QLabel>(1314)->text().startsWith("Wizard has converted your Oracle database"));
}

TEST_F(flow, UserWithoutTablesIsNotAsked) {
  ASSERT_EQ(make_service("EMPTY", "nobody", "pw", ""), 0);
  start();
  ASSERT_TRUE(log_on("EMPTY", "nobody", "pw"));
  ASSERT_TRUE(choose_new_destination());
  EXPECT_EQ(find<QListWidget>(1317)->count(), 0);
  modal_script script;
  script.then(look_only());
  click(button(QWizard::CommitButton));
  ASSERT_TRUE(wait_until([&] { return shell().currentId() == finish; }));
  EXPECT_EQ(script.pending(), 1);  // no question came up
}

TEST_F(flow, ConvertsTheChosenTablesAndEndsOnTheFinishPage) {
  ASSERT_EQ(make_service("RUN", "scott", "tiger", four_tables), 0);
  start();
  ASSERT_TRUE(log_on("RUN", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  auto* available = find<QListWidget>(1317);
  for (const char* name : {"ZETA", "BETA"}) {
    available->setCurrentItem(available->findItems(name, Qt::MatchExactly).first());
    click(shell().findChild<QAbstractButton*>(control_name(1101)));
  }
  click(button(QWizard::CommitButton));
  ASSERT_TRUE(wait_until([&] { return shell().currentId() == finish; }));
  // In the chosen list's order, which is sorted.
  EXPECT_EQ(program->driver.tables(), (std::vector<std::string>{"BETA", "ZETA"}));
  const fs::path dbf = fs::path(out.path().toStdString()) / "dbf";
  EXPECT_EQ(dbfread_count((dbf / "BETA.dbf").string()), 3);
  EXPECT_EQ(dbfread_count((dbf / "ZETA.dbf").string()), 0);
  EXPECT_FALSE(fs::exists(dbf / "GAMMA.dbf"));
  EXPECT_EQ(find<QLabel>(1314)->text(),
            "Wizard has converted your Oracle database into\nDBF format successfully.\n\nClick "
            "'Finish' to exit the wizard.");
  EXPECT_FALSE(find<QPlainTextEdit>(1016)->isVisible());
  EXPECT_EQ(find<QLabel>(1315)->text(), "Tables converted: 2, skipped: 0, failed: 0. Records written: 3.");
  // The folder is a link that opens it in the desktop's file manager.
  url_catcher opened;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
  auto* folder = find<QLabel>(1319);
  EXPECT_TRUE(folder->text().contains(qtext(dbf.string()))) << folder->text().toStdString();
  const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).match(folder->text());
  ASSERT_TRUE(link.hasMatch());
  QMetaObject::invokeMethod(folder, "linkActivated", Q_ARG(QString, link.captured(1)));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(qtext(dbf.string()))});
  EXPECT_FALSE(button(QWizard::BackButton)->isEnabled());
  EXPECT_FALSE(button(QWizard::CancelButton)->isEnabled());
  EXPECT_FALSE(button(QWizard::HelpButton)->isEnabled());
  EXPECT_TRUE(button(QWizard::FinishButton)->isEnabled());
  click(button(QWizard::FinishButton));
  EXPECT_TRUE(wait_until([&] { return !shell().isVisible(); }));
  EXPECT_EQ(shell().result(), QDialog::Accepted);
}

// ---- runs in child processes: the stand-in's faults and latency are read
// once per process, when its environment is set up.

std::string count_failures(int tables) {
  // The row count of each table fails with ORA-00942, so each table fails.
  std::string items;
  for (int n = 1; n <= tables; ++n) items += (n > 1 ? "," : "") + std::string("execute/COUNT(:") + std::to_string(n) + ":942";
  return items;
}

TEST_F(flow, RecoverableErrorsAskOnceAndTheFinishPageListsTheFirstTwenty) {
  std::string sql;
  for (int i = 1; i <= 25; ++i) sql += "CREATE TABLE T" + std::to_string(100 + i) + " (ID NUMBER(5));\n";
  ASSERT_EQ(make_service("FAULTY", "scott", "tiger", sql), 0);
  EXPECT_EQ(run_child("flow.ChildRecoverableErrors", "run", {{"ORAEMU_FAIL", count_failures(25)}}), 0);
}

TEST_F(flow, ChildRecoverableErrors) {
  if (child_step().empty()) GTEST_SKIP() << "runs as a child process";
  start();
  ASSERT_TRUE(log_on("FAULTY", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  click(shell().findChild<QAbstractButton*>(control_name(1102)));
  // Every table fails. The first report asks; ticking "Do not show this
  // dialog box again" and continuing silences the rest, which are still
  // collected.
  modal_script script;
  script.then([](QWidget* w) {
    click(w, 1222);
    click(w, 2);
  });
  click(button(QWizard::CommitButton));
  ASSERT_TRUE(wait_until([&] { return shell().currentId() == finish; }, 60000));
  ASSERT_TRUE(script.wait_done());
  EXPECT_EQ(script.windows().size(), 1u);
  EXPECT_EQ(script.windows().at(0).object_name, "dlg_115");
  EXPECT_EQ(script.windows().at(0).title, "Tarnwell 1.1 Error");
  EXPECT_TRUE(script.windows().at(0).text.startsWith("T101: ORA-00942")) << script.windows().at(0).text.toStdString();
  EXPECT_TRUE(script.all_on_gui_thread());

  EXPECT_EQ(find<QLabel>(1314)->text(),
            "There were some errors while converting the database.\nClick 'Finish' to exit the wizard.");
  const QStringList entries =
      find<QPlainTextEdit>(1016)->toPlainText().split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(entries.size(), 20);
  EXPECT_EQ(find<QLabel>(1315)->text(), "Tables converted: 0, skipped: 0, failed: 25. Records written: 0.");
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(entries[i].startsWith(QStringLiteral("T%1: ORA-00942").arg(101 + i))) << entries[i].toStdString();
    EXPECT_FALSE(entries[i].contains(QLatin1Char('\n')));
  }
}

// Latency per round trip that makes a table of LOB rows take a while.
const std::pair<std::string, std::string> slow{"ORAEMU_LATENCY_US", "4000"};

std::string lob_rows(const std::string& table, int rows) {
  std::string sql = "CREATE TABLE " + table + " (ID NUMBER(6), NOTE CLOB);\n";
  for (int i = 1; i <= rows; ++i)
    sql += "INSERT INTO " + table + " VALUES (" + std::to_string(i) + ", 'note " + std::to_string(i) + "');\n";
  return sql;
}

TEST_F(flow, ProgressFollowsTheRunAndMovesOnByItself) {
  ASSERT_EQ(make_service("STEPS", "scott", "tiger",
                         "CREATE TABLE A (ID NUMBER(5));\nCREATE TABLE C (ID NUMBER(5));\n" + lob_rows("B", 80)),
            0);
  EXPECT_EQ(run_child("flow.ChildProgress", "run", {slow}), 0);
}

TEST_F(flow, ChildProgress) {
  if (child_step().empty()) GTEST_SKIP() << "runs as a child process";
  start();
  ASSERT_TRUE(log_on("STEPS", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  click(shell().findChild<QAbstractButton*>(control_name(1102)));
  click(button(QWizard::CommitButton));
  ASSERT_EQ(shell().currentId(), progress);
  // Only Cancel and Help while the run goes on.
  EXPECT_FALSE(button(QWizard::BackButton)->isEnabled());
  EXPECT_FALSE(button(QWizard::CommitButton)->isEnabled());
  EXPECT_FALSE(button(QWizard::FinishButton)->isVisible() && button(QWizard::FinishButton)->isEnabled());
  EXPECT_TRUE(button(QWizard::CancelButton)->isEnabled());
  EXPECT_TRUE(button(QWizard::HelpButton)->isEnabled());
  click(button(QWizard::HelpButton));
  EXPECT_TRUE(shell().help_window()->isVisible());
  EXPECT_EQ(shell().help_window()->topic(), 0);  // the file's first topic

  // Follow the bar and the status line tick by tick until the jump.
  auto* bar = find<QProgressBar>(1321);
  auto* status = find<QLabel>(1323);
  std::vector<int> values;
  QStringList statuses;
  wait_until([&] {
    if (shell().currentId() != progress) return true;
    if (values.empty() || values.back() != bar->value()) values.push_back(bar->value());
    if (!status->text().isEmpty() && !statuses.contains(status->text())) statuses << status->text();
    return false;
  }, 60000);
  ASSERT_EQ(shell().currentId(), finish);
  ASSERT_FALSE(values.empty());
  // With three tables, whole tables count 33 each; the bar never shows
  // 100 before the finish page, and table B's records show in between.
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_LT(values.back(), 100);
  EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](int v) { return v > 33 && v < 66; }))
      << ::testing::PrintToString(values);
  for (int v : values) EXPECT_TRUE(v < 66 || v == 66) << v;  // C has no records
  EXPECT_TRUE(statuses.contains("Processing table 'B'")) << statuses.join('|').toStdString();
  EXPECT_TRUE(find<QLabel>(1314)->text().startsWith("Wizard has converted"));
  EXPECT_EQ(dbfread_count((fs::path(out.path().toStdString()) / "dbf" / "B.dbf").string()), 80);
}

TEST_F(flow, CancelDuringARunUndoesTheTableInProgressAndKeepsTheOthers) {
  ASSERT_EQ(make_service("LONGRUN", "scott", "tiger",
                         "CREATE TABLE A_DONE (ID NUMBER(5));\nINSERT INTO A_DONE VALUES (1);\n" +
                             lob_rows("BIG", 600)),
            0);
  EXPECT_EQ(run_child("flow.ChildCancelDuringRun", "run", {slow}), 0);
}

TEST_F(flow, ChildCancelDuringRun) {
  if (child_step().empty()) GTEST_SKIP() << "runs as a child process";
  start();
  ASSERT_TRUE(log_on("LONGRUN", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  click(shell().findChild<QAbstractButton*>(control_name(1102)));
  click(button(QWizard::CommitButton));
  ASSERT_TRUE(wait_until([&] { return program->driver.progress().record() >= 20; }, 30000));
  {
    modal_script script;
    script.then(press_standard(QMessageBox::Yes));
    click(button(QWizard::CancelButton));
    ASSERT_TRUE(script.wait_done());
    EXPECT_EQ(script.windows().at(0).text,
              "Are you sure you want to exit the wizard?\n\nThe conversion of BIG will be undone; "
              "tables already converted are kept.");
  }
  // The wizard closes without waiting for the rest of the table.
  EXPECT_TRUE(wait_until([&] { return !shell().isVisible(); }, 3000));
  EXPECT_FALSE(program->app->progress().worker_running());
  EXPECT_EQ(shell().result(), QDialog::Rejected);
  const fs::path dbf = fs::path(out.path().toStdString()) / "dbf";
  // No half table is left: BIG and its memo file are gone, A_DONE stays.
  EXPECT_FALSE(fs::exists(dbf / "BIG.dbf"));
  EXPECT_FALSE(fs::exists(dbf / "BIG.dbt"));
  EXPECT_EQ(dbfread_count((dbf / "A_DONE.dbf").string()), 1);
}

TEST_F(flow, CancelOnTheConnectingWindowAbandonsASlowLogon) {
  ASSERT_EQ(make_service("SLOWLOGON", "scott", "tiger", four_tables), 0);
  EXPECT_EQ(run_child("flow.ChildAbandonLogon", "run", {{"ORAEMU_LATENCY_US", "400000"}}), 0);
}

TEST_F(flow, ChildAbandonLogon) {
  if (child_step().empty()) GTEST_SKIP() << "runs as a child process";
  start();
  click(button(QWizard::NextButton));
  type(1014, "SLOWLOGON");
  type(1012, "scott");
  type(1013, "tiger");
  dlg_connecting* window = program->app->connection().connecting_window();
  QElapsedTimer clock;
  modal_script script;
  script.then([&](QWidget* w) {
    clock.start();
    click(w, 2);  // Cancel
  });
  click(button(QWizard::NextButton));
  ASSERT_TRUE(script.wait_done());
  const qint64 cancel_ms = clock.elapsed();
  // The window went at once; the page stays while the logon runs on.
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(shell().currentId(), connection);
  EXPECT_LT(cancel_ms, 1000);
  ASSERT_TRUE(program->app->connection().logon_running());
  // When the session arrives it is closed: no source is held.
  ASSERT_TRUE(wait_until([&] { return !program->app->connection().logon_running(); }, 30000));
  EXPECT_FALSE(program->driver.is_connected());
  // Next again logs on normally.
  EXPECT_TRUE(log_on("SLOWLOGON", "scott", "tiger"));
}

TEST_F(flow, RunEndingWhileTheCancelQuestionIsOpenGoesOnToTheFinishPage) {
  ASSERT_EQ(make_service("ENDS", "scott", "tiger", lob_rows("SHORT", 40)), 0);
  EXPECT_EQ(run_child("flow.ChildRunEndsDuringQuestion", "run", {slow}), 0);
}

TEST_F(flow, ChildRunEndsDuringQuestion) {
  if (child_step().empty()) GTEST_SKIP() << "runs as a child process";
  start();
  ASSERT_TRUE(log_on("ENDS", "scott", "tiger"));
  ASSERT_TRUE(choose_new_destination());
  click(shell().findChild<QAbstractButton*>(control_name(1102)));
  click(button(QWizard::CommitButton));
  ASSERT_EQ(shell().currentId(), progress);
  bool stayed_while_asking = false;
  modal_script script;
  script.then([&](QWidget* box) {
    // Leave the question open until the run is over and a few ticks passed.
    wait_until([&] { return program->driver.progress().finished(); }, 30000);
    pump_events(600);
    stayed_while_asking = shell().currentId() == progress;
    click(static_cast<QMessageBox*>(box)->button(QMessageBox::No));
  });
  click(button(QWizard::CancelButton));
  ASSERT_TRUE(script.wait_done());
  EXPECT_TRUE(stayed_while_asking);
  EXPECT_TRUE(wait_until([&] { return shell().currentId() == finish; }, 5000));
  EXPECT_TRUE(shell().isVisible());
  EXPECT_EQ(dbfread_count((fs::path(out.path().toStdString()) / "dbf" / "SHORT.dbf").string()), 40);
}

}  // namespace

#include "flow_test.moc"
