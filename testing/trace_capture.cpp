#include "testing/trace_capture.h"

#include "tk/trace_log.h"

trace_capture::trace_capture(int threshold)
    : m_file(m_dir / "trace.log"),
      m_sink(std::make_unique<tk_trace_log>(m_file, true, threshold, false)) {}

trace_capture::~trace_capture() = default;

bool trace_capture::contains(const std::string& line) const {
  return ("\r\n" + text()).find("\r\n" + line + "\r\n") != std::string::npos;
}
