// The client's locale as NLS_LANG gives it: language_territory.charset.
// The stand-in honours what reaches the program: the territory's decimal
// character for numbers sent as text. An NLS_LANG the client would refuse
// makes environment creation fail.
#ifndef TARNWELL_ORAEMU_NLS_H
#define TARNWELL_ORAEMU_NLS_H

#include <optional>
#include <string_view>

namespace oraemu {

struct nls_locale {
  char decimal = '.';  // NLS_NUMERIC_CHARACTERS, first character
  char group = ',';    // and second
};

// Reads an NLS_LANG value. Every part is optional, a territory follows "_"
// and a character set follows "."; an empty value is AMERICAN_AMERICA. An
// unknown language, territory or character set gives no locale.
std::optional<nls_locale> parse_nls_lang(std::string_view value);

// Checks the value of ALTER SESSION SET NLS_NUMERIC_CHARACTERS: two
// different characters, neither a digit nor "+", "-", "<", ">".
bool valid_numeric_characters(std::string_view value);

}  // namespace oraemu

#endif
