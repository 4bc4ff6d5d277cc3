// NLS_LANG as Oracle's client reads it (Oracle Database Globalization
// Support Guide, "Choosing a Locale with the NLS_LANG Environment
// Variable"): NLS_LANG = language_territory.charset, every component
// optional, "_" before a territory and "." before a character set; a
// language alone brings its default territory. Only a small set of the
// client's locales is known here; the numeric characters of each territory
// are those of the guide's territory definitions.
#include "oraemu/nls.h"

#include <string>

#include "oraemu/lexer.h"

namespace oraemu {

namespace {

struct territory {
  const char* name;
  char decimal;
  char group;
};

constexpr territory kTerritories[] = {
    {"AMERICA", '.', ','},        {"UNITED KINGDOM", '.', ','}, {"IRELAND", '.', ','},
    {"AUSTRALIA", '.', ','},      {"JAPAN", '.', ','},          {"CHINA", '.', ','},
    {"SWITZERLAND", '.', '\''},   {"GERMANY", ',', '.'},        {"AUSTRIA", ',', '.'},
    {"FRANCE", ',', ' '},         {"ITALY", ',', '.'},          {"SPAIN", ',', '.'},
    {"THE NETHERLANDS", ',', '.'}, {"BELGIUM", ',', '.'},       {"SWEDEN", ',', ' '},
    {"NORWAY", ',', ' '},         {"DENMARK", ',', '.'},        {"FINLAND", ',', ' '},
    {"POLAND", ',', ' '},         {"CZECH REPUBLIC", ',', ' '}, {"RUSSIA", ',', ' '},
    {"BRAZIL", ',', '.'},         {"PORTUGAL", ',', '.'},
};

struct language {
  const char* name;
  const char* territory;  // the default one
};

constexpr language kLanguages[] = {
    {"AMERICAN", "AMERICA"},  {"ENGLISH", "UNITED KINGDOM"}, {"GERMAN", "GERMANY"},
    {"FRENCH", "FRANCE"},     {"ITALIAN", "ITALY"},          {"SPANISH", "SPAIN"},
    {"DUTCH", "THE NETHERLANDS"}, {"SWEDISH", "SWEDEN"},     {"NORWEGIAN", "NORWAY"},
    {"DANISH", "DENMARK"},    {"FINNISH", "FINLAND"},        {"POLISH", "POLAND"},
    {"CZECH", "CZECH REPUBLIC"}, {"RUSSIAN", "RUSSIA"},      {"BRAZILIAN PORTUGUESE", "BRAZIL"},
    {"PORTUGUESE", "PORTUGAL"}, {"JAPANESE", "JAPAN"},       {"SIMPLIFIED CHINESE", "CHINA"},
};

constexpr const char* kCharsets[] = {
    "US7ASCII",      "WE8ISO8859P1", "WE8ISO8859P15", "WE8MSWIN1252", "WE8PC850",
    "EE8MSWIN1250",  "EE8ISO8859P2", "CL8MSWIN1251",  "AL32UTF8",     "UTF8",
    "JA16SJIS",      "ZHS16GBK",
};

const territory* find_territory(std::string_view name) {
  for (const territory& t : kTerritories)
    if (name == t.name) return &t;
  return nullptr;
}

}  // namespace

std::optional<nls_locale> parse_nls_lang(std::string_view value) {
  const std::string all = upper(value);
  std::string_view rest(all);
  std::string_view charset;
  if (size_t dot = rest.find('.'); dot != std::string_view::npos) {
    charset = rest.substr(dot + 1);
    rest = rest.substr(0, dot);
  }
  std::string_view lang = rest;
  std::string_view terr;
  if (size_t bar = rest.find('_'); bar != std::string_view::npos) {
    lang = rest.substr(0, bar);
    terr = rest.substr(bar + 1);
  }
  const char* territory_name = "AMERICA";
  if (!lang.empty()) {
    const language* found = nullptr;
    for (const language& l : kLanguages)
      if (lang == l.name) found = &l;
    if (!found) return std::nullopt;
    territory_name = found->territory;
  }
  if (!terr.empty()) {
    if (!find_territory(terr)) return std::nullopt;
  } else {
    terr = territory_name;
  }
  if (!charset.empty()) {
    bool known = false;
    for (const char* c : kCharsets) known = known || charset == c;
    if (!known) return std::nullopt;
  }
  const territory* t = find_territory(terr);
  return nls_locale{t->decimal, t->group};
}

bool valid_numeric_characters(std::string_view value) {
  if (value.size() != 2 || value[0] == value[1]) return false;
  for (char c : value)
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '<' || c == '>') return false;
  return true;
}

}  // namespace oraemu
