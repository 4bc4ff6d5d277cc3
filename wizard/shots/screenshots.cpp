// Renders every page and dialog of the wizard to PNG files, for the README
// and for looking at the wizard without a screen:
//
//   tarnwell_shots OUTDIR SERVICE USER PASSWORD DESTINATION
//
// It walks the real wizard from the first page to the last against the
// Oracle service given (scripts/screenshots makes one with the stand-in),
// grabbing each page as it is shown, then shows each dialog on its own.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <string>

#include "common/existing_destination_dialog.h"
#include "engine/error_handler.h"
#include "engine/converter.h"
#include "gui2/failure_dialogs.h"
#include "gui2/window_services.h"
#include "gui2/help_viewer.h"
#include "gui2/wizard_shell.h"
#include "gui2/tests/qt_harness.h"
#include "ora/session.h"
#include "wizard/application.h"
#include "wizard/finish_page.h"
#include "wizard/connect_page.h"
#include "wizard/engine_services.h"
#include "wizard/progress_page.h"
#include "wizard/settings_store.h"
#include "wizard/tables_page.h"
#include "wizard/wizard_ids.h"

namespace {

QString out_dir;
int failures = 0;

void save(QWidget* w, const char* name) {
  pump_events(100);
  const QString path = out_dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  if (!w->grab().save(path)) {
    std::fprintf(stderr, "tarnwell_shots: cannot write %s\n", qPrintable(path));
    ++failures;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

void fail(const char* what) {
  std::fprintf(stderr, "tarnwell_shots: %s\n", what);
  ++failures;
}

// Shows a dialog without running it modally, grabs it and closes it.
void save_dialog(QDialog& dialog, const char* name) {
  dialog.setModal(false);
  dialog.show();
  save(&dialog, name);
  dialog.hide();
}

void walk(wizard_app& app, const char* service, const char* user, const char* password,
          const char* destination) {
  wizard_shell& shell = app.shell();
  QAbstractButton* next = shell.button(QWizard::NextButton);
  save(&shell, "01-welcome");

  click(next);
  const auto type = [&shell](int control, const char* text) {
    shell.findChild<QLineEdit*>(control_name(control))->setText(QString::fromLocal8Bit(text));
  };
  type(control_service, service);
  type(control_user, user);
  type(control_password, password);
  save(&shell, "02-connect");
  click(next);
  if (shell.currentId() != wizard_app::Page_Destination) return fail("the logon failed");

  type(control_destination, destination);
  save(&shell, "03-settings");
  {
    modal_script script;
    script
        .then([](QWidget* w) {
          save(w, "11-existing-destination");
          click(w, overwrite_dlg2::control_ok);  // overwrite the entire database
        })
        .then([](QWidget* w) {
          // The folder holds tables: the wizard asks once more.
          save(w, "16-confirm-overwrite");
          if (auto* box = qobject_cast<QMessageBox*>(w)) click(box->button(QMessageBox::Yes));
        });
    click(next);
  }
  if (shell.currentId() != wizard_app::Page_Tables) return fail("the destination was refused");

  // Choose all but the first table, so both lists show names.
  click(shell.findChild<QAbstractButton*>(control_name(control_add_all)));
  auto* chosen = shell.findChild<QListWidget*>(control_name(control_selected_list));
  if (chosen->count() > 1) {
    chosen->setCurrentRow(0);
    click(shell.findChild<QAbstractButton*>(control_name(control_remove)));
  }
  save(&shell, "04-tables");

  click(shell.button(QWizard::CommitButton));
  auto* bar = shell.findChild<QProgressBar*>(control_name(control_progress_bar));
  wait_until(
      [&] { return shell.currentId() == wizard_app::Page_Finish || bar->value() >= 30; }, 60000);
  if (shell.currentId() == wizard_app::Page_Progress) save(&shell, "05-progress");
  wait_until([&] { return shell.currentId() == wizard_app::Page_Finish; }, 120000);
  if (shell.currentId() != wizard_app::Page_Finish) return fail("the run did not end");
  save(&shell, "06-finish");
}

void dialogs(wizard_app& app) {
  wizard_shell& shell = app.shell();
  {
    dlg_connecting* connecting = app.connection().connecting_window();
    connecting->setModal(false);
    connecting->show();
    save(connecting, "10-connecting");
    connecting->hide();
  }
  {
    dlg_error_continue dialog(
        "EMPLOYEES, record #17: The value 12345678901234567890 does not fit field SALARY");
    save_dialog(dialog, "12-record-error");
  }
  {
    dlg_error_ex dialog("Internal error: \ncode=746b5f636d646c695c3532");
    save_dialog(dialog, "13-internal-error");
  }
  {
    QMessageBox box(QMessageBox::Question, qtext(shell.title()) + QStringLiteral(" Question"),
                    QStringLiteral("Are you sure you want to exit the wizard?"),
                    QMessageBox::Yes | QMessageBox::No, &shell);
    box.setDefaultButton(QMessageBox::No);
    save_dialog(box, "14-cancel");
  }
  shell.display_help(help_existing_destination);
  wait_until([&] { return shell.help_window()->isVisible(); });
  save(shell.help_window(), "15-help");
  shell.help_window()->hide();
}

// The finish page as it looks after a run with errors.
void finish_with_errors(wizard_presenter& presenter) {
  wizard_shell& shell = wizard_shell::instance();
  (void)presenter;
  const char* reports[] = {
      "EMPLOYEES, record #17: The value 12345678901234567890 does not fit field SALARY",
      "EMPLOYEES, record #42: Memo file not found",
      "AUDIT_LOG: Cannot write into file",
  };
  for (const char* r : reports) shell.add_error(r);
  auto* finish = shell.findChild<gui_finish_page*>();
  if (!finish) return fail("no finish page");
  finish->page_init();
  save(&shell, "07-finish-errors");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: tarnwell_shots OUTDIR SERVICE USER PASSWORD DESTINATION\n");
    return 2;
  }
  QApplication qapp(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Norvane"));
  QApplication::setApplicationName(QStringLiteral("Tarnwell"));
  out_dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out_dir);

  wizard_presenter presenter;
  error_handler handler(oracle_error_count, oracle_error_table, presenter);
  qsettings_store store(false);
  tarnwell_convertor driver(program_kind::wizard, &store);
  driver.set_events(&presenter);
  {
    wizard_app app(presenter);
    app.shell().set_help_file(QApplication::applicationDirPath() + QStringLiteral("/tarnwell.html"));
    app.shell().show();
    wait_until([&] { return app.shell().currentId() == wizard_app::Page_Welcome; });
    walk(app, argv[2], argv[3], argv[4], argv[5]);
    if (app.shell().currentId() == wizard_app::Page_Finish) finish_with_errors(presenter);
    dialogs(app);
    app.shell().hide();
  }
  return failures == 0 ? 0 : 1;
}
