#include "udb/database.h"

#include <utility>

#include "tk/exceptions.h"
#include "tk/trace_log.h"
#include "tk/strings.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "udb_db";

// ---- udb_field ----

udb_field::udb_field(std::string name_, uint32_t size_, const ole_variant& value)
    : ole_variant(value), size(size_), name(std::move(name_)) {}

udb_field::~udb_field() = default;

uint16_t udb_field::get_vartype() const { return static_cast<uint16_t>(vt()); }

void udb_field::set_value(const ole_variant& value) {
  static_cast<ole_variant&>(*this) = value;
}

// ---- udb_record ----

udb_record::~udb_record() = default;

void udb_record::add(std::unique_ptr<udb_field> field) {
  if (!field) throw tk_mail_assertion(kLocation, 27);
  fields_.push_back(std::move(field));
}

udb_field& udb_record::add(std::string name, uint32_t size, const ole_variant& value) {
  fields_.push_back(std::make_unique<udb_field>(std::move(name), size, value));
  return *fields_.back();
}

// ---- udb_table ----

udb_table::udb_table(std::string name) : name_(std::move(name)) {}

udb_table::~udb_table() = default;

udb_record* udb_table::get_item() { return nullptr; }
bool udb_table::fetch_row() { return false; }
void udb_table::next() {}
void udb_table::prev() {}
void udb_table::first() {}

// ---- udb_database ----

udb_database::udb_database(std::string name, uint32_t flags, bool case_sensitive_names)
    : name_(std::move(name)), flags_(flags), case_sensitive_names_(case_sensitive_names) {}

udb_database::~udb_database() = default;

std::size_t udb_database::find_table(const std::string& name) const {
  for (std::size_t i = 0; i < table_names_.size(); ++i) {
    const std::string& t = table_names_[i];
    if (case_sensitive_names_ ? t == name : tk_iequals(t, name)) return i;
  }
  return std::string::npos;
}

bool udb_database::is_table_exist(const std::string& name) const {
  tk_trace(1, "udb_database::is_table_exist(%s)", name.c_str());
  for (const std::string& t : table_names_) {
    tk_trace(1, "Compare with %s", t.c_str());
    if (case_sensitive_names_ ? t == name : tk_iequals(t, name)) {
      tk_trace(1, "table exists");
      return true;
    }
  }
  tk_trace(1, "table not found");
  return false;
}

bool udb_database::delete_tab(const std::string& name) {
  tk_trace(1, "udb_database::delete_tab (%s)", name.c_str());
  const std::size_t i = find_table(name);
  if (i == std::string::npos) throw tk_mail_assertion(kLocation, 44);
  table_names_.erase(table_names_.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

std::unique_ptr<udb_table> udb_database::query(const std::string&) {
  throw tk_mail_assertion(kLocation, 70);
}

void udb_database::create_relationships(udb_database&) {}
