#include "dbf/text_encoding.h"

#include <iconv.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Code page, language driver id (header byte 29), glibc's name for it, and
// the Oracle database character sets whose every character it holds. The
// ids are those of the dBASE language drivers as Xbase readers (GDAL's
// shapelib, dbfread, python-dbf) map them; Oracle's names are those of the
// Globalization Support Guide, Appendix A, "Character Sets".
struct code_page_row {
  int number;
  uint8_t language_driver;
  const char* iconv_name;
  const char* oracle_charsets;  // space-separated
};

constexpr code_page_row kCodePages[] = {
    {437, 0x01, "CP437", "US8PC437 US7ASCII"},
    {850, 0x02, "CP850", "WE8PC850"},
    {852, 0x64, "CP852", "EE8PC852"},
    {866, 0x65, "CP866", "RU8PC866"},
    {874, 0x7C, "CP874", "TH8TISASCII"},
    {932, 0x7B, "CP932", "JA16SJIS JA16SJISTILDE"},
    {936, 0x7A, "CP936", "ZHS16GBK"},
    {949, 0x79, "CP949", "KO16MSWIN949"},
    {950, 0x78, "CP950", "ZHT16MSWIN950"},
    {1250, 0xC8, "CP1250", "EE8MSWIN1250"},
    {1251, 0xC9, "CP1251", "CL8MSWIN1251"},
    {1252, 0x03, "CP1252", "WE8MSWIN1252 WE8ISO8859P1 WE8ISO8859P15"},
    {1253, 0xCB, "CP1253", "EL8MSWIN1253"},
    {1254, 0xCA, "CP1254", "TR8MSWIN1254"},
    {1257, 0xCC, "CP1257", "BLT8MSWIN1257"},
};

constexpr char kUtf8Name[] = "UTF-8";
constexpr int kUtf8MaxBytes = 4;

bool is_double_byte(int code_page) {
  return code_page == 932 || code_page == 936 || code_page == 949 || code_page == 950;
}
constexpr char kReplacement = '?';
constexpr uint32_t kNoCharacter = 0xFFFFFFFFu;

const code_page_row* row_of(int number) {
  for (const code_page_row& row : kCodePages)
    if (row.number == number) return &row;
  return nullptr;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

std::optional<int> whole_number(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the UTF-8 character starting at text[i] (1 for a byte that
// starts none).
std::size_t character_length(std::string_view text, std::size_t i) {
  std::size_t n = 1;
  while (i + n < text.size() && is_continuation(text[i + n])) ++n;
  return n;
}

uint32_t code_of(std::string_view one) {
  const unsigned char c = static_cast<unsigned char>(one[0]);
  if (one.size() == 1) return c < 0x80 ? c : kNoCharacter;
  const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (need != one.size()) return kNoCharacter;
  uint32_t code = c & (0x3F >> (need - 1));
  for (std::size_t k = 1; k < need; ++k) code = (code << 6) | (static_cast<unsigned char>(one[k]) & 0x3F);
  return code;
}

}  // namespace

std::optional<dbf_encoding> dbf_encoding::from_code_page(int number) {
  if (!row_of(number)) return std::nullopt;
  return dbf_encoding(number);
}

std::optional<dbf_encoding> dbf_encoding::from_language_driver(uint8_t id) {
  for (const code_page_row& row : kCodePages)
    if (id != 0 && row.language_driver == id) return dbf_encoding(row.number);
  return std::nullopt;
}

std::optional<dbf_encoding> dbf_encoding::from_cpg_text(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (same_ignoring_case(text, kUtf8Name) || same_ignoring_case(text, "UTF8")) return utf8();
  // "1252", "ANSI 1252", "CP1252", "OEM 850": the number that ends it.
  std::size_t digits = text.size();
  while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
  const std::optional<int> number = whole_number(text.substr(digits));
  return number ? from_code_page(*number) : std::nullopt;
}

std::optional<dbf_encoding> dbf_encoding::from_option(std::string_view text) {
  if (same_ignoring_case(text, kUtf8Name)) return utf8();
  const std::optional<int> number = whole_number(text);
  return number ? from_code_page(*number) : std::nullopt;
}

dbf_encoding dbf_encoding::for_oracle_charset(std::string_view charset) {
  for (const code_page_row& row : kCodePages) {
    std::string_view names(row.oracle_charsets);
    while (!names.empty()) {
      const std::size_t space = names.find(' ');
      if (same_ignoring_case(names.substr(0, space), charset)) return dbf_encoding(row.number);
      names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
    }
  }
  return utf8();
}

bool dbf_encoding::holds_oracle_charset(std::string_view charset) const {
  return is_utf8() || same_ignoring_case(charset, "US7ASCII") || for_oracle_charset(charset) == *this;
}

int dbf_encoding::max_char_bytes() const {
  if (is_utf8()) return kUtf8MaxBytes;
  return is_double_byte(code_page_) ? 2 : 1;
}

uint8_t dbf_encoding::language_driver() const {
  const code_page_row* row = row_of(code_page_);
  return row ? row->language_driver : 0;
}

std::string dbf_encoding::cpg_text() const { return is_utf8() ? kUtf8Name : std::to_string(code_page_); }

std::string dbf_encoding::name() const {
  return is_utf8() ? kUtf8Name : "code page " + std::to_string(code_page_);
}

const char* dbf_encoding::iconv_name() const {
  const code_page_row* row = row_of(code_page_);
  return row ? row->iconv_name : nullptr;
}

std::size_t dbf_utf8_fit(std::string_view utf8, std::size_t width) {
  if (utf8.size() <= width) return utf8.size();
  std::size_t n = width;
  while (n > 0 && is_continuation(utf8[n])) --n;
  return n;
}

// ---- the encoder ----

// A single-byte code page as data: the byte of every character it holds,
// built once from glibc's iconv. A multi-byte one is asked per character.
struct dbf_text_encoder::tables {
  std::unordered_map<uint32_t, unsigned char> byte_of;
  iconv_t multi_byte = reinterpret_cast<iconv_t>(-1);
  bool single_byte = true;
  std::string scratch;
};

dbf_text_encoder::dbf_text_encoder(dbf_encoding encoding)
    : tables_(std::make_unique<tables>()), encoding_(encoding) {
  const char* name = encoding.iconv_name();
  if (!name) return;
  tables_->single_byte = !is_double_byte(encoding.code_page());
  if (!tables_->single_byte) {
    tables_->multi_byte = iconv_open(name, "UTF-8");
    return;
  }
  iconv_t cd = iconv_open("UTF-32LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  for (unsigned b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[4] = {};
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = 1, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || ol != 0) continue;
    const uint32_t code = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    tables_->byte_of.emplace(code, static_cast<unsigned char>(b));
  }
  iconv_close(cd);
}

dbf_text_encoder::~dbf_text_encoder() {
  if (tables_->multi_byte != reinterpret_cast<iconv_t>(-1)) iconv_close(tables_->multi_byte);
}

std::size_t dbf_text_encoder::encode(std::string_view utf8, char* out, std::size_t width, uint64_t& replaced) {
  if (encoding_.is_utf8()) {
    const std::size_t n = dbf_utf8_fit(utf8, width);
    std::memcpy(out, utf8.data(), n);
    return n;
  }
  std::size_t written = 0;
  char bytes[8];
  for (std::size_t i = 0; i < utf8.size() && written < width;) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out[written++] = static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t length = character_length(utf8, i);
    const std::string_view one = utf8.substr(i, length);
    std::size_t n = 0;
    if (tables_->single_byte) {
      const auto found = tables_->byte_of.find(code_of(one));
      if (found != tables_->byte_of.end()) {
        bytes[0] = static_cast<char>(found->second);
        n = 1;
      }
    } else if (tables_->multi_byte != reinterpret_cast<iconv_t>(-1)) {
      char* ip = const_cast<char*>(one.data());
      char* op = bytes;
      std::size_t il = one.size(), ol = sizeof bytes;
      iconv(tables_->multi_byte, nullptr, nullptr, nullptr, nullptr);
      if (iconv(tables_->multi_byte, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0)
        n = sizeof bytes - ol;
    }
    if (n == 0) {
      bytes[0] = kReplacement;
      n = 1;
      ++replaced;
    }
    if (written + n > width) break;  // a character is never cut
    std::memcpy(out + written, bytes, n);
    written += n;
    i += length;
  }
  return written;
}

void dbf_text_encoder::encode(std::string_view utf8, std::string& out, uint64_t& replaced) {
  out.resize(utf8.size());  // a character never takes more bytes here than in UTF-8
  out.resize(encode(utf8, out.data(), out.size(), replaced));
}

std::string dbf_decode_to_utf8(dbf_encoding encoding, std::string_view text) {
  const char* name = encoding.iconv_name();
  if (!name || text.empty()) return std::string(text);
  iconv_t cd = iconv_open("UTF-8", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string in(text);
  std::string out(in.size() * 4, '\0');
  char* ip = in.data();
  std::size_t il = in.size();
  char* op = out.data();
  std::size_t ol = out.size();
  const std::size_t done = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) return std::string(text);
  out.resize(out.size() - ol);
  return out;
}
