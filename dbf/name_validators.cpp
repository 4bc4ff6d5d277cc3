#include "dbf/name_validators.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cwctype>
#include <locale.h>

#include "tk/exceptions.h"
#include "tk/system.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "dbf_vali";

namespace {

// ASCII letters and digits. Without an encoding (file names) a byte above
// 127 is never taken for a letter: it is replaced like any other symbol,
// which keeps file names portable. With one (field names), a character
// above 127 is a letter when Unicode says so and the encoding holds it,
// and a table that declares its encoding tells every reader how to read it.
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_name_char(unsigned char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '-'; }

// The character classes of Unicode, to tell letters among the characters an
// encoding holds; made once. Without it only ASCII letters are letters.
locale_t unicode_ctype() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

// The code point of the UTF-8 character at `at` of `length` bytes.
char32_t code_point(const std::string& s, std::size_t at, std::size_t length) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = static_cast<unsigned char>(s[at]) & kLeadMask[length];
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Generated names end in three digits: 000 to 999.
constexpr int kSuffixCount = 1000;

// Source line named by the internal error of a table name nobody decided.
constexpr int kLineUnknownTable = 120;

}  // namespace

dbf_validator::dbf_validator(uint32_t max_length, std::optional<dbf_encoding> encoding)
    : max_length_(max_length), encoding_(encoding) {
  tk_trace(2, "dbf_validator::ctor");
  if (encoding_ && !encoding_->is_utf8()) encoder_ = std::make_shared<dbf_text_encoder>(*encoding_);
}

std::size_t dbf_validator::char_length(const std::string& name, std::size_t at) const {
  if (!encoding_) return 1;
  // A byte that starts no whole, well-formed character stands alone (and
  // is no letter): a name from a client that sent other bytes keeps them
  // replaced, as before.
  std::size_t n = 1;
  const auto lead = static_cast<unsigned char>(name[at]);
  if (lead >= 0xF0 && lead <= 0xF4) n = 4;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
  else if (lead >= 0xC2 && lead <= 0xDF) n = 2;
  if (n == 1 || at + n > name.size()) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(name[at + i]) & 0xC0) != 0x80) return 1;
  return n;
}

bool dbf_validator::is_letter_at(const std::string& name, std::size_t at) const {
  const auto c = static_cast<unsigned char>(name[at]);
  if (c < 0x80 || !encoding_) return is_letter(c);
  const std::size_t n = char_length(name, at);
  const locale_t locale = unicode_ctype();
  if (n == 1 || locale == locale_t{}) return false;
  if (!iswalpha_l(static_cast<wint_t>(code_point(name, at, n)), locale)) return false;
  if (!encoder_) return true;  // UTF-8 holds every letter
  char out[4];
  uint64_t replaced = 0;
  encoder_->encode(std::string_view(name).substr(at, n), out, sizeof out, replaced);
  return replaced == 0;
}

bool dbf_validator::is_name_char_at(const std::string& name, std::size_t at) const {
  const auto c = static_cast<unsigned char>(name[at]);
  return c < 0x80 ? is_name_char(c) : is_letter_at(name, at);
}

std::size_t dbf_validator::target_length(const std::string& name) const {
  if (!encoder_) return name.size();
  std::string out;
  uint64_t replaced = 0;
  encoder_->encode(name, out, replaced);
  return out.size();
}

std::string dbf_validator::cut_to(const std::string& name, std::size_t bytes) const {
  if (!encoding_) return name.substr(0, bytes);
  std::size_t at = 0;
  std::size_t used = 0;
  while (at < name.size()) {
    const std::size_t n = char_length(name, at);
    const std::size_t cost = encoder_ ? target_length(name.substr(at, n)) : n;
    if (used + cost > bytes) break;
    used += cost;
    at += n;
  }
  return name.substr(0, at);
}

std::string dbf_validator::folded(const std::string& name) const {
  const locale_t locale = unicode_ctype();
  if (!encoding_ || locale == locale_t{}) return name;
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t n = char_length(name, at);
    if (n == 1) {
      out += name[at];
    } else {
      append_utf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(code_point(name, at, n)), locale)));
    }
    at += n;
  }
  return out;
}

bool dbf_validator::is_duplicated(const std::string& name) const {
  return udb_validator::is_duplicated(folded(name));
}

void dbf_validator::add_name(const std::string& name) { udb_validator::add_name(folded(name)); }

bool dbf_validator::is_acceptable(const std::string& name) const {
  tk_trace(2, "dbf_validator::is_acceptable(%s)", name.c_str());
  if (max_length_ != 0 && target_length(name) > max_length_) {
    tk_trace(2, ">>> not acceptable (too long)!");
    return false;
  }
  for (std::size_t at = 0; at < name.size(); at += char_length(name, at)) {
    if (!is_name_char_at(name, at)) {
      tk_trace(2, ">>> not acceptable (illegal symbol)!");
      return false;
    }
  }
  tk_trace(2, ">>> acceptable!");
  return true;
}

std::string dbf_validator::get_safe_name(const std::string& name) const {
  tk_trace(2, "dbf_validator::get_safe_name(%s)", name.c_str());
  std::string safe;
  safe.reserve(name.size() + 1);
  if (name.empty() || !is_letter_at(name, 0)) safe += 'A';
  // Every byte of a character names may not hold becomes "_", as it always
  // has: the generated name does not change with the encoding.
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t n = char_length(name, at);
    if (is_name_char_at(name, at))
      safe.append(name, at, n);
    else
      safe.append(n, '_');
    at += n;
  }
  if (max_length_ != 0) safe = cut_to(safe, max_length_);
  if (is_acceptable(safe) && !is_duplicated(safe)) return safe;

  if (max_length_ > 3) safe = cut_to(safe, max_length_ - 3);
  for (int i = first_free_suffix(safe); i < kSuffixCount; ++i) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%03d", i);
    std::string candidate = safe + suffix;
    if (is_acceptable(candidate) && !is_duplicated(candidate)) {
      note_suffix_taken_below(safe, i);
      return candidate;
    }
  }
  note_suffix_taken_below(safe, kSuffixCount);
  throw tk_mail_assertion(kLocation, 53);
}

dbf_fn_validator::dbf_fn_validator(const udb_schema& schema, std::optional<dbf_encoding> encoding)
    : dbf_validator(10, encoding) {
  tk_trace(2, "dbf_fn_validator::ctor");
  for (const t_ftd* f : schema.fields()) add_name(f->name);
}

bool dbf_fn_validator::is_acceptable(const std::string& name) const {
  tk_trace(1, "dbf_fn_validator::is_acceptable(%s)", name.c_str());
  return dbf_validator::is_acceptable(name) && !name.empty() &&
         !is_digit(static_cast<unsigned char>(name[0]));
}

dbf_tn_validator::dbf_tn_validator(const std::vector<std::string>& tables_to_convert,
                                   const std::vector<std::string>& existing_tables)
    : dbf_validator(0) {
  tk_trace(2, "dbf_tn_validator::ctor");
  for (const std::string& name : tables_to_convert) add_name(name);
  for (const std::string& name : existing_tables) add_name(name);
}

bool dbf_tn_validator::is_acceptable(const std::string& name) const {
  if (tk_is_reserved_device_name(name)) {
    tk_trace(2, ">>> not acceptable (device name)!");
    return false;
  }
  return dbf_validator::is_acceptable(name);
}

dbf_table_names::dbf_table_names(const std::vector<std::string>& source_tables,
                                 const std::vector<std::string>& others)
    : used_({}, {}) {
  decide(source_tables);
  decide(others);
}

void dbf_table_names::decide(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<const std::string*> generated;
  for (const std::string& name : names) {
    if (file_names_.count(name) != 0) continue;
    if (used_.is_acceptable(name) && !used_.is_duplicated(name)) {
      used_.add_name(name);
      file_names_.emplace(name, name);
    } else {
      generated.push_back(&name);
    }
  }
  for (const std::string* name : generated) {
    std::string safe = used_.get_safe_name(*name);
    used_.add_name(safe);
    file_names_.emplace(*name, std::move(safe));
  }
}

const std::string& dbf_table_names::of(const std::string& table) const {
  const auto found = file_names_.find(table);
  TK_ASSERT_AT(found != file_names_.end(), kLocation, kLineUnknownTable);
  return found->second;
}
