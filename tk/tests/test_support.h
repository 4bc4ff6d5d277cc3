// Helpers of the toolkit's tests: a guard that drops root's rights for
// permission tests and what a call raised. The temporary folder, whole
// files and trace capture come from the helpers every layer shares.
#ifndef TARNWELL_TK_TESTS_TEST_SUPPORT_H
#define TARNWELL_TK_TESTS_TEST_SUPPORT_H

#include <sys/types.h>

#include <ostream>
#include <string>

#include "testing/files.h"
#include "testing/trace_capture.h"
#include "tk/exceptions.h"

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
