#include "tk/trace_log.h"

#include <cstdio>
#include <ctime>

#include "tk/exceptions.h"
#include "tk/paths.h"
#include "tk/system.h"

namespace tk_trace_detail {
std::atomic<int> gate{INT_MAX};
}

void (tk_trace)(int level, const char* format, ...) {
  // The common case (no sink, disabled, or below the threshold) returns
  // here, before the arguments are looked at.
  if (!tk_trace_wanted(level)) return;
  tk_trace_log* sink = tk_trace_log::find();
  if (!sink) return;
  va_list args;
  va_start(args, format);
  sink->write(level, format, args);
  va_end(args);
}

tk_trace_log::tk_trace_log(const std::string& file_name, bool enabled, int32_t threshold,
                           bool time_prefix)
    : m_threshold(threshold), m_enabled(enabled), m_time_prefix(time_prefix) {
  if (file_name.empty()) {
    tk_fname name(tk_module_path());
    name.set_ext(".log");
    m_file_name = name.full_path();
  } else {
    set_file_name(file_name);
  }
  if (m_enabled) empty_file();
  update_gate();
}

tk_trace_log::~tk_trace_log() {
  tk_trace_detail::gate.store(INT_MAX, std::memory_order_relaxed);
}

void tk_trace_log::set_enabled(bool enabled) {
  m_enabled = enabled;
  update_gate();
}

void tk_trace_log::set_threshold(int32_t threshold) {
  m_threshold = threshold;
  update_gate();
}

void tk_trace_log::update_gate() noexcept {
  int gate = INT_MAX;
  if (m_enabled) gate = m_emptied ? m_threshold : INT_MIN;
  tk_trace_detail::gate.store(gate, std::memory_order_relaxed);
}

void tk_trace_log::empty_file() {
  // The flag is set even when the file cannot be created, so a log that
  // cannot be written costs one attempt per line, not two.
  if (std::FILE* f = tk_open_stdio(m_file_name, "wb")) std::fclose(f);
  m_emptied = true;
  update_gate();
}

void tk_trace_log::write(int level, const char* format, va_list args) {
  if (!m_enabled) return;
  if (!m_emptied) empty_file();
  if (level < m_threshold) return;

  // Opened and closed per line so the log is complete on disk after every
  // call, even if the process ends abruptly.
  std::FILE* f = tk_open_stdio(m_file_name, "ab");
  if (!f) return;
  if (m_time_prefix) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (tk_local_time(now, local)) {
      std::fprintf(f, "%02d:%02d:%02d ", local.tm_hour, local.tm_min, local.tm_sec);
    }
  }
  std::vfprintf(f, format, args);
  if (m_line_end) std::fputs("\r\n", f);
  std::fclose(f);
}

void tk_set_logfile(const std::string& path) {
  if (!path.empty()) {
    if (tk_is_file_exist(path, tk_access_read) && !tk_is_file_exist(path, tk_access_read_write)) {
      throw tk_exception("Logfile name specifies an existing read-only file.", el_serious);
    }
    const tk_fname name(path);
    if (!tk_is_folder(name.folder_path())) {
      throw tk_exception("Logfile path does not exist.\nPlease verify the correct path was given.",
                         el_serious);
    }
  }
  if (!path.empty()) {
    tk_trace_log& sink = tk_trace_log::instance();
    sink.set_file_name(path);
    sink.set_enabled(true);
  }
}

void tk_trace_log::set_file_name(const std::string& name) {
  // Kept absolute: the destination database works with its folder as the
  // current directory, and a relative log name must not follow it there.
  m_file_name = name.empty() ? name : tk_fname(name).full_path();
}
