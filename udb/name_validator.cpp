#include "udb/name_validator.h"

#include "tk/trace_log.h"

udb_validator::~udb_validator() = default;

bool udb_validator::is_acceptable(const std::string&) const { return true; }

bool udb_validator::is_duplicated(const std::string& name) const {
  tk_trace(1, "udb_validator::is_duplicated(%s)", name.c_str());
  // The per-name trace walks the list; only when someone reads it.
  if (tk_trace_wanted(1)) {
    for (const std::string& used : names_) tk_trace(1, "Processing %s", used.c_str());
  }
  return in_use_.count(name) != 0;
}

std::string udb_validator::get_safe_name(const std::string& name) const { return name; }

void udb_validator::add_name(const std::string& name) {
  names_.push_back(name);
  in_use_.insert(name);
}

int udb_validator::first_free_suffix(const std::string& stem) const {
  const auto found = next_suffix_.find(stem);
  return found == next_suffix_.end() ? 0 : found->second;
}

void udb_validator::note_suffix_taken_below(const std::string& stem, int suffix) const {
  next_suffix_[stem] = suffix;
}
