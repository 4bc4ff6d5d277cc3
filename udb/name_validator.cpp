#include "udb/name_validator.h"

#include "tk/trace_log.h"
#include "tk/strings.h"

udb_validator::~udb_validator() = default;

bool udb_validator::is_acceptable(const std::string&) const { return true; }

bool udb_validator::is_duplicated(const std::string& name) const {
  tk_trace(1, "udb_validator::is_duplicated(%s)", name.c_str());
  for (const std::string& used : names_) {
    tk_trace(1, "Processing %s", used.c_str());
    if (tk_iequals(used, name)) return true;
  }
  return false;
}

std::string udb_validator::get_safe_name(const std::string& name) const { return name; }
