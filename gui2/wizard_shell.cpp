#include "gui2/wizard_shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>

#include <filesystem>

#include "gui2/window_services.h"
#include "gui2/help_viewer.h"
#include "gui2/wizard_page.h"
#include "tk/exceptions.h"
#include "tk/paths.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "g_wiz_sh";

namespace {

// Whether the frame is shown, readable from every thread (the message
// boxes of the workers consult it for their caption).
std::atomic<bool> g_frame_initialized{false};


// The buttons a title bar may show beside the caption (close, maximise,
// minimise), each reckoned two lines of the title font wide.
constexpr int title_bar_buttons = 3;

int show_box(QMessageBox::Icon icon, const QString& caption, const std::string& text,
             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button,
             QWidget* owner) {
  QMessageBox box(icon, caption, qtext(text), buttons, owner);
  box.setObjectName(QStringLiteral("message_box"));
  box.setDefaultButton(default_button);
  // A box narrower than its caption shows the caption cut ("Tarnwel….1
  // Error"): a spacer as wide as the caption in a bold title font, and the
  // title bar's buttons, keeps the box wide enough.
  QFont title_font = box.font();
  title_font.setBold(true);
  const QFontMetrics metrics(title_font);
  const int caption_width =
      metrics.horizontalAdvance(caption) + title_bar_buttons * metrics.height() * 2;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(caption_width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  return box.exec();
}

}  // namespace

QString find_help_file(const std::string& program) {
  tk_fname beside(program);
  beside.set_ext(".html");
  if (tk_is_file_exist(beside.full_path(), tk_access_read)) return qtext(beside.full_path());
  const std::filesystem::path installed = std::filesystem::path(program).parent_path() /
                                          TARNWELL_DATA_FROM_PROGRAMS /
                                          std::filesystem::path(beside.full_path()).filename();
  if (tk_is_file_exist(installed.lexically_normal().string(), tk_access_read))
    return qtext(installed.lexically_normal().string());
  return qtext(beside.full_path());
}

wizard_shell::wizard_shell(const std::string& title, int icon_id, int watermark_id, int header_id,
                           QWidget* owner)
    : QWizard(owner), title_(title), icon_id_(icon_id), help_file_(find_help_file(tk_module_path())) {
  require_gui_thread(kLocation, 58);
  setObjectName(QStringLiteral("wizard_shell"));
  // The modern style is the one that shows a header band on the steps and
  // a watermark on the first and last pages, on every platform.
  setWizardStyle(QWizard::ModernStyle);
  setOptions(QWizard::HaveHelpButton | QWizard::HelpButtonOnRight);
  // The step before the progress page and the progress page itself are
  // commit pages (no way back into a run); their button still reads Next.
  setButtonText(QWizard::CommitButton, tr("&Next >"));

  watermark_ = artwork_pixmap(watermark_id, watermark_size);
  header_ = artwork_pixmap(header_id, header_size);
  setPixmap(QWizard::LogoPixmap, header_);

  // Back goes through the page first (on_back may keep it), so the frame's
  // own connection from the button to back() is replaced.
  QAbstractButton* back_button = button(QWizard::BackButton);
  disconnect(back_button, nullptr, this, nullptr);
  connect(back_button, &QAbstractButton::clicked, this, &wizard_shell::on_back_clicked);

  connect(this, &QWizard::helpRequested, this, &wizard_shell::on_help_requested);
  auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
  connect(f1, &QShortcut::activated, this, &wizard_shell::on_help_requested);
  connect(this, &QWizard::currentIdChanged, this, &wizard_shell::on_page_changed);

  progress_timer_.setTimerType(Qt::CoarseTimer);
  connect(&progress_timer_, &QTimer::timeout, this, &wizard_shell::on_timer_tick);

  help_ = new help_viewer(this, qtext(title_));
}

wizard_shell::~wizard_shell() {
  tk_trace(1, "wizard_shell::dtor");
  initialized_ = false;
  g_frame_initialized = false;
  kill_timer();
}

bool wizard_shell::is_initialized() {
  tk_trace(1, "wizard_shell::is_initialized");
  if (tk_singleton<wizard_shell>::find()) {
    tk_trace(1, "Singleton has been initialized");
    return g_frame_initialized.load();
  }
  tk_trace(1, "Before return false");
  return false;
}

QString wizard_shell::caption(const char* suffix) {
  if (is_initialized()) return qtext(tk_singleton<wizard_shell>::find()->title_) + QLatin1Char(' ') + QLatin1String(suffix);
  return QLatin1String(suffix);
}

QWidget* wizard_shell::box_owner() { return is_initialized() ? tk_singleton<wizard_shell>::find() : nullptr; }

void wizard_shell::error(const std::string& text) {
  tk_trace(1, "wizard_shell::error(%s)", text.c_str());
  run_on_gui_thread([&] {
    return show_box(QMessageBox::Critical, caption("Error"), text, QMessageBox::Ok, QMessageBox::Ok,
                    box_owner());
  });
  tk_trace(3, "%s", text.c_str());
}

void wizard_shell::message(const std::string& text) {
  tk_trace(1, "wizard_shell::message(%s)", text.c_str());
  run_on_gui_thread([&] {
    return show_box(QMessageBox::Information, caption("Message"), text, QMessageBox::Ok,
                    QMessageBox::Ok, box_owner());
  });
  tk_trace(3, "%s", text.c_str());
}

bool wizard_shell::question(const std::string& text, bool second_default) {
  const int answer = run_on_gui_thread([&] {
    return show_box(QMessageBox::Question, caption("Question"), text,
                    QMessageBox::Yes | QMessageBox::No,
                    second_default ? QMessageBox::No : QMessageBox::Yes, box_owner());
  });
  return answer == QMessageBox::Yes;
}

void wizard_shell::set_page(int id, wizard_page* page) {
  if (page->is_exterior()) page->setPixmap(QWizard::WatermarkPixmap, watermark_);
  setPage(id, page);
}

void wizard_shell::add_page(wizard_page* page) {
  const QList<int> ids = pageIds();
  set_page(ids.isEmpty() ? 0 : ids.last() + 1, page);
}

wizard_page* wizard_shell::current_wizard_page() const {
  return qobject_cast<wizard_page*>(currentPage());
}

void wizard_shell::enable_button(int id, bool enable) {
  QWizard::WizardButton which;
  switch (id) {
    case button_cancel: which = QWizard::CancelButton; break;
    case button_help: which = QWizard::HelpButton; break;
    case button_finish: which = QWizard::FinishButton; break;
    default: throw tk_mail_assertion(kLocation, 160);
  }
  QAbstractButton* b = button(which);
  tk_trace(2, "wizard_shell::enable_button(%08X)", static_cast<unsigned>(reinterpret_cast<uintptr_t>(b)));
  b->setEnabled(enable);
}

void wizard_shell::display_help() {
  tk_trace(1, "wizard_shell::display_help");
  run_on_gui_thread([this] {
    if (!tk_is_file_exist(ctext(help_file_), tk_access_read)) {
      error("Help file does not exist. Reinstall the program.");
      return;
    }
    help_->show_topic(help_file_, help_viewer::top_topic);
  });
}

void wizard_shell::display_help(int topic) {
  tk_trace(1, "wizard_shell::display_help(%d)", topic);
  run_on_gui_thread([this, topic] {
    if (!tk_is_file_exist(ctext(help_file_), tk_access_read)) {
      error("Help file does not exist. Reinstall the program.");
      return;
    }
    help_->show_topic(help_file_, topic);
  });
}

void wizard_shell::set_timer(int period_ms) {
  TK_ASSERT_AT(!timer_active_, kLocation, 217);
  require_gui_thread(kLocation, 218);
  progress_timer_.start(period_ms);
  TK_ASSERT_AT(progress_timer_.isActive(), kLocation, 225);
  timer_active_ = true;
}

void wizard_shell::kill_timer() {
  if (!timer_active_) return;
  progress_timer_.stop();
  timer_active_ = false;
}

void wizard_shell::init_frame() {
  if (initialized_) return;
  setWindowTitle(qtext(title_));
  if (icon_id_ != 0) setWindowIcon(artwork_icon(icon_id_));
  QWidget* owner = parentWidget();
  const QRect area = (owner && owner->isVisible())
                         ? owner->window()->frameGeometry()
                         : (screen() ? screen()->availableGeometry() : QRect());
  if (area.isValid()) {
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
  }
  initialized_ = true;
  g_frame_initialized = true;
}

void wizard_shell::add_error(const std::string& report) {
  std::lock_guard<std::mutex> lock(errors_lock_);
  if (errors_.size() < max_errors) errors_.push_back(report);
}

std::vector<std::string> wizard_shell::error_list() const {
  std::lock_guard<std::mutex> lock(errors_lock_);
  return errors_;
}

void wizard_shell::reject() {
  wizard_page* page = current_wizard_page();
  // On the last page Cancel is disabled: Escape and the close box then do
  // what its only button does, Finish.
  QAbstractButton* finish = button(QWizard::FinishButton);
  if (page && page->isFinalPage() && !button(QWizard::CancelButton)->isEnabled()) {
    if (finish->isVisible() && finish->isEnabled()) finish->click();
    return;
  }
  if (!button(QWizard::CancelButton)->isEnabled() || asking_cancel_) return;
  asking_cancel_ = true;
  bool close = true;
  try {
    close = page ? page->on_cancel() : true;
  } catch (...) {
    asking_cancel_ = false;
    throw;
  }
  asking_cancel_ = false;
  if (close) QWizard::reject();
}

void wizard_shell::on_back_clicked() {
  wizard_page* page = current_wizard_page();
  if (page && (!page->on_kill_active() || page->on_back() != wizard_page::move_on)) return;
  back();
}

void wizard_shell::on_help_requested() {
  if (wizard_page* page = current_wizard_page()) page->on_help();
}

void wizard_shell::on_page_changed(int id) {
  if (id < 0 || shutting_down_) return;
  if (auto* p = qobject_cast<wizard_page*>(page(id))) p->on_set_active();
}

void wizard_shell::on_timer_tick() {
  if (wizard_page* page = current_wizard_page()) page->on_timer(progress_timer_id);
}
