#include "gui2/wizard_page.h"

#include <QAbstractButton>
#include <QFont>

#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "tk/exceptions.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "g_wiz_pg";

wizard_page::wizard_page(int dialog_id, const char* header_title, const char* header_subtitle,
                         int help_topic)
    : dialog_id_(dialog_id), help_topic_(help_topic), exterior_(header_title == nullptr) {
  require_gui_thread(kLocation, 14);
  setObjectName(QStringLiteral("page_%1").arg(dialog_id));
  if (!exterior_) {
    setTitle(QString::fromLatin1(header_title));
    setSubTitle(QString::fromLatin1(header_subtitle));
  }
}

wizard_page::~wizard_page() {
  tk_trace(2, "wizard_page::dtor");
  delete title_font_;
}

wizard_shell& wizard_page::shell() const { return wizard_shell::instance(); }

QString wizard_page::control_name_of(int id) { return control_name(id); }

void wizard_page::on_set_active() {
  tk_trace(1, "wizard_page::OnSetActive");
  shell().init_frame();
  page_init();
}

bool wizard_page::validatePage() {
  if (!on_kill_active()) return false;
  if (isFinalPage()) return on_finish();
  return on_next() == move_on;
}

void wizard_page::on_help() {
  if (help_topic_ == help_none) return;
  if (help_topic_ == help_default)
    shell().display_help();
  else
    shell().display_help(help_topic_);
}

bool wizard_page::on_cancel() {
  tk_trace(2, "wizard_page::on_cancel");
  return wizard_shell::question("Are you sure you want to exit the wizard?", true);
}

bool wizard_page::invert_chbox(int control_id) {
  tk_trace(1, "wizard_page::invert_chbox(%d)", control_id);
  auto* box = control<QAbstractButton>(control_id);
  TK_ASSERT_AT(box != nullptr, kLocation, 67);
  const bool state = !box->isChecked();
  box->setChecked(state);
  TK_ASSERT_AT(box->isChecked() == state, kLocation, 71);
  return state;
}

void wizard_page::set_title_font(int control_id) {
  if (!title_font_) {
    title_font_ = new QFont(QStringLiteral("Verdana"), 10, QFont::Bold);
    title_font_->setStyleHint(QFont::SansSerif);
  }
  if (QWidget* w = control<QWidget>(control_id)) {
    w->setFont(*title_font_);
    w->update();
  }
}
