#include "wizard/finish_page.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QUrl>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/converter.h"
#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "tk/trace_log.h"
#include "wizard/wizard_ids.h"

gui_finish_page::gui_finish_page(const std::string& success_text, const std::string& error_text)
    : wizard_page(dialog_finish, nullptr, nullptr, help_none),
      success_text_(success_text),
      error_text_(error_text) {
  tk_trace(2, "gui_finish_page::ctor");
  auto* title = new QLabel(tr("Conversion is Completed"), this);
  title->setObjectName(control_name(control_finish_title));
  auto* result = new QLabel(this);
  result->setObjectName(control_name(control_finish_result));
  result->setWordWrap(true);
  auto* summary = new QLabel(this);
  summary->setObjectName(control_name(control_finish_summary));
  summary->setWordWrap(true);
  auto* folder = new QLabel(this);
  folder->setObjectName(control_name(control_finish_folder));
  folder->setWordWrap(true);
  folder->setTextFormat(Qt::RichText);
  folder->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // The link opens the folder in the desktop's file manager.
  connect(folder, &QLabel::linkActivated, this,
          [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  errors_ = new QPlainTextEdit(this);
  errors_->setObjectName(control_name(control_error_list));
  errors_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  errors_->setMinimumSize(dialog_units(this, 175, 100));
  errors_->hide();
  errors_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(result);
  layout->addWidget(summary);
  layout->addWidget(folder);
  layout->addWidget(errors_, 1);
  layout->addStretch();
}

bool gui_finish_page::page_init() {
  tk_trace(2, "gui_finish_page::page_init");
  set_title_font(control_finish_title);
  shell().enable_button(wizard_shell::button_cancel, false);
  shell().enable_button(wizard_shell::button_help, false);
  show_summary();
  const std::vector<std::string> errors = shell().error_list();
  if (errors.empty()) {
    tk_trace(2, "Display success-message");
    control<QLabel>(control_finish_result)->setText(qtext(success_text_));
    return true;
  }
  tk_trace(2, "Display errors");
  control<QLabel>(control_finish_result)->setText(qtext(error_text_));
  errors_->show();
  QString text;
  for (std::string message : errors) {
    for (char& c : message)
      if (c == '\n') c = ' ';
    text += qtext(message);
    text += QStringLiteral("\n\n");  // one empty line between messages
  }
  errors_->setPlainText(text);
  errors_->setReadOnly(true);
  // The box is the first control that takes the focus; whether or not the
  // frame has handed it over yet, the first focus goes to Finish.
  QTimer::singleShot(0, this, [this] {
    if (first_focus_) on_eb_focus();
  });
  return true;
}

void gui_finish_page::show_summary() {
  const tarnwell_convertor& driver = tarnwell_convertor::instance();
  const conversion_progress_view done = driver.progress().view();
  control<QLabel>(control_finish_summary)
      ->setText(tr("Tables converted: %1, skipped: %2, failed: %3. Records written: %4.")
                    .arg(done.converted)
                    .arg(done.skipped)
                    .arg(done.failed)
                    .arg(done.records_written));
  const QString path = QDir::cleanPath(QDir(qtext(driver.destination())).absolutePath());
  control<QLabel>(control_finish_folder)
      ->setText(tr("The DBF files are in <a href=\"%1\">%2</a>.")
                    .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                         path.toHtmlEscaped()));
}

bool gui_finish_page::eventFilter(QObject* watched, QEvent* event) {
  if (watched == errors_ && event->type() == QEvent::FocusIn) on_eb_focus();
  return wizard_page::eventFilter(watched, event);
}

void gui_finish_page::on_eb_focus() {
  tk_trace(1, "gui_finish_page::on_eb_focus");
  if (!first_focus_) return;
  first_focus_ = false;
  QTextCursor cursor = errors_->textCursor();
  cursor.clearSelection();
  errors_->setTextCursor(cursor);
  errors_->ensureCursorVisible();
  if (QAbstractButton* finish = shell().button(QWizard::FinishButton)) finish->setFocus();
}
