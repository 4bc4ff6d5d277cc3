#include "wizard/connect_page.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/converter.h"
#include "engine/error_presenter.h"
#include "gui2/failure_dialogs.h"
#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "ora/session.h"
#include "tk/trace_log.h"
#include "wizard/engine_services.h"
#include "wizard/wizard_ids.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "w_ora";

// ---- dlg_connecting

dlg_connecting::dlg_connecting(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  require_gui_thread(kLocation, 22);
  setObjectName(QStringLiteral("dlg_%1").arg(dialog_connecting));
  setModal(true);

  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Raised);
  constexpr QSize icon_size(32, 32);
  icon_ = new QLabel(frame);
  icon_->setObjectName(control_name(control_connecting_icon));
  icon_->setFixedSize(icon_size);
  for (int i = 0; i < connecting_frame_count; ++i)
    frames_[i] = artwork_pixmap(artwork_connecting_first + i, icon_size);
  icon_->setPixmap(frames_[0]);
  auto* text = new QLabel(tr("Connecting to Oracle server.\nPlease wait..."), frame);
  auto* cancel = new QPushButton(tr("Cancel"), frame);
  cancel->setObjectName(control_name(control_connecting_cancel));
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &dlg_connecting::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(icon_);
  row->addSpacing(8);
  row->addWidget(text, 1);
  auto* rows = new QVBoxLayout(frame);
  rows->addLayout(row);
  rows->addWidget(cancel, 0, Qt::AlignRight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  setMinimumSize(dialog_units(this, 165, 40));

  timer_.setInterval(animation_period_ms);
  connect(&timer_, &QTimer::timeout, this, &dlg_connecting::on_tick);
}

void dlg_connecting::prepare() { finished_ = false; }

void dlg_connecting::reject() {
  timer_.stop();
  done(result_abandoned);
}

int dlg_connecting::run() {
  frame_ = 0;
  icon_->setPixmap(frames_[0]);
  timer_.start();
  const int result = exec();
  timer_.stop();
  return result;
}

void dlg_connecting::finish() {
  finished_ = true;
  QMetaObject::invokeMethod(this, &dlg_connecting::close_if_finished, Qt::QueuedConnection);
}

void dlg_connecting::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (parentWidget()) {
    QRect area = parentWidget()->window()->frameGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
  }
  raise();
  // The logon may have ended before the window was shown: close it now
  // rather than wait on a window nobody would close.
  if (finished_) QMetaObject::invokeMethod(this, &dlg_connecting::close_if_finished, Qt::QueuedConnection);
}

void dlg_connecting::closeEvent(QCloseEvent* event) { event->ignore(); }

void dlg_connecting::on_tick() {
  if (finished_) {
    close_if_finished();
    return;
  }
  frame_ = (frame_ + 1) % connecting_frame_count;
  icon_->setPixmap(frames_[frame_]);
}

void dlg_connecting::close_if_finished() {
  if (!finished_ || !isVisible()) return;
  timer_.stop();
  done(result_finished);
}

// ---- oracle_settings_page

namespace {

struct edit_field {
  int id;
  const char* label;
};
constexpr edit_field fields[] = {
    {control_service, "&Service:"},
    {control_user, "&Username:"},
    {control_password, "&Password:"},
};

// The Oracle errors of a listener that cannot be reached or does not know
// the service; the help topic on connections explains them.
constexpr int32_t ora_listener_failed = 12500;      // listener could not start a server
constexpr int32_t ora_listener_unknown_sid = 12505;  // listener does not know the SID
constexpr int32_t ora_no_listener = 12541;
constexpr int32_t ora_host_unknown = 12545;  // target host or object does not exist

bool is_listener_error(int32_t code) {
  switch (ora_error_number(code)) {
    case ora_listener_failed:
    case ora_listener_unknown_sid:
    case ora_no_listener:
    case ora_host_unknown:
      return true;
    default:
      return false;
  }
}

}  // namespace

oracle_settings_page::oracle_settings_page()
    : wizard_page(dialog_connect, "Step 1 of 4", "Connect to Oracle server", help_connect) {
  auto* layout = new QVBoxLayout(this);
  for (const char* line : {"Provide the necessary information to establish connection with Oracle server.",
                           "Enter the same values that you specify for standard Oracle applications",
                           "like Oracle Enterpise Manager Console."}) {
    auto* label = new QLabel(tr(line), this);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  layout->addSpacing(dialog_units(this, 0, 14).height());
  auto* grid = new QGridLayout;
  int row = 0;
  for (const edit_field& f : fields) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(control_name(f.id));
    edit->setMinimumWidth(dialog_units(this, 93, 14).width());
    if (f.id == control_password) edit->setEchoMode(QLineEdit::Password);
    auto* label = new QLabel(tr(f.label), this);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    ++row;
  }
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);
  layout->addStretch();

  connecting_ = new dlg_connecting(this);
  logon_task_ = std::make_unique<logon_task>(connecting_);
  thread_ = std::make_unique<connection_thread>(logon_task_.get());
}

oracle_settings_page::~oracle_settings_page() {
  // The thread goes first: it may still hold the task.
  thread_.reset();
}

oracle_settings_page::connection_thread::~connection_thread() = default;

bool oracle_settings_page::page_init() {
  tk_trace(1, "oracle_settings_page::page_init");
  const tarnwell_convertor& driver = tarnwell_convertor::instance();
  control<QLineEdit>(control_service)->setText(qtext(driver.service()));
  control<QLineEdit>(control_user)->setText(qtext(driver.user()));
  control<QLineEdit>(control_password)->setText(qtext(driver.password()));
  focus_first_empty();
  return true;
}

void oracle_settings_page::focus_first_empty() {
  for (const edit_field& f : fields) {
    auto* edit = control<QLineEdit>(f.id);
    if (edit->text().isEmpty()) {
      edit->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

bool oracle_settings_page::wait_for_abandoned_logon() {
  if (!thread_->is_running()) return true;
  // The window closes when that logon ends (its task calls finish()).
  return connecting_->run() == dlg_connecting::result_finished;
}

void oracle_settings_page::store_connection_info() {
  tarnwell_convertor::instance().set_oracle_params(
      ctext(control<QLineEdit>(control_service)->text(), max_text),
      ctext(control<QLineEdit>(control_user)->text(), max_text),
      ctext(control<QLineEdit>(control_password)->text(), max_text));
}

int oracle_settings_page::on_back() {
  // An abandoned logon still reads the driver's values.
  if (!wait_for_abandoned_logon()) return stay;
  store_connection_info();
  return move_on;
}

int oracle_settings_page::on_next() {
  if (!wait_for_abandoned_logon()) return stay;
  store_connection_info();
  if (tarnwell_convertor::instance().service().empty()) {
    wizard_shell::message("You should enter Oracle data source name.");
    return stay;
  }
  connecting_->prepare();
  logon_task_->reset();
  thread_->start();
  if (connecting_->run() == dlg_connecting::result_abandoned &&
      logon_task_->abandon() != logon_task::connected)
    return stay;
  // The logon may have succeeded just as the user cancelled: it is taken.
  if (logon_task_->is_connected()) return move_on;
  // Most failed logons are a mistyped password: ready to be typed again.
  auto* password = control<QLineEdit>(control_password);
  password->setFocus(Qt::OtherFocusReason);
  password->selectAll();
  return stay;
}

void oracle_settings_page::logon_task::run() {
  tk_trace(2, "oracle_settings_page::animation::operator()");
  try {
    logon();
  } catch (...) {
    // A failure while reporting a failure (the dialogs themselves): the
    // window must still close, or the wizard would wait for ever.
  }
  window_->finish();
}

int oracle_settings_page::logon_task::abandon() {
  int expected = pending;
  return state_.compare_exchange_strong(expected, abandoned) ? abandoned : expected;
}

bool oracle_settings_page::logon_task::settle(state outcome) {
  int expected = pending;
  return state_.compare_exchange_strong(expected, outcome);
}

void oracle_settings_page::logon_task::logon() {
  try {
    tarnwell_convertor& driver = tarnwell_convertor::instance();
    driver.connect_oracle_server();
    // Abandoned meanwhile: the session is closed as soon as it arrives.
    if (!settle(connected)) driver.disconnect();
  } catch (const ora_exception& e) {
    if (!settle(failed)) return;  // nobody waits for the answer any more
    wizard_shell::error(friendly_message(e));
    if (is_listener_error(e.code()))
      wizard_shell::instance().display_help(help_connection_troubleshooting);
  } catch (const tk_mail_assertion& e) {
    run_on_gui_thread([&] {
      dlg_error_ex dialog(e.message());
      return dialog.exec();
    });
    end_wizard_process(exit_status_failure);
  } catch (const std::exception& e) {
    wizard_shell::error(e.what());
    end_wizard_process(exit_status_failure);
  }
}
