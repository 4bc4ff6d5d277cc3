#include "udb/indexes.h"

#include <utility>

#include "tk/exceptions.h"
#include "tk/trace_log.h"
#include "tk/strings.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "udb_idx";

bool udb_indexes::is_acceptable_name(const std::string& name) const {
  tk_trace(1, "udb_indexes::is_acceptable_name(%s)", name.c_str());
  for (const udb_index& i : items_)
    if (tk_iequals(i.name, name)) return false;
  return true;
}

const udb_index& udb_indexes::get_index(const std::string& name) const {
  tk_trace(1, "udb_indexes::get_index(%s)", name.c_str());
  for (const udb_index& i : items_)
    if (tk_iequals(i.name, name)) return i;
  throw tk_mail_assertion(kLocation, 127);
}

udb_index& udb_indexes::get_index(const std::string& name) {
  return const_cast<udb_index&>(std::as_const(*this).get_index(name));
}

void udb_indexes::add(udb_index index) { items_.push_back(std::move(index)); }
