#include "wizard/engine_services.h"

#include <QMetaObject>

#include <cstdio>
#include <cstdlib>

#include "engine/error_handler.h"
#include "gui2/failure_dialogs.h"
#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "ora/session.h"
#include "tk/error_messages.h"
#include "tk/exceptions.h"
#include "wizard/progress_page.h"

void wizard_presenter::show_internal_error(const std::string& message) {
  run_on_gui_thread([&] {
    dlg_error_ex dialog(message);
    return dialog.exec();
  });
}

void wizard_presenter::collect(const std::string& report) {
  if (wizard_shell* frame = wizard_shell::existing()) frame->add_error(report);
}

void wizard_presenter::show_serious_error(const std::string& report) {
  if (stopping_) return;
  wizard_shell::error(report);
}

bool wizard_presenter::show_recoverable_error(const std::string& report, bool& dont_show_again) {
  if (stopping_) return false;
  return run_on_gui_thread([&] {
    // The user may have left the wizard while this call waited its turn.
    if (stopping_) return false;
    dlg_error_continue dialog(report);
    const int answer = dialog.exec();
    dont_show_again = dialog.do_not_show();
    return answer != dlg_error_continue::result_abort;
  });
}

void wizard_presenter::end_process(int status) { end_wizard_process(status); }

void wizard_presenter::conversion_started() {
  wizard_shell* frame = wizard_shell::existing();
  if (!frame) return;
  // The run starts on the worker; the timer belongs to the GUI thread.
  QMetaObject::invokeMethod(
      frame,
      [frame] {
        try {
          frame->set_timer(progress_page::refresh_period_ms);
        } catch (const tk_exception& e) {
          error_handler::instance().handle(e, error_handler::caller_is_ending);
        }
      },
      Qt::QueuedConnection);
}

void wizard_presenter::run_failed(const std::string& message) {
  if (stopping_) return;
  wizard_shell::error(message);
}

std::string friendly_message(const tk_exception& e) {
  const tk_error_converter map(oracle_error_count, oracle_error_table);
  std::string text = map.convert(e.code());
  return text.empty() ? e.message() : text;
}

void end_wizard_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}
