#include "udb/udb_idx.h"

#include <utility>

#include "tk/tk_exc.h"
#include "tk/tk_trace.h"
#include "tk/tk_str.h"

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
  throw tk_mail_assertion("udb_idx", 127);
}

udb_index& udb_indexes::get_index(const std::string& name) {
  return const_cast<udb_index&>(std::as_const(*this).get_index(name));
}

void udb_indexes::add(udb_index index) { items_.push_back(std::move(index)); }
