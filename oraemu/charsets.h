// The character sets the stand-in knows, as client and as database: their
// Oracle names and ids, and the conversion of text into and out of them.
//
// Text is kept in UTF-8 throughout the stand-in (SQLite's own form). A
// database character set narrows what a column can hold (a character it
// lacks is stored as "?"); a client character set is the form every value,
// name and message takes on its way to the client, and the form statement
// text arrives in.
#ifndef TARNWELL_ORAEMU_CHARSETS_H
#define TARNWELL_ORAEMU_CHARSETS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace oraemu {

struct charset {
  const char* name;        // Oracle's name, as NLS_LANG and NLS_CHARACTERSET give it
  uint16_t id;             // Oracle's id, as OCIEnvNlsCreate takes it
  uint8_t max_bytes;       // bytes of the widest character
  const char* iconv_name;  // glibc's name of the same encoding; nullptr for the Unicode forms
  bool unicode() const { return iconv_name == nullptr; }
};

// The character set of an Oracle name or id; nullptr when unknown.
const charset* find_charset(std::string_view name);
const charset* find_charset(uint16_t id);

// The defaults: a client with neither OCIEnvNlsCreate ids nor an NLS_LANG
// character set, a database made without --charset, and the national
// character set of every database.
const charset& client_default_charset();
const charset& database_default_charset();
const charset& national_charset();

// Characters of a UTF-8 text.
size_t utf8_length(std::string_view text);
// Bytes of the first `characters` characters of a UTF-8 text (all when it
// has fewer).
size_t utf8_prefix(std::string_view text, size_t characters);

// A UTF-8 text in charset `to`: each character `to` lacks becomes "?".
// A Unicode set keeps the text as it is.
void encode_to(const charset& to, std::string_view utf8, std::string& out);
// The same text kept in UTF-8, narrowed to what `to` holds: what a
// database in `to` stores of it.
void narrow_to(const charset& to, std::string_view utf8, std::string& out);
// Text in charset `from` as UTF-8; what is not a character of `from`
// becomes "?" (a Unicode set passes its bytes through unchecked).
void decode_from(const charset& from, std::string_view bytes, std::string& out);
// Whether every character of a UTF-8 text is ASCII (then no conversion
// changes it).
bool is_ascii(std::string_view text);

}  // namespace oraemu

#endif
