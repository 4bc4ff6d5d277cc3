// Oracle errors as the server words them.
#ifndef TARNWELL_ORAEMU_ERRORS_H
#define TARNWELL_ORAEMU_ERRORS_H

#include <exception>
#include <string>
#include <string_view>

namespace oraemu {

// An ORA-nnnnn error. `text` is the message after "ORA-nnnnn: ".
class ora_error : public std::exception {
 public:
  ora_error(int code, std::string text);
  int code() const { return code_; }
  const std::string& text() const { return text_; }
  // "ORA-nnnnn: text", no line end.
  const char* what() const noexcept override { return full_.c_str(); }

 private:
  int code_;
  std::string text_;
  std::string full_;
};

// Oracle's own message text for a code, or a generic text when the code
// is not in our table.
std::string ora_text(int code);

// Raise code with its standard text.
[[noreturn]] void raise(int code);
// Raise code with a text built by the caller (for messages with arguments).
[[noreturn]] void raise(int code, std::string text);

// Messages with arguments, as Oracle builds them.
[[noreturn]] void raise_invalid_identifier(std::string_view name);  // ORA-00904
std::string quote_ident(std::string_view name);  // "NAME" with "" doubled

}  // namespace oraemu

#endif
