// What a test traced: a trace sink of its own, for tests of any layer that
// check the trace lines an operation writes.
#pragma once

#include <memory>
#include <string>

#include "testing/files.h"

class tk_trace_log;

// A trace sink writing every line at or above the threshold to a file of its
// own temporary folder while it lives.
class trace_capture {
 public:
  explicit trace_capture(int threshold = 1);
  ~trace_capture();
  trace_capture(const trace_capture&) = delete;
  trace_capture& operator=(const trace_capture&) = delete;

  std::string text() const { return read_file(m_file); }
  bool contains(const std::string& line) const;  // a whole line, "\r\n" stripped

 private:
  temp_dir m_dir;
  std::string m_file;
  std::unique_ptr<tk_trace_log> m_sink;
};
