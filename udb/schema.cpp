#include "udb/schema.h"

#include <utility>

#include "tk/exceptions.h"
#include "tk/trace_log.h"
#include "tk/strings.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "udb_sche";

namespace {

// The value kinds of the conformity rules.
using enum ole_variant::vartype;

bool is_binary(uint16_t vt) {
  return vt == vt_blob || vt == vt_blob_object || vt == vt_byte_array;
}

}  // namespace

t_ftd::t_ftd(uint32_t size_, std::string name_, uint16_t vartype_, bool b_not_null_,
             const ole_variant& default_value_, int32_t kind_)
    : size(size_), name(std::move(name_)), vartype(vartype_), b_not_null(b_not_null_),
      default_value(default_value_), kind(kind_) {
  tk_trace(1, "Got field '%s', vartype=%d, size=%d, b_not_null=%d", name.c_str(), vartype,
           static_cast<int>(size), b_not_null ? 1 : 0);
}

bool t_ftd::is_integer() const {
  switch (vartype) {
    case vt_bool: case vt_i1: case vt_i2: case vt_i4: case vt_i8:
    case vt_ui1: case vt_ui2: case vt_ui4: case vt_ui8:
      return true;
    default:
      return false;
  }
}

bool t_ftd::is_numeric() const {
  return is_integer() || vartype == vt_r4 || vartype == vt_r8 || vartype == vt_decimal ||
         vartype == vt_cy;
}

bool t_ftd::operator==(const t_ftd& other) const {
  tk_trace(1, "t_ftd::operator ==");
  if ((vartype == vt_decimal && other.vartype == vt_cy) ||
      (vartype == vt_cy && other.vartype == vt_decimal))
    return true;
  if (vartype != other.vartype) return false;
  if (vartype == vt_bstr && size != other.size) return false;
  return true;
}

bool t_ftd::conform_to(const t_ftd& d) const {
  tk_trace(1, "t_ftd::conform_to");
  const uint16_t s_vt = vartype;
  const uint16_t d_vt = d.vartype;
  if (*this == d) return true;
  if (d.size == 0 || d.size > size) {
    if (s_vt == vt_bstr && (d_vt == vt_bstr || is_binary(d_vt))) return true;
    if (is_binary(s_vt) && d_vt == vt_bstr) return true;
  }
  // A DBF file has no 8-byte integer field: such a column is stored as the
  // number's text in a memo, which reads back as an unbounded string. Without
  // this rule "overwrite existing tables only" would delete the existing
  // table and then refuse every column of NUMBER(11) to NUMBER(19).
  if ((s_vt == vt_i8 || s_vt == vt_ui8) && d_vt == vt_bstr && d.size == 0) return true;
  if (is_numeric() && d_vt == vt_r8) return true;
  if (is_numeric() && s_vt != vt_r8 && d_vt == vt_r4) return true;
  if ((s_vt == vt_r4 && (d_vt == vt_cy || d_vt == vt_decimal)) ||
      ((s_vt == vt_cy || s_vt == vt_decimal) && d_vt == vt_r4))
    return true;
  if (s_vt == vt_bool && (d_vt == vt_i1 || d_vt == vt_i2)) return true;
  if ((s_vt == vt_i1 || s_vt == vt_ui1) && d_vt == vt_i2) return true;
  if ((s_vt == vt_i1 || s_vt == vt_ui1 || s_vt == vt_i2 || s_vt == vt_ui2) && d_vt == vt_i4)
    return true;
  if (is_integer() && s_vt != vt_ui8 && d_vt == vt_i8) return true;
  if (is_integer() && d_vt == vt_ui8) return true;
  if ((d_vt == vt_bstr && d.size == ftd_date_text_size && s_vt == vt_date) ||
      (s_vt == vt_bstr && size == ftd_date_text_size && d_vt == vt_date))
    return true;
  return false;
}

udb_schema::udb_schema(bool owns) : owns_(owns) {}

udb_schema::~udb_schema() { clear(); }

udb_schema::udb_schema(udb_schema&& other) noexcept
    : fields_(std::move(other.fields_)), owns_(other.owns_) {
  other.fields_.clear();
}

udb_schema& udb_schema::operator=(udb_schema&& other) noexcept {
  if (this != &other) {
    clear();
    fields_ = std::move(other.fields_);
    owns_ = other.owns_;
    other.fields_.clear();
  }
  return *this;
}

void udb_schema::add(t_ftd* field) {
  if (field == nullptr) throw tk_mail_assertion(kLocation, 108);
  fields_.push_back(field);
}

void udb_schema::add(const t_ftd& field) {
  if (!owns_) throw tk_mail_assertion(kLocation, 113);
  fields_.push_back(new t_ftd(field));
}

void udb_schema::clear() {
  if (owns_) {
    for (t_ftd* f : fields_) delete f;
  }
  fields_.clear();
}

const t_ftd* udb_schema::lookup(const std::string& name) const {
  tk_trace(1, "udb_schema::find_field(%s)", name.c_str());
  for (const t_ftd* f : fields_) {
    tk_trace(1, "Processing %s", f->name.c_str());
    if (tk_iequals(f->name, name)) return f;
  }
  return nullptr;
}

bool udb_schema::has_field(const std::string& name) const { return lookup(name) != nullptr; }

const t_ftd& udb_schema::find_field(const std::string& name) const {
  const t_ftd* f = lookup(name);
  if (f == nullptr) throw tk_mail_assertion(kLocation, 244);
  return *f;
}

t_ftd& udb_schema::find_field(const std::string& name) {
  return const_cast<t_ftd&>(std::as_const(*this).find_field(name));
}

bool udb_schema::conform_to(const udb_schema& dest) const {
  tk_trace(1, "udb_schema::conform_to");
  if (size() != dest.size()) {
    tk_trace(2, "Tables are not conformed: src_size=%d, dest_size=%d", static_cast<int>(size()),
             static_cast<int>(dest.size()));
    return false;
  }
  for (std::size_t i = 0; i < size(); ++i) {
    const t_ftd& s = (*this)[i];
    const t_ftd& d = dest[i];
    if (!s.conform_to(d)) {
      tk_trace(2, "Column #%d doesn't conform (src_vt=%d, src_size=%d, dest_vt=%d, dest_size=%d)",
               static_cast<int>(i + 1), s.vartype, static_cast<int>(s.size), d.vartype,
               static_cast<int>(d.size));
      return false;
    }
  }
  return true;
}
