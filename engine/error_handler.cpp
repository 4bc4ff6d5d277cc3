#include "engine/error_handler.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/conversion_events.h"
#include "tk/exceptions.h"
#include "tk/system.h"
#include "tk/trace_log.h"

void error_presenter::end_process(int status) {
  std::fflush(nullptr);
  std::exit(status);
}

error_handler::error_handler(int count, const tk_error_entry* table, error_presenter& presenter)
    : messages_(count, table), presenter_(presenter) {
  tk_trace(2, "error_handler::ctor");
  dbf_set_error_reporter(this);
}

error_handler::~error_handler() {
  if (dbf_get_error_reporter() == this) dbf_set_error_reporter(nullptr);
}

void error_handler::set_context(const std::string& context) { context_ = context; }

void error_handler::set_record_context(const std::string& table, int32_t record) {
  context_ = table;
  context_ += ", record #";
  context_ += std::to_string(record);
}

std::string error_handler::compose(const tk_exception& e) const {
  std::string report;
  if (!context_.empty()) {
    report = context_;
    report += ": ";
  }
  const std::string friendly = messages_.convert(e.code());
  report += friendly.empty() ? e.message() : friendly;
  return report;
}

void error_handler::handle(const tk_exception& e, int abort_flag) {
  tk_trace(2, "error_handler::handle");

  if (e.level() >= el_internal) {
    tk_trace(3, "Internal error:\n%s", e.message().c_str());
    presenter_.show_internal_error(e.message());
    presenter_.end_process(exit_status_failure);
  }

  std::string report = compose(e);
  tk_trace(3, "Error:\n%s", report.c_str());
  for (char& c : report)
    if (c == '\n') c = ' ';
  presenter_.collect(report);
  // The detail follows the report as a line of its own; the report itself
  // stays as designed.
  if (!e.detail().empty()) {
    tk_trace(3, "%s", e.detail().c_str());
    report += '\n';
    report += e.detail();
  }

  if (e.level() == el_serious) {
    tk_trace(1, "Got 1-level error");
    if (!silent_) presenter_.show_serious_error(report);
    if (presenter_.serious_error_ends_process()) presenter_.end_process(exit_status_failure);
    if (abort_flag == caller_goes_on) throw tk_final_exception();
    return;
  }

  tk_trace(1, "Got 0-level error");
  if (silent_) return;
  bool dont_show_again = false;
  const bool go_on = presenter_.show_recoverable_error(report, dont_show_again);
  if (!go_on && abort_flag == caller_goes_on) throw tk_final_exception();
  silent_ = dont_show_again;
}

void error_handler::report(const tk_exception& e, const std::string& table) {
  set_context(table_in_work_.empty() ? table : table_in_work_);
  handle(e, caller_goes_on);
}

namespace {
void stamp(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  tk_local_time(now, t);
  tk_trace(3, format, t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}
}  // namespace

init_conversion::init_conversion(std::atomic<bool>& finished, bool com_ready,
                                 conversion_events* events)
    : finished_(finished) {
  (void)com_ready;  // nothing here needs COM set up
  tk_trace(2, "init_conversion::ctor");
  stamp("Conversion started on %02d/%02d/%04d at %02d:%02d:%02d\n");
  if (events) events->conversion_started();
}

init_conversion::~init_conversion() {
  tk_trace(2, "init_conversion::dtor");
  stamp("Conversion ended on %02d/%02d/%04d at %02d:%02d:%02d\n");
  finished_.store(true, std::memory_order_release);
}
