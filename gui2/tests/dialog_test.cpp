// The message dialogs: how each answers its buttons and keys, its caption
// with and without the frame, the clipboard copy and the bug-report mail.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "common/existing_destination_dialog.h"
#include "gui2/failure_dialogs.h"
#include "gui2/window_services.h"
#include "gui2/help_viewer.h"
#include "gui2/bug_report_mail.h"
#include "gui2/wizard_page.h"
#include "gui2/wizard_shell.h"
#include "gui2/tests/qt_harness.h"
#include "tk/exceptions.h"

namespace {

// Runs `dialog` modally while `act` answers it; returns the result.
int run_dialog(QDialog& dialog, const modal_script::action& act) {
  modal_script script;
  script.then(act);
  const int result = dialog.exec();
  EXPECT_TRUE(script.wait_done());
  EXPECT_TRUE(script.all_on_gui_thread());
  return result;
}

// A frame that has been shown, so dialogs take its title.
struct shown_frame {
  shown_frame() {
    test_app();
    shell = std::make_unique<wizard_shell>("Tarnwell 1.1", 501, 311, 312);
    page = new wizard_page(103, nullptr, nullptr, 1003);
    shell->add_page(page);
    shell->set_help_file(QString::fromStdString(
        (std::filesystem::path(std::getenv("TARNWELL_SOURCE_DIR")) / "wizard" / "tarnwell.html").string()));
    shell->show();
    wait_until([&] { return wizard_shell::is_initialized(); });
  }
  ~shown_frame() {
    shell->begin_shutdown();
    shell->hide();
  }
  std::unique_ptr<wizard_shell> shell;
  wizard_page* page;
};

TEST(ContinueDialog, OnlyAbortAborts) {
  test_app();
  struct answer_case {
    const char* what;
    modal_script::action act;
    int result;
  };
  const std::vector<answer_case> cases = {
      {"Continue", press_button(2), dlg_error_continue::result_continue},
      {"Abort", press_button(1), dlg_error_continue::result_abort},
      {"Enter", press_key(Qt::Key_Return), dlg_error_continue::result_continue},
      {"Escape", press_key(Qt::Key_Escape), dlg_error_continue::result_continue},
      {"close box", [](QWidget* w) { w->close(); }, dlg_error_continue::result_continue},
      {"Alt+A", [](QWidget* w) { QTest::keyClick(w, Qt::Key_A, Qt::AltModifier); },
       dlg_error_continue::result_abort},
      {"Alt+C", [](QWidget* w) { QTest::keyClick(w, Qt::Key_C, Qt::AltModifier); },
       dlg_error_continue::result_continue},
  };
  for (const answer_case& c : cases) {
    dlg_error_continue dialog("EMP, record #3: Cannot write into file");
    // The dialog says what each answer does.
    EXPECT_EQ(dialog.findChild<QLabel*>(control_name(1223))->text(),
              "Continue skips this record and goes on; Abort stops the conversion");
    EXPECT_EQ(run_dialog(dialog, c.act), c.result) << c.what;
    EXPECT_FALSE(dialog.do_not_show()) << c.what;
  }
}

TEST(ContinueDialog, CheckBoxTickedOnceOrTwice) {
  test_app();
  for (int clicks : {1, 2}) {
    dlg_error_continue dialog("report");
    run_dialog(dialog, [clicks](QWidget* w) {
      for (int i = 0; i < clicks; ++i) click(w, 1222);
      click(w, 2);
    });
    EXPECT_EQ(dialog.do_not_show(), clicks == 1);
    EXPECT_EQ(dialog.findChild<QCheckBox*>(control_name(1222))->isChecked(), clicks == 1);
  }
}

TEST(ContinueDialog, CaptionFollowsTheFrame) {
  test_app();
  {
    dlg_error_continue alone("report");
    EXPECT_EQ(alone.windowTitle(), "Error");
    EXPECT_EQ(alone.findChild<QLabel*>(control_name(1320))->text(), "report");
  }
  shown_frame frame;
  dlg_error_continue with_frame("report");
  EXPECT_EQ(with_frame.windowTitle(), "Tarnwell 1.1 Error");
}

TEST(InternalErrorDialog, EndsOnlyThroughItsButtons) {
  test_app();
  const std::string message = "Internal error: \ncode=746b5f636d646c695c3532";
  {
    dlg_error_ex dialog(message);
    EXPECT_EQ(dialog.windowTitle(), "Error");
    modal_script script;
    script.then([](QWidget* w) {
      QTest::keyClick(w, Qt::Key_Escape);
      w->close();
      // Still open after Escape and the close box: now press OK.
      EXPECT_TRUE(w->isVisible());
      click(w, 1);
    });
    EXPECT_EQ(dialog.exec(), dlg_error_ex::result_ok);
    ASSERT_TRUE(script.wait_done());
  }
  {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    dlg_error_ex dialog(message);
    EXPECT_EQ(run_dialog(dialog, press_button(1108)), dlg_error_ex::result_copy);
    // Exactly the message, without the caption.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), qtext(message));
  }
}

// A PATH holding only a sendmail that keeps what it is given.
struct fake_sendmail {
  fake_sendmail(bool present) {
    old_path = qgetenv("PATH");
    const QString bin = dir.filePath("bin");
    QDir().mkpath(bin);
    mail_file = dir.filePath("mail.txt").toStdString();
    if (present) {
      const QString script = bin + "/sendmail";
      std::ofstream out(script.toStdString());
      out << "#!/bin/sh\necho \"$@\" > '" << mail_file << ".args'\n/bin/cat > '" << mail_file << "'\n";
      out.close();
      QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    qputenv("PATH", bin.toLocal8Bit());
  }
  ~fake_sendmail() { qputenv("PATH", old_path); }
  std::string read(const std::string& suffix = "") const {
    std::ifstream in(mail_file + suffix);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  QTemporaryDir dir;
  QByteArray old_path;
  std::string mail_file;
};

TEST(InternalErrorDialog, SendBugMailsTheMessageWithoutAsking) {
  shown_frame frame;
  fake_sendmail sendmail(true);
  dlg_error_ex dialog("Internal error: \ncode=7478");
  EXPECT_EQ(dialog.windowTitle(), "Tarnwell 1.1 Error");
  EXPECT_EQ(run_dialog(dialog, press_button(1112)), dlg_error_ex::result_send_bug);
  const std::string mail = sendmail.read();
  EXPECT_NE(mail.find("To: Norvane <support@norvane.example>\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Subject: Bug report on Tarnwell 1.1\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("\n\nInternal error: \ncode=7478\n"), std::string::npos) << mail;
  EXPECT_EQ(sendmail.read(".args"), "-t\n");
}

TEST(InternalErrorDialog, SendBugWithoutAMailSystemJustCloses) {
  if (std::filesystem::exists("/usr/sbin/sendmail") || std::filesystem::exists("/usr/lib/sendmail"))
    GTEST_SKIP() << "this machine has a mail system";
  test_app();
  fake_sendmail none(false);
  dlg_error_ex dialog("message");
  EXPECT_EQ(run_dialog(dialog, press_button(1112)), dlg_error_ex::result_send_bug);
  EXPECT_FALSE(std::filesystem::exists(none.mail_file));
}

TEST(BugReportMail, HeadersStayOnTheirLines) {
  const std::string mail =
      bug_report_mail("Tarnwell 1.1\nBcc: x@example.org", "body\nline", "a@b.example\r\nCc: y");
  EXPECT_EQ(mail.find("\nBcc:"), std::string::npos);
  EXPECT_EQ(mail.find("\nCc:"), std::string::npos);
  EXPECT_NE(mail.find("\n\nbody\nline\n"), std::string::npos);
}

TEST(OverwriteDialog, AnswersTheModeChosen) {
  shown_frame frame;
  struct mode_case {
    int radio;  // 0: leave the buttons as they are
    int mode;
  };
  for (const mode_case& c : {mode_case{0, 0}, {1329, 0}, {1330, 1}, {1331, 2}, {1332, 3}}) {
    overwrite_dlg2 dialog(1013, "The destination database already exists.");
    EXPECT_EQ(dialog.windowTitle(), "Tarnwell 1.1 Warning");
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(control_name(1329))->isChecked());
    const int result = run_dialog(dialog, [c](QWidget* w) {
      if (c.radio) click(w, c.radio);
      click(w, 1);
    });
    EXPECT_EQ(result, overwrite_dlg2::result_ok);
    EXPECT_EQ(dialog.mode(), c.mode) << c.radio;
  }
}

TEST(OverwriteDialog, AnAcceleratorChecksItsChoiceBeforeEnterIsRead) {
  shown_frame frame;
  struct accelerator_case {
    Qt::Key key;
    int mode;
  };
  for (const accelerator_case& c :
       {accelerator_case{Qt::Key_M, 3}, {Qt::Key_S, 2}, {Qt::Key_T, 1}, {Qt::Key_O, 0}}) {
    overwrite_dlg2 dialog(1013, "exists");
    const int result = run_dialog(dialog, [c](QWidget* w) {
      click(w, 1332);  // start from another choice, so each key has work to do
      if (c.key == Qt::Key_M) click(w, 1329);
      // The accelerator and Enter at once, with no event handled between.
      QTest::keyClick(w, c.key, Qt::AltModifier);
      QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(result, overwrite_dlg2::result_ok);
    EXPECT_EQ(dialog.mode(), c.mode) << c.key;
  }
}

TEST(OverwriteDialog, CancelEscapeAndCloseLeaveModeZero) {
  shown_frame frame;
  for (const modal_script::action& act :
       {press_button(2), press_key(Qt::Key_Escape), modal_script::action([](QWidget* w) { w->close(); })}) {
    overwrite_dlg2 dialog(1013, "exists");
    const int result = run_dialog(dialog, [act](QWidget* w) {
      click(w, 1332);
      act(w);
    });
    EXPECT_EQ(result, overwrite_dlg2::result_cancel);
    EXPECT_EQ(dialog.mode(), 0);
  }
}

TEST(OverwriteDialog, HelpOpensItsTopicAndTheDialogStays) {
  shown_frame frame;
  overwrite_dlg2 dialog(1013, "exists");
  help_viewer* help = frame.shell->help_window();
  modal_script script;
  script.then([&](QWidget* w) {
    click(w, 9);
    wait_until([&] { return help->isVisible(); });
    EXPECT_TRUE(w->isVisible());
    // The help window takes input while the dialog is open: its own
    // Close button works.
    click(help->findChild<QPushButton*>());
    EXPECT_TRUE(wait_until([&] { return !help->isVisible(); }, 2000));
    click(w, 1);
  });
  EXPECT_EQ(dialog.exec(), overwrite_dlg2::result_ok);
  ASSERT_TRUE(script.wait_done());
  EXPECT_EQ(help->topic(), 1013);
}

TEST(OverwriteDialog, NeedsTheFrame) {
  test_app();
  EXPECT_THROW(overwrite_dlg2(1013, "exists"), tk_mail_assertion);
}

TEST(Dialogs, MadeOffTheGuiThreadIsAnInternalError) {
  test_app();
  std::atomic<bool> refused{false};
  std::thread worker([&] {
    try {
      dlg_error_continue dialog("x");
    } catch (const tk_mail_assertion&) {
      refused = true;
    }
  });
  worker.join();
  EXPECT_TRUE(refused);
}

}  // namespace
