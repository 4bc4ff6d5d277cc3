#include "dbf/name_validators.h"

#include <cstdio>

#include "tk/exceptions.h"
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
  for (int i = 0; i < 1000; ++i) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%03d", i);
    std::string candidate = safe + suffix;
    if (is_acceptable(candidate) && !is_duplicated(candidate)) return candidate;
  }
  throw tk_mail_assertion(kLocation, 53);
}

dbf_fn_validator::dbf_fn_validator(const udb_schema& schema) : dbf_validator(10) {
  tk_trace(2, "dbf_fn_validator::ctor");
  for (const t_ftd* f : schema.fields()) names_.push_back(f->name);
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
  names_ = tables_to_convert;
  names_.insert(names_.end(), existing_tables.begin(), existing_tables.end());
}
