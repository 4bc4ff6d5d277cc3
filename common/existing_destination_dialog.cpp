#include "common/existing_destination_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui2/controls.h"
#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "tk/exceptions.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "over_dlg";

namespace {

struct mode_choice {
  destination_mode mode;
  overwrite_dlg2::mode_control control_id;
  const char* text;
};
// The radio buttons, from top to bottom.
constexpr mode_choice choices[] = {
    {mode_overwrite_all, overwrite_dlg2::control_overwrite_all, "&Overwrite the entire database"},
    {mode_overwrite_existing, overwrite_dlg2::control_overwrite_existing,
     "Overwrite existing &tables only"},
    {mode_skip_existing, overwrite_dlg2::control_skip_existing, "&Skip existing tables"},
    {mode_merge, overwrite_dlg2::control_merge, "&Merge"},
};

}  // namespace

overwrite_dlg2::overwrite_dlg2(int help_topic, const std::string& message)
    : dlg_base(id), message_(message), help_topic_(help_topic) {
  tk_trace(1, "overwrite_dlg2::overwrite_dlg2");
  wizard_shell& frame = wizard_shell::instance();
  tk_trace(1, "overwrite_dlg2::on_init");
  setWindowTitle(qtext(frame.title()) + QStringLiteral(" Warning"));

  auto* text = new QLabel(qtext(message), this);
  text->setObjectName(control_name(control_message));
  text->setWordWrap(true);
  text->setMinimumWidth(dialog_units(this, 200, 16).width());

  modes_ = new QButtonGroup(this);
  auto* radios = new QVBoxLayout;
  radios->addWidget(text);
  for (const mode_choice& choice : choices) {
    // Checked the moment its accelerator is pressed: OK reads what is shown.
    auto* radio = new instant_radio_button(tr(choice.text), this);
    radio->setObjectName(control_name(choice.control_id));
    modes_->addButton(radio, choice.mode);
    radios->addWidget(radio);
  }
  modes_->button(mode_overwrite_all)->setChecked(true);

  QPushButton* ok = make_button(control_ok, tr("OK"));
  QPushButton* cancel = make_button(control_cancel, tr("Cancel"));
  QPushButton* help = make_button(control_help, tr("Help"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &overwrite_dlg2::on_ok);
  connect(cancel, &QPushButton::clicked, this, [this] { done(result_cancel); });
  connect(help, &QPushButton::clicked, this, &overwrite_dlg2::on_help);

  auto* top = new QHBoxLayout;
  top->addWidget(make_icon(QStyle::SP_MessageBoxWarning));
  top->addLayout(radios, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);

  QApplication::beep();
}

void overwrite_dlg2::on_ok() {
  const int checked = modes_->checkedId();
  TK_ASSERT_AT(checked >= 0 && checked <= 3, kLocation, 88);
  mode_ = checked;
  done(result_ok);
}

void overwrite_dlg2::on_help() { wizard_shell::instance().display_help(help_topic_); }
