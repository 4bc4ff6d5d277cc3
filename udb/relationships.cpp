#include "udb/relationships.h"

#include <utility>

#include "tk/exceptions.h"
#include "tk/trace_log.h"
#include "tk/strings.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "udb_rel";

bool udb_relationships::is_acceptable_name(const std::string& name) const {
  tk_trace(1, "udb_relationships::is_acceptable_name(%s)", name.c_str());
  for (const udb_relationship& r : items_)
    if (tk_iequals(r.name, name)) return false;
  return true;
}

const udb_relationship& udb_relationships::get_index(const std::string& name) const {
  tk_trace(1, "udb_relationships::get_index(%s)", name.c_str());
  for (const udb_relationship& r : items_)
    if (tk_iequals(r.name, name)) return r;
  throw tk_mail_assertion(kLocation, 122);
}

udb_relationship& udb_relationships::get_index(const std::string& name) {
  return const_cast<udb_relationship&>(std::as_const(*this).get_index(name));
}

void udb_relationships::add(udb_relationship relationship) {
  items_.push_back(std::move(relationship));
}
