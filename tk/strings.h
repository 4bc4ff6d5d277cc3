// Text helpers. Texts are 8-bit strings passed through unchanged; case rules
// are the C library's for the current locale.
#ifndef TARNWELL_TK_STRINGS_H
#define TARNWELL_TK_STRINGS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A std::string with case change and padding; adds no fields.
class tk_string : public std::string {
 public:
  using std::string::string;
  tk_string() = default;
  tk_string(const std::string& s) : std::string(s) {}
  tk_string(std::string&& s) noexcept : std::string(std::move(s)) {}

  // Change the text itself and return a copy of the result.
  tk_string to_upper();
  tk_string to_lower();
  // Put (width - length) fill characters in front of / after a shorter text;
  // a text of the width or longer is never cut. Return a copy of the result.
  tk_string pad_left(std::size_t width, char fill = ' ');
  tk_string pad_right(std::size_t width, char fill = ' ');
};

// Without leading / trailing space characters (only ' ', not tabs).
std::string tk_ltrim(const std::string& text);
std::string tk_rtrim(const std::string& text);
std::string tk_trim(const std::string& text);

// The pieces between separators, empty pieces included; a trailing separator
// gives an empty last piece; an empty text gives an empty list.
std::vector<std::string> tk_split(const std::string& text, char separator);

// Each byte as two upper-case hexadecimal digits followed by a final zero; out
// must hold 2 * count + 1 characters. A null out is an internal error
// (tk_utils line 440).
void tk_bytes_to_hex(std::size_t count, const unsigned char* bytes, char* out);

// Case-insensitive comparison under the current locale (like strcasecmp):
// negative, zero or positive.
int tk_stricmp(std::string_view a, std::string_view b) noexcept;
inline bool tk_iequals(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && tk_stricmp(a, b) == 0;
}
// Ordering for maps and sets keyed by names compared without regard to case.
struct tk_iless {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    return tk_stricmp(a, b) < 0;
  }
};

#endif
