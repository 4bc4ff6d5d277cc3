#include "tk/strings.h"

#include <cctype>

#include "tk/exceptions.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "tk_utils";

tk_string tk_string::to_upper() {
  tk_trace(1, "tk_string::to_upper(%s)", c_str());
  for (char& c : *this) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return *this;
}

tk_string tk_string::to_lower() {
  tk_trace(1, "tk_string::to_lower(%s)", c_str());
  for (char& c : *this) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *this;
}

tk_string tk_string::pad_left(std::size_t width, char fill) {
  tk_trace(1, "tk_string::pad_left(%d)", static_cast<int>(width));
  if (size() < width) insert(0, width - size(), fill);
  return *this;
}

tk_string tk_string::pad_right(std::size_t width, char fill) {
  tk_trace(1, "tk_string::pad_right(%d)", static_cast<int>(width));
  if (size() < width) append(width - size(), fill);
  return *this;
}

std::string tk_ltrim(const std::string& text) {
  tk_trace(1, "tk_ltrim(%s)", text.c_str());
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string tk_rtrim(const std::string& text) {
  tk_trace(1, "tk_rtrim(%s)", text.c_str());
  const std::size_t last = text.find_last_not_of(' ');
  if (last == std::string::npos) {
    if (!text.empty()) tk_trace(1, "Special processing for all-spaces-string");
    return std::string();
  }
  return text.substr(0, last + 1);
}

std::string tk_trim(const std::string& text) { return tk_ltrim(tk_rtrim(text)); }

std::vector<std::string> tk_split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      pieces.emplace_back(text, start);
      return pieces;
    }
    pieces.emplace_back(text, start, end - start);
    start = end + 1;
  }
}

void tk_bytes_to_hex(std::size_t count, const unsigned char* bytes, char* out) {
  TK_ASSERT_AT(out != nullptr, kLocation, 440);
  static const char digits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < count; ++i) {
    *out++ = digits[bytes[i] >> 4];
    *out++ = digits[bytes[i] & 15];
  }
  *out = '\0';
}

int tk_stricmp(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
