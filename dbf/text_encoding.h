// The text encoding of DBF files: UTF-8 or one of the code pages the
// language driver id of the header (byte 29) can name, how a table declares
// it (that byte and a ".cpg" file beside the table), which one holds a
// given Oracle database character set, and the conversion of the
// program's UTF-8 text into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 (code page 0 here) or a code page.
class dbf_encoding {
 public:
  static dbf_encoding utf8() { return dbf_encoding(0); }
  // One of the listed code pages (437, 850, 852, 866, 874, 932, 936, 949,
  // 950, 1250 to 1254, 1257); nullopt for any other number.
  static std::optional<dbf_encoding> from_code_page(int number);
  // The encoding a header's language driver id declares; nullopt for 0 and
  // the ids of no listed code page.
  static std::optional<dbf_encoding> from_language_driver(uint8_t id);
  // The encoding a ".cpg" file's text names ("UTF-8", "1252", "ANSI 1252").
  static std::optional<dbf_encoding> from_cpg_text(std::string_view text);
  // The choice of the agent's --encoding (and the wizard's list): "utf-8"
  // or a listed code page's number; nullopt for anything else ("auto" is
  // the caller's, see for_oracle_charset).
  static std::optional<dbf_encoding> from_option(std::string_view text);
  // The encoding that holds every character of an Oracle database
  // character set: its code page for the single-byte Windows and DOS sets
  // (and ISO 8859-1/-15 in 1252), UTF-8 for everything else.
  static dbf_encoding for_oracle_charset(std::string_view charset);

  // Whether every character of an Oracle database character set has a
  // place in this encoding (UTF-8 holds them all; ASCII is in every code
  // page).
  bool holds_oracle_charset(std::string_view charset) const;

  bool is_utf8() const { return code_page_ == 0; }
  // Bytes of its widest character: 4 for UTF-8, 2 for the double-byte
  // code pages (932, 936, 949, 950), 1 for the others.
  int max_char_bytes() const;
  int code_page() const { return code_page_; }
  // Header byte 29; 0 for UTF-8, which has none.
  uint8_t language_driver() const;
  // The ".cpg" file's text: "UTF-8" or the code page's number.
  std::string cpg_text() const;
  // "UTF-8" or "code page 1252", for messages.
  std::string name() const;
  // glibc's iconv name ("CP1252"); nullptr for UTF-8.
  const char* iconv_name() const;

  bool operator==(const dbf_encoding& other) const = default;

 private:
  explicit dbf_encoding(int code_page) : code_page_(code_page) {}
  int code_page_;
};

// Converts the program's UTF-8 text into a code page: a character the code
// page lacks becomes "?" and is counted. Text is cut only at a character
// boundary. Built once per table.
class dbf_text_encoder {
 public:
  explicit dbf_text_encoder(dbf_encoding encoding);
  ~dbf_text_encoder();
  dbf_text_encoder(const dbf_text_encoder&) = delete;
  dbf_text_encoder& operator=(const dbf_text_encoder&) = delete;

  // Writes as much of `utf8` as fits `width` bytes into out, whole
  // characters only; answers the bytes written and adds the characters
  // replaced to `replaced`.
  std::size_t encode(std::string_view utf8, char* out, std::size_t width, uint64_t& replaced);
  // The whole text into `out` (a memo).
  void encode(std::string_view utf8, std::string& out, uint64_t& replaced);

 private:
  struct tables;
  std::unique_ptr<tables> tables_;
  dbf_encoding encoding_;
};

// Bytes of the longest prefix of a UTF-8 text that fits `width` bytes and
// ends at a character boundary.
std::size_t dbf_utf8_fit(std::string_view utf8, std::size_t width);

// A code page's text as UTF-8 (names read back from a header); a byte the
// code page does not define stays as it is.
std::string dbf_decode_to_utf8(dbf_encoding encoding, std::string_view text);
