#include "tk/exceptions.h"

#include <cstdio>
#include <cstring>

#include "tk/trace_log.h"

namespace {

const char kUnknown[] = "Unknown exception";

// strerror_r comes in two shapes (XSI returns int, GNU returns char*); these
// overloads pick the text out of either.
[[maybe_unused]] const char* strerror_text(int rc, const char* buffer) {
  return rc == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* strerror_text(const char* text, const char*) { return text; }

}  // namespace

tk_exception::tk_exception(int32_t level) : m_message(kUnknown), m_code(0), m_level(level) {}

tk_exception::tk_exception(std::string message, int32_t level)
    : tk_exception(std::move(message), 0, level) {}

tk_exception::tk_exception(std::string message, int32_t code, int32_t level)
    : m_message(message.empty() ? std::string(kUnknown) : std::move(message)),
      m_code(code),
      m_level(level) {}

void tk_exception::set_message(std::string message) {
  m_message = message.empty() ? std::string(kUnknown) : std::move(message);
}

tk_exception_ex::tk_exception_ex(int system_error) : tk_exception(el_serious) {
  tk_trace(2, "tk_exception_ex::ctor");
  set_code(system_error);
  // errno 0 means no failure was recorded; its text ("Success") would be a
  // wrong message for an error, so the default one stays.
  if (system_error == 0) return;
  char buffer[256] = {};
#ifdef _WIN32
  const char* text = strerror_text(strerror_s(buffer, sizeof buffer, system_error), buffer);
#else
  const char* text = strerror_text(strerror_r(system_error, buffer, sizeof buffer), buffer);
#endif
  if (text && *text) {
    set_message(text);
    tk_trace(2, "GetLastError: %s", text);
  }
}

std::string tk_mail_assertion::location_code(const std::string& source, int line) {
  static const char digits[] = "0123456789abcdef";
  const std::string location = source + "\\" + std::to_string(line);
  std::string code;
  code.reserve(location.size() * 2);
  for (unsigned char c : location) {
    code += digits[c >> 4];
    code += digits[c & 15];
  }
  return code;
}

tk_mail_assertion::tk_mail_assertion(const std::string& source, int line)
    : tk_exception("Internal error: \ncode=" + location_code(source, line), el_internal) {
  tk_trace(2, "tk_mail_assertion::ctor(%s)", source.c_str());
}

tk_final_exception::tk_final_exception() { tk_trace(2, "tk_final_exception::ctor"); }
