// Oracle's character sets by name and id (Oracle Database Globalization
// Support Guide, Appendix A "Locale Data", "Character Sets"; the ids are
// those NLS_CHARSET_ID returns, e.g. NLS_CHARSET_ID('AL32UTF8') = 873).
// Conversion follows the guide's "Character Set Conversion Between Clients
// and the Server": a character the target set lacks is replaced by the
// target's replacement character, "?" for every set here.
//
// The single-byte sets are converted through a table built once from
// glibc's iconv; the multi-byte ones call iconv per character.
#include "oraemu/charsets.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace oraemu {

namespace {

constexpr charset kCharsets[] = {
    {"US7ASCII", 1, 1, "ASCII"},
    {"US8PC437", 4, 1, "CP437"},
    {"WE8PC850", 10, 1, "CP850"},
    {"WE8ISO8859P1", 31, 1, "ISO-8859-1"},
    {"EE8ISO8859P2", 32, 1, "ISO-8859-2"},
    {"EL8ISO8859P7", 37, 1, "ISO-8859-7"},
    {"WE8ISO8859P15", 46, 1, "ISO-8859-15"},
    {"EE8PC852", 150, 1, "CP852"},
    {"RU8PC866", 152, 1, "CP866"},
    {"EE8MSWIN1250", 170, 1, "CP1250"},
    {"CL8MSWIN1251", 171, 1, "CP1251"},
    {"EL8MSWIN1253", 174, 1, "CP1253"},
    {"TR8MSWIN1254", 177, 1, "CP1254"},
    {"WE8MSWIN1252", 178, 1, "CP1252"},
    {"BLT8MSWIN1257", 179, 1, "CP1257"},
    {"TH8TISASCII", 41, 1, "CP874"},
    {"JA16SJIS", 832, 2, "CP932"},
    {"ZHS16GBK", 852, 2, "GBK"},
    {"KO16MSWIN949", 846, 2, "CP949"},
    {"ZHT16MSWIN950", 867, 2, "CP950"},
    {"UTF8", 871, 3, nullptr},
    {"AL32UTF8", 873, 4, nullptr},
    {"AL16UTF16", 2000, 4, nullptr},
};

constexpr char kReplacement = '?';
constexpr uint32_t kNoCharacter = 0xFFFFFFFFu;

// One UTF-8 sequence from text[i]: its code point and length. A byte that
// starts no valid sequence is one character of its own (kNoCharacter).
uint32_t next_code(std::string_view text, size_t i, size_t& length) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    length = 1;
    return c;
  }
  const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (need == 0 || i + need > text.size()) {
    length = 1;
    return kNoCharacter;
  }
  uint32_t code = c & (0x3F >> (need - 1));
  for (size_t k = 1; k < need; ++k) {
    const unsigned char b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      length = 1;
      return kNoCharacter;
    }
    code = (code << 6) | (b & 0x3F);
  }
  length = need;
  return code;
}

void append_utf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A single-byte set as data: the character of every byte and the byte of
// every character.
struct byte_table {
  std::array<uint32_t, 256> code{};
  std::unordered_map<uint32_t, unsigned char> byte;
};

byte_table build_table(const charset& cs) {
  byte_table t;
  t.code.fill(kNoCharacter);
  iconv_t cd = iconv_open("UTF-32LE", cs.iconv_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return t;
  for (unsigned b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[4] = {};
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 0) continue;
    const uint32_t code = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    t.code[b] = code;
    t.byte.emplace(code, static_cast<unsigned char>(b));
  }
  iconv_close(cd);
  return t;
}

const byte_table& table_of(const charset& cs) {
  static std::mutex guard;
  static std::unordered_map<const charset*, byte_table>* tables = new std::unordered_map<const charset*, byte_table>();
  std::lock_guard<std::mutex> lock(guard);
  auto found = tables->find(&cs);
  if (found == tables->end()) found = tables->emplace(&cs, build_table(cs)).first;
  return found->second;
}

// One character of a multi-byte set, through iconv; false when the set
// lacks it.
bool encode_one(iconv_t cd, std::string_view utf8, std::string& out) {
  char buffer[8];
  char* ip = const_cast<char*>(utf8.data());
  char* op = buffer;
  size_t il = utf8.size(), ol = sizeof buffer;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
  out.append(buffer, sizeof buffer - ol);
  return true;
}

// Calls f(utf8 of one character, code) for each character; f's result
// says whether the set holds it, and a character it does not hold is
// replaced.
template <typename Holds>
void each_character(std::string_view text, std::string& out, Holds holds) {
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    const uint32_t code = next_code(text, i, length);
    if (code == kNoCharacter || !holds(text.substr(i, length), code)) out += kReplacement;
    i += length;
  }
}

void convert(const charset& to, std::string_view utf8, std::string& out, bool keep_utf8) {
  out.clear();
  if (to.unicode()) {
    // Every character survives; UTF8 (CESU-8) is taken as UTF-8 here.
    out.assign(utf8);
    return;
  }
  if (to.max_bytes == 1) {
    const byte_table& table = table_of(to);
    each_character(utf8, out, [&](std::string_view one, uint32_t code) {
      auto found = table.byte.find(code);
      if (found == table.byte.end()) return false;
      if (keep_utf8) out.append(one);
      else out += static_cast<char>(found->second);
      return true;
    });
    return;
  }
  iconv_t cd = iconv_open(to.iconv_name, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    out.assign(utf8);
    return;
  }
  std::string encoded;
  each_character(utf8, out, [&](std::string_view one, uint32_t) {
    encoded.clear();
    if (!encode_one(cd, one, encoded)) return false;
    if (keep_utf8) out.append(one);
    else out += encoded;
    return true;
  });
  iconv_close(cd);
}

}  // namespace

const charset* find_charset(std::string_view name) {
  for (const charset& cs : kCharsets)
    if (name == cs.name) return &cs;
  return nullptr;
}

const charset* find_charset(uint16_t id) {
  for (const charset& cs : kCharsets)
    if (id == cs.id) return &cs;
  return nullptr;
}

// Globalization Support Guide, "Choosing a Locale with the NLS_LANG
// Environment Variable": with NLS_LANG unset the client's character set is
// US7ASCII. A database is made in AL32UTF8 unless told otherwise, with
// AL16UTF16 as its national character set (the defaults of the Database
// Configuration Assistant).
const charset& client_default_charset() { return *find_charset("US7ASCII"); }
const charset& database_default_charset() { return *find_charset("AL32UTF8"); }
const charset& national_charset() { return *find_charset("AL16UTF16"); }

size_t utf8_length(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

size_t utf8_prefix(std::string_view text, size_t characters) {
  size_t i = 0;
  for (size_t seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == characters) return i;
      ++seen;
    }
  }
  return i;
}

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void encode_to(const charset& to, std::string_view utf8, std::string& out) { convert(to, utf8, out, false); }

void narrow_to(const charset& to, std::string_view utf8, std::string& out) { convert(to, utf8, out, true); }

void decode_from(const charset& from, std::string_view bytes, std::string& out) {
  out.clear();
  if (from.unicode()) {
    // Between a Unicode client and the stand-in's UTF-8 nothing is
    // converted, so bytes go through unchecked, both ways: a name stored
    // from a script in another encoding comes back as it was and finds its
    // table again.
    out.assign(bytes);
    return;
  }
  if (from.max_bytes == 1) {
    const byte_table& table = table_of(from);
    for (char c : bytes) {
      const uint32_t code = table.code[static_cast<unsigned char>(c)];
      if (code == kNoCharacter) out += kReplacement;
      else append_utf8(code, out);
    }
    return;
  }
  iconv_t cd = iconv_open("UTF-8", from.iconv_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    out.assign(bytes);
    return;
  }
  out.resize(bytes.size() * 4 + 4);
  char* ip = const_cast<char*>(bytes.data());
  char* op = out.data();
  size_t il = bytes.size(), ol = out.size();
  while (il > 0) {
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) break;
    // A byte the set does not define: one replacement, and on.
    *op++ = kReplacement;
    --ol;
    ++ip;
    --il;
  }
  out.resize(out.size() - ol);
  iconv_close(cd);
}

}  // namespace oraemu
