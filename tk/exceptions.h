// The exception family every failure travels in, and the internal-assertion
// helpers.
//
// A tk_exception carries a message for the user, a code the error-message map
// (error_messages.h) may turn into a friendlier text, and a level that tells the
// error handler whether work may go on.
#ifndef TARNWELL_TK_EXCEPTIONS_H
#define TARNWELL_TK_EXCEPTIONS_H

#include <cerrno>
#include <cstdint>
#include <exception>
#include <string>

// What the error handler does after reporting an exception.
enum error_level : int32_t {
  el_recoverable = 0,  // one record, table or connection attempt failed
  el_serious = 1,      // a file, folder or value-type failure: the run ends
  el_internal = 2,     // a broken assumption inside the program
};

class tk_exception : public std::exception {
 public:
  // Message "Unknown exception", code 0.
  explicit tk_exception(int32_t level);
  // An empty message becomes "Unknown exception"; code 0.
  tk_exception(std::string message, int32_t level);
  // For the derived kinds that carry a code (Oracle errors, system errors).
  tk_exception(std::string message, int32_t code, int32_t level);

  const char* what() const noexcept override { return m_message.c_str(); }
  const std::string& message() const noexcept { return m_message; }
  int32_t code() const noexcept { return m_code; }
  int32_t level() const noexcept { return m_level; }
  // A line shown after the message (never in place of it), e.g. what was
  // tried before a failure; empty for most failures.
  const std::string& detail() const noexcept { return m_detail; }
  void set_detail(std::string detail) { m_detail = std::move(detail); }

 protected:
  void set_message(std::string message);
  void set_code(int32_t code) noexcept { m_code = code; }

 private:
  std::string m_message;
  int32_t m_code;
  int32_t m_level;
  std::string m_detail;
};

// A failed system call: level 1, code = errno, message = the system's text
// for it. The default argument reads errno at the call site, before anything
// in the constructor (tracing opens files) can change it.
class tk_exception_ex : public tk_exception {
 public:
  explicit tk_exception_ex(int system_error = errno);
};

// An internal error: level 2, code 0, message "Internal error: \ncode="
// followed by the source location "<source>\<line>" written as lower-case
// hexadecimal digits, e.g. tk_cmdli line 52 gives 746b5f636d646c695c3532.
// The source names and lines are the codes users quote in bug reports, so
// every caller passes a fixed source name (one named constant per file) and
// a fixed number, never the compiler's file and line, so that moving or
// renaming code never changes a code.
class tk_mail_assertion : public tk_exception {
 public:
  tk_mail_assertion(const std::string& source, int line);

  // The digits after "code=" for a location.
  static std::string location_code(const std::string& source, int line);
};

// Ends a conversion run quietly; deliberately outside the tk_exception
// family so the ordinary handlers do not catch it.
class tk_final_exception : public std::exception {
 public:
  tk_final_exception();
};

// Raise the internal error for a fixed location when cond is false:
//   TK_ASSERT_AT(table != nullptr, kLocation, 43);
#define TK_ASSERT_AT(cond, source, line)             \
  do {                                               \
    if (!(cond)) throw tk_mail_assertion(source, line); \
  } while (0)

#endif
