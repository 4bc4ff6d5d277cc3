#include "dbf/name_validators.h"

#include <algorithm>
#include <cstdio>

#include "tk/exceptions.h"
#include "tk/system.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "dbf_vali";

namespace {

// Letters and digits are ASCII only. Names are 8-bit text in a code page we
// do not know (and DBF readers disagree on the one they assume), so a byte
// above 127 is never taken for a letter: it is replaced like any other
// symbol, which keeps generated file and field names portable.
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_name_char(unsigned char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '-'; }

// Generated names end in three digits: 000 to 999.
constexpr int kSuffixCount = 1000;

// Source line named by the internal error of a table name nobody decided.
constexpr int kLineUnknownTable = 120;

}  // namespace

dbf_validator::dbf_validator(uint32_t max_length) : max_length_(max_length) {
  tk_trace(2, "dbf_validator::ctor");
}

bool dbf_validator::is_acceptable(const std::string& name) const {
  tk_trace(2, "dbf_validator::is_acceptable(%s)", name.c_str());
  if (max_length_ != 0 && name.size() > max_length_) {
    tk_trace(2, ">>> not acceptable (too long)!");
    return false;
  }
  for (char c : name) {
    if (!is_name_char(static_cast<unsigned char>(c))) {
      tk_trace(2, ">>> not acceptable (illegal symbol)!");
      return false;
    }
  }
  tk_trace(2, ">>> acceptable!");
  return true;
}

std::string dbf_validator::get_safe_name(const std::string& name) const {
  tk_trace(2, "dbf_validator::get_safe_name(%s)", name.c_str());
  std::string safe = name;
  if (safe.empty() || !is_letter(static_cast<unsigned char>(safe[0]))) safe.insert(safe.begin(), 'A');
  if (max_length_ != 0 && safe.size() > max_length_) safe.resize(max_length_);
  for (char& c : safe) {
    if (!is_name_char(static_cast<unsigned char>(c))) c = '_';
  }
  if (is_acceptable(safe) && !is_duplicated(safe)) return safe;

  if (max_length_ > 3 && safe.size() > max_length_ - 3) safe.resize(max_length_ - 3);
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

dbf_fn_validator::dbf_fn_validator(const udb_schema& schema) : dbf_validator(10) {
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
