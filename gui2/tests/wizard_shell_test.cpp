// The wizard frame and its page base, driven as a user drives them: the
// message boxes and their captions, Cancel, Back and Next through the pages'
// answers, Help and F1, the progress timer, the check boxes the page
// toggles, and the start-up check of the runtime.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QScreen>
#include <QFontMetrics>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <thread>

#include "gui2/platform_services.h"
#include "gui2/controls.h"
#include "gui2/window_services.h"
#include "gui2/help_viewer.h"
#include "gui2/wizard_page.h"
#include "gui2/wizard_shell.h"
#include "gui2/tests/qt_harness.h"
#include "tk/exceptions.h"

namespace {

// A step with two plain check boxes and counters of what the frame asked.
class sample_page : public wizard_page {
 public:
  sample_page(int dialog_id, const char* title, int help_topic)
      : wizard_page(dialog_id, title, title ? "A step" : nullptr, help_topic) {
    auto* layout = new QVBoxLayout(this);
    for (int id : {1228, 1204}) {
      auto* box = new plain_check_box(QStringLiteral("box %1").arg(id), this);
      box->setObjectName(control_name(id));
      connect(box, &QAbstractButton::clicked, this, [this, id] { invert_chbox(id); });
      layout->addWidget(box);
    }
  }
  bool page_init() override {
    inits++;
    return true;
  }
  int on_next() override {
    nexts++;
    return next_answer;
  }
  int on_back() override {
    backs++;
    return back_answer;
  }
  void on_timer(int id) override {
    if (id == wizard_shell::progress_timer_id) ticks++;
  }

  int inits = 0, nexts = 0, backs = 0, ticks = 0;
  int next_answer = 0, back_answer = 0;
};

struct frame_fixture : ::testing::Test {
  void SetUp() override {
    test_app();
    shell = std::make_unique<wizard_shell>("Tarnwell 1.1", 501, 311, 312);
    first = new sample_page(103, nullptr, 1003);
    second = new sample_page(104, "Step 1 of 4", 1001);
    third = new sample_page(116, nullptr, wizard_page::help_none);
    for (wizard_page* p : {static_cast<wizard_page*>(first), static_cast<wizard_page*>(second),
                           static_cast<wizard_page*>(third)})
      shell->add_page(p);
    help_file = std::filesystem::path(std::getenv("TARNWELL_SOURCE_DIR")) / "wizard" / "tarnwell.html";
    shell->set_help_file(QString::fromStdString(help_file.string()));
  }
  void TearDown() override {
    shell->begin_shutdown();
    shell->hide();
    shell.reset();
  }
  void show() {
    shell->show();
    ASSERT_TRUE(wait_until([&] { return shell->currentId() == 0; }));
  }
  QAbstractButton* frame_button(QWizard::WizardButton which) { return shell->button(which); }

  std::unique_ptr<wizard_shell> shell;
  sample_page* first = nullptr;
  sample_page* second = nullptr;
  sample_page* third = nullptr;
  std::filesystem::path help_file;
};

TEST_F(frame_fixture, BoxesAreCaptionedByTheFrameOnceItIsShown) {
  struct box_case {
    std::function<void()> ask;
    QString caption_before, caption_after;
    QMessageBox::Icon icon;
  };
  const std::vector<box_case> cases = {
      {[] { wizard_shell::error("e"); }, "Error", "Tarnwell 1.1 Error", QMessageBox::Critical},
      {[] { wizard_shell::message("m"); }, "Message", "Tarnwell 1.1 Message", QMessageBox::Information},
      {[] { wizard_shell::question("q", true); }, "Question", "Tarnwell 1.1 Question", QMessageBox::Question},
  };
  EXPECT_FALSE(wizard_shell::is_initialized());
  for (bool shown : {false, true}) {
    if (shown) show();
    EXPECT_EQ(wizard_shell::is_initialized(), shown);
    for (const box_case& c : cases) {
      modal_script script;
      QWidget* owner = reinterpret_cast<QWidget*>(1);
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      script.then([&](QWidget* w) {
        owner = w->parentWidget();
        icon = static_cast<QMessageBox*>(w)->icon();
        QTest::keyClick(w, Qt::Key_Escape);
      });
      c.ask();
      ASSERT_TRUE(script.wait_done());
      EXPECT_EQ(script.windows().at(0).title, shown ? c.caption_after : c.caption_before);
      EXPECT_EQ(owner, shown ? static_cast<QWidget*>(shell.get()) : nullptr);
      EXPECT_EQ(icon, c.icon);
    }
  }
}

TEST_F(frame_fixture, QuestionDefaultsToNoAndAnswersTheButtonPressed) {
  struct question_case {
    modal_script::action act;
    bool answer;
  };
  const std::vector<question_case> cases = {
      {press_key(Qt::Key_Return), false},  // the default button is No
      {press_standard(QMessageBox::Yes), true},
      {press_standard(QMessageBox::No), false},
      {press_key(Qt::Key_Escape), false},
  };
  for (const question_case& c : cases) {
    modal_script script;
    script.then(c.act);
    EXPECT_EQ(wizard_shell::question("Go on?", true), c.answer);
    EXPECT_TRUE(script.wait_done());
  }
}

TEST_F(frame_fixture, BoxAskedFromAWorkerIsShownByTheGuiThreadWhileTheWorkerWaits) {
  show();
  std::atomic<bool> answered{false};
  std::atomic<bool> answer{false};
  modal_script script;
  script.then([&](QWidget* w) {
    EXPECT_FALSE(answered);  // the worker is still waiting
    click(static_cast<QMessageBox*>(w)->button(QMessageBox::Yes));
  });
  std::thread worker([&] {
    answer = wizard_shell::question("From the worker?", true);
    answered = true;
  });
  ASSERT_TRUE(wait_until([&] { return answered.load(); }));
  worker.join();
  EXPECT_TRUE(answer);
  EXPECT_TRUE(script.all_on_gui_thread());
  EXPECT_EQ(script.windows().at(0).text, "From the worker?");
}

TEST_F(frame_fixture, CancelAsksAndOnlyYesClosesTheWizard) {
  show();
  QAbstractButton* cancel = frame_button(QWizard::CancelButton);
  {
    modal_script script;
    script.then(press_standard(QMessageBox::No));
    click(cancel);
    ASSERT_TRUE(script.wait_done());
    EXPECT_EQ(script.windows().at(0).text, "Are you sure you want to exit the wizard?");
    EXPECT_EQ(script.windows().at(0).title, "Tarnwell 1.1 Question");
    EXPECT_TRUE(shell->isVisible());
  }
  {
    // Escape goes through the same question.
    modal_script script;
    script.then(press_standard(QMessageBox::No));
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(script.wait_done());
    EXPECT_TRUE(shell->isVisible());
  }
  {
    // With Cancel disabled (the finish page) Escape does nothing at all.
    shell->enable_button(wizard_shell::button_cancel, false);
    modal_script script;
    script.then(look_only());
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    pump_events(100);
    EXPECT_EQ(script.pending(), 1);
    EXPECT_TRUE(shell->isVisible());
    shell->enable_button(wizard_shell::button_cancel, true);
  }
  modal_script script;
  script.then(press_standard(QMessageBox::Yes));
  click(cancel);
  ASSERT_TRUE(script.wait_done());
  EXPECT_TRUE(wait_until([&] { return !shell->isVisible(); }));
  EXPECT_EQ(shell->result(), QDialog::Rejected);
}

TEST_F(frame_fixture, NextAndBackFollowThePagesAnswersAndEveryActivationRunsPageInit) {
  show();
  EXPECT_EQ(first->inits, 1);
  QAbstractButton* next = frame_button(QWizard::NextButton);
  QAbstractButton* back = frame_button(QWizard::BackButton);
  first->next_answer = -1;
  click(next);
  EXPECT_EQ(shell->currentId(), 0);  // refused
  first->next_answer = 0;
  click(next);
  EXPECT_EQ(shell->currentId(), 1);
  EXPECT_EQ(second->inits, 1);
  second->back_answer = -1;
  click(back);
  EXPECT_EQ(shell->currentId(), 1);  // kept
  second->back_answer = 0;
  click(back);
  EXPECT_EQ(shell->currentId(), 0);
  EXPECT_EQ(first->inits, 2);  // going back runs page_init again
  EXPECT_EQ(second->backs, 2);
  EXPECT_EQ(first->nexts, 2);
  EXPECT_EQ(shell->windowTitle(), "Tarnwell 1.1");
}

TEST_F(frame_fixture, HelpAndF1OpenThePagesTopic) {
  show();
  ASSERT_TRUE(std::filesystem::exists(help_file));
  click(frame_button(QWizard::HelpButton));
  help_viewer* help = shell->help_window();
  ASSERT_TRUE(wait_until([&] { return help->isVisible(); }));
  EXPECT_EQ(help->topic(), 1003);
  help->hide();

  click(frame_button(QWizard::NextButton));
  ASSERT_EQ(shell->currentId(), 1);
  shell->activateWindow();
  QApplication::setActiveWindow(shell.get());
  QTest::keyClick(shell.get(), Qt::Key_F1);
  ASSERT_TRUE(wait_until([&] { return help->isVisible(); }));
  EXPECT_EQ(help->topic(), 1001);
  EXPECT_EQ(help->browser()->source().fragment(), "1001");
}

TEST_F(frame_fixture, HelpWindowSitsBesideTheButtonsNamesItsTopicAndEscapeClosesIt) {
  show();
  click(frame_button(QWizard::HelpButton));
  help_viewer* help = shell->help_window();
  ASSERT_TRUE(wait_until([&] { return help->isVisible(); }));
  EXPECT_EQ(help->windowTitle(), "Tarnwell 1.1 Help - Welcome: before you start");
  const QRect screen = shell->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(help->frameGeometry())) << help->frameGeometry().width();
  for (QWizard::WizardButton which : {QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton}) {
    QAbstractButton* b = frame_button(which);
    EXPECT_FALSE(help->frameGeometry().intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << which;
  }
  // Resizable like any window.
  EXPECT_LT(help->minimumWidth(), help->width());
  EXPECT_GT(help->maximumWidth(), help->width());
  // Another topic renames the window.
  shell->display_help(1013);
  EXPECT_EQ(help->windowTitle(), "Tarnwell 1.1 Help - When the destination already exists");
  help->activateWindow();
  QApplication::setActiveWindow(help);
  QTest::keyClick(help->browser(), Qt::Key_Escape);
  EXPECT_TRUE(wait_until([&] { return !help->isVisible(); }, 2000));
  EXPECT_TRUE(shell->isVisible());
}

TEST(HelpPlacement, BesideTheWizardWhenThereIsRoomElseAboveItsButtons) {
  const QSize wanted(640, 520);
  const QSize smallest(300, 200);
  struct placement_case {
    const char* what;
    QRect screen, wizard;
    int buttons_top;
    const char* side;  // "right", "left" or "above"
  };
  const placement_case cases[] = {
      {"wide screen", {0, 0, 1920, 1080}, {400, 200, 700, 500}, 650, "right"},
      {"wizard on the right", {0, 0, 1920, 1080}, {1150, 100, 700, 500}, 550, "left"},
      {"small screen", {0, 0, 800, 600}, {50, 40, 700, 520}, 520, "above"},
      {"200 % scaling", {0, 0, 960, 540}, {120, 10, 720, 520}, 480, "above"},
      {"screen with an offset", {1920, 24, 1280, 1000}, {1940, 60, 600, 450}, 460, "right"},
  };
  for (const placement_case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect buttons(c.wizard.left(), c.buttons_top, c.wizard.width(), c.wizard.bottom() - c.buttons_top + 1);
    const QRect placed = help_viewer::place_beside(c.screen, c.wizard, buttons, wanted, smallest);
    EXPECT_TRUE(c.screen.contains(placed));
    EXPECT_FALSE(placed.intersects(buttons));
    EXPECT_GE(placed.width(), std::min(smallest.width(), c.screen.width()));
    const std::string side = c.side;
    if (side == "right") {
      EXPECT_GT(placed.left(), c.wizard.right());
    } else if (side == "left") {
      EXPECT_LT(placed.right(), c.wizard.left());
    } else {
      EXPECT_LT(placed.bottom(), c.buttons_top);
    }
    if (side != "above") {
      EXPECT_EQ(placed.size(), wanted);
    }
  }
}

TEST(MessageBoxes, AreWideEnoughForTheirCaption) {
  test_app();
  const std::string title = "Tarnwell 1.1, the Oracle to DBF conversion wizard";
  wizard_shell shell(title, 501, 311, 312);
  shell.add_page(new wizard_page(103, nullptr, nullptr, 1003));
  shell.show();
  ASSERT_TRUE(wait_until([&] { return wizard_shell::is_initialized(); }));
  int width = 0;
  QString caption;
  modal_script script;
  script.then([&](QWidget* w) {
    width = w->width();
    caption = w->windowTitle();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  wizard_shell::error("x");
  ASSERT_TRUE(script.wait_done());
  QFont bold = QApplication::font();
  bold.setBold(true);
  EXPECT_EQ(caption, qtext(title) + " Error");
  EXPECT_GT(width, QFontMetrics(bold).horizontalAdvance(caption));
  shell.begin_shutdown();
  shell.hide();
}

TEST_F(frame_fixture, EveryTopicIsAnAnchorOfTheHelpFile) {
  show();
  help_viewer* help = shell->help_window();
  std::ifstream in(help_file);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int previous_position = -1;
  // In the file's order: each topic opens further down than the one before.
  for (int topic : {1003, 1001, 1002, 1013, 1005, 1017}) {
    EXPECT_NE(html.find("name=\"" + std::to_string(topic) + "\""), std::string::npos) << topic;
    shell->display_help(topic);
    ASSERT_TRUE(wait_until([&] { return help->isVisible(); }));
    pump_events(50);
    const int position = help->browser()->verticalScrollBar()->value();
    EXPECT_GT(position, previous_position) << topic;
    previous_position = position;
  }
  shell->display_help();
  pump_events(50);
  EXPECT_EQ(help->browser()->verticalScrollBar()->value(), 0);
}

TEST_F(frame_fixture, MissingHelpFileIsReportedAndTheWizardStays) {
  show();
  shell->set_help_file(QStringLiteral("/nonexistent/tarnwell.html"));
  modal_script script;
  script.then(press_standard(QMessageBox::Ok));
  click(frame_button(QWizard::HelpButton));
  ASSERT_TRUE(script.wait_done());
  EXPECT_EQ(script.windows().at(0).text, "Help file does not exist. Reinstall the program.");
  EXPECT_EQ(script.windows().at(0).title, "Tarnwell 1.1 Error");
  EXPECT_FALSE(shell->help_window()->isVisible());
  EXPECT_TRUE(shell->isVisible());
}

TEST_F(frame_fixture, TimerTicksReachTheCurrentPageAndCannotBeStartedTwice) {
  show();
  shell->set_timer(20);
  EXPECT_TRUE(shell->timer_active());
  try {
    shell->set_timer(20);
    ADD_FAILURE() << "a second start is an internal error";
  } catch (const tk_mail_assertion& e) {
    EXPECT_NE(std::string(e.what()).find(tk_mail_assertion::location_code("g_wiz_sh", 217)),
              std::string::npos);
  }
  ASSERT_TRUE(wait_until([&] { return first->ticks >= 3; }));
  shell->kill_timer();
  EXPECT_FALSE(shell->timer_active());
  const int ticks = first->ticks;
  pump_events(100);
  EXPECT_EQ(first->ticks, ticks);
  shell->set_timer(20);  // may start again once stopped
  shell->kill_timer();
}

TEST_F(frame_fixture, CheckBoxesAreToggledByThePageOnly) {
  show();
  auto* box = first->findChild<QCheckBox*>(control_name(1228));
  ASSERT_NE(box, nullptr);
  // The box itself does not toggle: without the page's handler a click
  // changes nothing.
  plain_check_box lone(QStringLiteral("lone"));
  lone.show();
  click(&lone);
  EXPECT_FALSE(lone.isChecked());
  // Through the page each click toggles it; twice gives the first state.
  for (bool expected : {true, false, true}) {
    click(box);
    EXPECT_EQ(box->isChecked(), expected);
  }
  EXPECT_FALSE(first->invert_chbox(1228));
  EXPECT_TRUE(first->invert_chbox(1228));
}

TEST_F(frame_fixture, ErrorListKeepsTheFirstTwenty) {
  for (int i = 1; i <= 25; ++i) shell->add_error("error " + std::to_string(i));
  const std::vector<std::string> errors = shell->error_list();
  ASSERT_EQ(errors.size(), 20u);
  EXPECT_EQ(errors.front(), "error 1");
  EXPECT_EQ(errors.back(), "error 20");
}

TEST(Runtime, VersionTextsAndTheStartUpCheck) {
  test_app();
  struct version_case {
    const char* text;
    uint32_t version;
    bool passes;
  };
  const version_case cases[] = {
      {"6.4.2", 0x60004, true}, {"6.10.0", 0x6000A, true}, {"7.0", 0x70000, true},
      {"6.3.9", 0x60003, false}, {"5.80", 0x50050, false}, {"garbage", 0, false},
      {nullptr, 0, false},
  };
  for (const version_case& c : cases) {
    EXPECT_EQ(get_dll_version(c.text), c.version) << (c.text ? c.text : "null");
    modal_script script;
    if (!c.passes) script.then(press_standard(QMessageBox::Ok));
    EXPECT_EQ(init_gui_library(get_dll_version(c.text)), c.passes);
    if (!c.passes) {
      ASSERT_TRUE(script.wait_done());
      // No frame yet: the box is captioned "Error" alone.
      EXPECT_EQ(script.windows().at(0).title, "Error");
      EXPECT_TRUE(script.windows().at(0).text.startsWith("Incorrect version of the Qt libraries."));
    }
  }
  EXPECT_GE(get_dll_version(), required_gui_version);
}

TEST(Clipboard, HoldsExactlyTheTextFromAnyThread) {
  test_app();
  tk_copy_to_clipboard("Internal error: \ncode=746b5f636d646c695c3532");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Internal error: \ncode=746b5f636d646c695c3532");
  std::atomic<bool> done{false};
  std::thread worker([&] {
    tk_copy_to_clipboard("from a worker");
    done = true;
  });
  ASSERT_TRUE(wait_until([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "from a worker");
}

}  // namespace
