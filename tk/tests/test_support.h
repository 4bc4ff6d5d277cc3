// Helpers shared by the toolkit's tests: a temporary folder, file reading and
// writing, and a guard that drops root's rights for permission tests.
#ifndef TARNWELL_TK_TESTS_TEST_SUPPORT_H
#define TARNWELL_TK_TESTS_TEST_SUPPORT_H

#include <sys/types.h>

#include <memory>
#include <ostream>
#include <string>

#include "tk/exceptions.h"

// A fresh folder under the system's temporary folder, removed with all its
// contents at the end. Traversable by every user, so permission tests can
// run as an unprivileged user inside it.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);
bool dir_exists(const std::string& path);

// The file permission checks do not apply to root. While this guard lives the
// process runs with the effective user "nobody" when it started as root, so
// a mode-0444 file really is read-only; otherwise it changes nothing.
class unprivileged {
 public:
  unprivileged();
  ~unprivileged();
  unprivileged(const unprivileged&) = delete;
  unprivileged& operator=(const unprivileged&) = delete;

 private:
  bool m_dropped = false;
};

// The current directory.
std::string cwd();

// A trace sink writing every line at or above the threshold to a file of its
// own temporary folder, for tests that check what was traced.
class tk_trace_log;
class trace_capture {
 public:
  explicit trace_capture(int threshold = 1);
  ~trace_capture();
  std::string text() const { return read_file(m_file); }
  bool contains(const std::string& line) const;  // a whole line, "\r\n" stripped

 private:
  temp_dir m_dir;
  std::string m_file;
  std::unique_ptr<tk_trace_log> m_sink;
};

// What a call raised: the message and level of a tk_exception, or a note
// that it raised nothing.
struct raised {
  std::string message;
  int level = -1;
  bool operator==(const raised&) const = default;
};
void PrintTo(const raised& r, std::ostream* os);
template <class F>
raised raised_by(F&& f) {
  try {
    f();
  } catch (const tk_exception& e) {
    return {e.message(), e.level()};
  }
  return {"<nothing raised>", -1};
}

// The location digits of the internal error a call raised.
template <class F>
std::string internal_code_of(F&& f) {
  try {
    f();
  } catch (const tk_mail_assertion& e) {
    const std::string prefix = "Internal error: \ncode=";
    if (e.message().compare(0, prefix.size(), prefix) != 0 || e.level() != 2 || e.code() != 0)
      return "<malformed: " + e.message() + ">";
    return e.message().substr(prefix.size());
  }
  return "<no internal error>";
}

#endif
