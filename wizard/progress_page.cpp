#include "wizard/progress_page.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cstdio>

#include "engine/converter.h"
#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "tk/trace_log.h"
#include "wizard/engine_services.h"
#include "wizard/wizard_ids.h"

tk_task* progress_page::worker::create_task() { return &tarnwell_convertor::instance(); }

progress_page::progress_page(wizard_presenter& presenter)
    : wizard_page(dialog_progress, "Step 4 of 4", "Database conversion is in progress",
                  help_default),
      presenter_(presenter) {
  tk_trace(1, "progress_page::ctor");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      tr("Database conversion is in progress. Please wait until wizard completes"), this));
  layout->addWidget(new QLabel(tr("converting your Oracle data into DBF format."), this));
  layout->addStretch();
  auto* status = new QLabel(this);
  status->setObjectName(control_name(control_progress_status));
  status->setMinimumWidth(dialog_units(this, 270, 8).width());
  auto* bar = new QProgressBar(this);
  bar->setObjectName(control_name(control_progress_bar));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  layout->addWidget(status);
  layout->addWidget(bar);
  auto* definitions_note = new QLabel(tr(definitions_only_note), this);
  definitions_note->setObjectName(control_name(control_definitions_note));
  definitions_note->setWordWrap(true);
  layout->addWidget(definitions_note);
  layout->addStretch();
  // No way back once the run has started.
  setCommitPage(true);
}

progress_page::~progress_page() {
  if (worker_.is_running()) stop_worker();
}

bool progress_page::page_init() {
  tk_trace(2, "progress_page::page_init");
  control<QProgressBar>(control_progress_bar)->setValue(0);
  control<QLabel>(control_definitions_note)
      ->setVisible(tarnwell_convertor::instance().definitions_only());
  worker_.start();
  return true;
}

void progress_page::on_timer(int timer_id) {
  if (timer_id != wizard_shell::progress_timer_id) return;
  const conversion_progress_view progress = tarnwell_convertor::instance().progress().view();
  control<QProgressBar>(control_progress_bar)->setValue(progress.percent());
  // While the user is being asked whether to leave, the page stays; the
  // next tick after a No moves on.
  if (progress.finished && !shell().is_asking_cancel()) {
    shell().kill_timer();
    shell().next();
    return;
  }
  QString status;
  if (!progress.table.empty()) {
    char text[256];
    std::snprintf(text, sizeof text, "Processing table '%s'", progress.table.c_str());
    status = qtext(text);
  }
  control<QLabel>(control_progress_status)->setText(status);
}

bool progress_page::on_cancel() {
  tk_trace(2, "wizard_page::on_cancel");
  std::string question = "Are you sure you want to exit the wizard?";
  // Leaving stops the run, which undoes the table it is copying.
  const conversion_progress_view progress = tarnwell_convertor::instance().progress().view();
  if (worker_.is_running() && !progress.finished && !progress.table.empty())
    question += "\n\nThe conversion of " + progress.table +
                " will be undone; tables already converted are kept.";
  if (!wizard_shell::question(question, true)) return false;
  if (worker_.is_running()) stop_worker();
  return true;
}

void progress_page::stop_worker() {
  presenter_.set_stopping(true);
  tarnwell_convertor::instance().request_stop();
  // The worker may be waiting for the GUI thread (a dialog it asked for):
  // keep serving events until it has ended.
  while (worker_.is_running())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  worker_.release();
}
