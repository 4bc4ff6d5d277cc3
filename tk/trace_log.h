// The trace log: tk_trace(level, format, ...) appends a printf-formatted line
// to the file of the process-wide sink tk_trace_log when the level reaches the
// sink's threshold. With no sink, or a disabled one, a call does nothing and
// costs one comparison: neither the format nor the arguments are evaluated.
//
// Levels: 1 entry into operations and per-record progress, 2 construction,
// destruction and internal steps, 3 what a reader of the log needs, 10 two
// value-layer diagnostics.
#ifndef TARNWELL_TK_TRACE_LOG_H
#define TARNWELL_TK_TRACE_LOG_H

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "tk/single_instance.h"

#if defined(__GNUC__)
#define TK_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define TK_PRINTF_FORMAT(f, a)
#endif

void tk_trace(int level, const char* format, ...) TK_PRINTF_FORMAT(2, 3);

namespace tk_trace_detail {
// The lowest level that needs the sink's attention: INT_MAX with no sink or a
// disabled one, INT_MIN while an enabled sink still has to empty its file,
// the threshold otherwise.
extern std::atomic<int> gate;
}

// True when a call at this level would reach the sink. Callers that build
// costly arguments for a trace can test this first.
inline bool tk_trace_wanted(int level) noexcept {
  return level >= tk_trace_detail::gate.load(std::memory_order_relaxed);
}

// Calls test the gate in place: the record loop traces every field of every
// record at a level the sink does not want, and such a call then costs one
// comparison, neither a call nor the evaluation of its arguments. The
// function itself is reached as (tk_trace)(...). The level is read twice.
#define tk_trace(level, ...) \
  (tk_trace_wanted(level) ? (tk_trace)((level), __VA_ARGS__) : static_cast<void>(0))

class tk_trace_log : public tk_singleton<tk_trace_log> {
 public:
  // An empty file name stands for the program file's path with its extension
  // replaced by ".log". An enabled sink empties its file at once.
  tk_trace_log(const std::string& file_name, bool enabled, int32_t threshold, bool time_prefix);
  virtual ~tk_trace_log();

  const std::string& file_name() const noexcept { return m_file_name; }
  // Stored as an absolute path.
  void set_file_name(const std::string& name);
  bool is_enabled() const noexcept { return m_enabled; }
  // The first trace call after enabling empties the file (once per process).
  void set_enabled(bool enabled);
  int32_t threshold() const noexcept { return m_threshold; }
  void set_threshold(int32_t threshold);
  bool has_time_prefix() const noexcept { return m_time_prefix; }
  void set_time_prefix(bool on) noexcept { m_time_prefix = on; }
  bool is_emptied() const noexcept { return m_emptied; }

  // One trace call: the emptying step, the threshold, then one line opened,
  // written and closed.
  void write(int level, const char* format, va_list args);

 private:
  void empty_file();
  void update_gate() noexcept;

  std::string m_file_name;
  int32_t m_threshold;
  bool m_line_end = true;  // every line ends with "\r\n"
  bool m_enabled;
  bool m_emptied = false;
  bool m_time_prefix;
};

// Checks a log-file path and points the sink at it (the agent's --logfile=).
// Two level-1 tk_exception refusals: an existing file that can be read but
// not written, and a path whose folder does not exist (texts in
// trace_log.cpp). A non-empty path then becomes the sink's file name and
// enables it; the sink must exist (internal error, tk_singl line 59). An
// empty path changes nothing.
void tk_set_logfile(const std::string& path);

#endif
