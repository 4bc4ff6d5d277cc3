#include "gui2/failure_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "gui2/platform_services.h"
#include "gui2/controls.h"
#include "gui2/window_services.h"
#include "gui2/bug_report_mail.h"
#include "gui2/wizard_shell.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "g_f_dlg";

// ---- dlg_base

dlg_base::dlg_base(int dialog_id) : QDialog(active_owner()), dialog_id_(dialog_id) {
  require_gui_thread(kLocation, 24);
  setObjectName(QStringLiteral("dlg_%1").arg(dialog_id));
  setModal(true);
}

QWidget* dlg_base::active_owner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

void dlg_base::set_caption(const char* suffix, const char* fallback) {
  if (wizard_shell::is_initialized())
    setWindowTitle(qtext(wizard_shell::instance().title()) + QLatin1Char(' ') +
                   QLatin1String(suffix));
  else
    setWindowTitle(QLatin1String(fallback));
}

QLabel* dlg_base::make_icon(int standard_pixmap) {
  auto* icon = new QLabel(this);
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()
                      ->standardIcon(static_cast<QStyle::StandardPixmap>(standard_pixmap), nullptr, this)
                      .pixmap(side, side));
  icon->setAlignment(Qt::AlignTop);
  return icon;
}

QPushButton* dlg_base::make_button(int id, const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(control_name(id));
  button->setAutoDefault(false);
  return button;
}

void dlg_base::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centre over the owner, or over the screen's work area without one.
  QRect area;
  if (parentWidget() && parentWidget()->isVisible())
    area = parentWidget()->window()->frameGeometry();
  else if (screen())
    area = screen()->availableGeometry();
  if (area.isValid()) {
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
  }
  raise();
  activateWindow();
}

// ---- dlg_error_ex

dlg_error_ex::dlg_error_ex(const std::string& message) : dlg_base(id), message_(message) {
  tk_trace(1, "dlg_error_ex::ctor");
  tk_trace(1, "dlg_error_ex::on_init");
  set_caption("Error", "Error");
  // Without a close box: the dialog ends through its buttons only.
  setWindowFlag(Qt::WindowCloseButtonHint, false);

  auto* text = new QLabel(qtext(message), this);
  text->setObjectName(control_name(control_message));
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setMinimumWidth(dialog_units(this, 192, 19).width());

  QPushButton* send = make_button(result_send_bug, tr("Send bug"));
  QPushButton* ok = make_button(result_ok, tr("OK"));
  QPushButton* copy = make_button(result_copy, tr("Copy to clipboard"));
  send->setDefault(true);
  connect(send, &QPushButton::clicked, this, &dlg_error_ex::on_send_bug);
  connect(ok, &QPushButton::clicked, this, [this] { done(result_ok); });
  connect(copy, &QPushButton::clicked, this, &dlg_error_ex::on_copy);

  auto* top = new QHBoxLayout;
  top->addWidget(make_icon(QStyle::SP_MessageBoxCritical));
  top->addWidget(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(send);
  buttons->addWidget(ok);
  buttons->addWidget(copy);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
}

void dlg_error_ex::closeEvent(QCloseEvent* event) { event->ignore(); }

void dlg_error_ex::on_copy() {
  tk_copy_to_clipboard(message_);
  done(result_copy);
}

void dlg_error_ex::on_send_bug() {
  const std::string title =
      wizard_shell::is_initialized() ? wizard_shell::instance().title() : std::string();
  send_bug_report(title, message_);
  done(result_send_bug);
}

// ---- dlg_error_continue

dlg_error_continue::dlg_error_continue(const std::string& message)
    : dlg_base(id), message_(message) {
  tk_trace(1, "dlg_error_continue::ctor");
  tk_trace(1, "dlg_error_continue::on_init");
  set_caption("Error", "Error");

  auto* text = new QLabel(qtext(message), this);
  text->setObjectName(control_name(control_message));
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setMinimumWidth(dialog_units(this, 192, 24).width());

  // What the two buttons do, in so many words.
  auto* choices = new QLabel(tr("Continue skips this record and goes on; Abort stops the conversion"), this);
  choices->setObjectName(control_name(control_choices));
  choices->setWordWrap(true);

  check_ = new plain_check_box(tr("&Do not show this dialog box again"), this);
  check_->setObjectName(control_name(control_do_not_show));
  connect(check_, &QAbstractButton::clicked, this, &dlg_error_continue::on_check);

  QPushButton* go_on = make_button(result_continue, tr("&Continue"));
  QPushButton* abort = make_button(result_abort, tr("&Abort"));
  go_on->setDefault(true);
  connect(go_on, &QPushButton::clicked, this, [this] { done(result_continue); });
  connect(abort, &QPushButton::clicked, this, [this] { done(result_abort); });

  auto* right = new QVBoxLayout;
  right->addWidget(text);
  right->addWidget(choices);
  right->addWidget(check_);
  auto* top = new QHBoxLayout;
  top->addWidget(make_icon(QStyle::SP_MessageBoxCritical));
  top->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(go_on);
  buttons->addWidget(abort);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
}

void dlg_error_continue::on_check() {
  check_->setChecked(!check_->isChecked());
  do_not_show_ = check_->isChecked();
}
