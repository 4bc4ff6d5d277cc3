// Moving fetched rows into the caller's define buffers: the hot path.
//
// Each define gets a conversion when the first row is fetched; per row the
// work is one sqlite3_step and, per column, a switch and a copy. Values
// that need formatting are built in a buffer on the stack or in the
// statement's scratch string, which keeps its capacity between rows.
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "oraemu/dates.h"
#include "oraemu/numbers.h"
#include "oraemu/bytes.h"
#include "oraemu/oci_handles.h"

namespace oraemu {

namespace {

const char* expected_name(conv c, ub2 dty) {
  switch (c) {
    case conv::integer:
    case conv::real: return "NUMBER";
    case conv::date7: return "DATE";
    case conv::binary: return "BINARY";
    case conv::locator: return dty == SQLT_BLOB ? "BLOB" : dty == SQLT_BFILEE ? "FILE" : "CLOB";
    default: return "CHAR";
  }
}

std::string got_name(const coltype& t) {
  std::string n = t.dict_type();
  size_t p = n.find('(');
  return p == std::string::npos ? n : n.substr(0, p);
}

conv conversion_for(ub2 dty) {
  switch (dty) {
    case SQLT_STR: return conv::text;
    case SQLT_CHR:
    case SQLT_LNG:
    case SQLT_VCS: return conv::text_chr;
    case SQLT_AFC: return conv::text_afc;
    case SQLT_INT:
    case SQLT_UIN: return conv::integer;
    case SQLT_FLT:
    case SQLT_BFLOAT:
    case SQLT_BDOUBLE: return conv::real;
    case SQLT_DAT: return conv::date7;
    case SQLT_BIN:
    case SQLT_LBI: return conv::binary;
    case SQLT_CLOB:
    case SQLT_BLOB:
    case SQLT_BFILEE: return conv::locator;
    default: return conv::none;
  }
}

bool compatible(conv c, ub2 dty, const coltype& t) {
  switch (c) {
    case conv::text:
    case conv::text_chr:
    case conv::text_afc: return t.t != otype::bfile;
    case conv::integer:
    case conv::real: return t.is_numeric() || t.is_character() || t.t == otype::long_;
    case conv::date7: return t.is_datetime() || t.is_character();
    case conv::binary: return t.is_binary() || t.is_character() || t.t == otype::long_ || t.is_lob();
    case conv::locator:
      if (dty == SQLT_CLOB) return t.t == otype::clob || t.t == otype::nclob;
      if (dty == SQLT_BLOB) return t.t == otype::blob;
      return t.t == otype::bfile;
    case conv::none: return false;
  }
  return false;
}

// Whether a column's text is character data in a character set (rather
// than digits, dates or hexadecimal, which are ASCII whatever the set).
bool holds_characters(const coltype& t) {
  return t.is_character() || t.t == otype::long_ || t.t == otype::clob || t.t == otype::nclob;
}

// The way a text define's values go to the client (Globalization Support
// Guide, "Character Set Conversion Between Clients and the Server"): into
// the client's character set. A national column goes into the client's
// national set when the define asks for it with SQLCS_NCHAR (OCI
// Programmer's Guide, "Define Handle Attributes", OCI_ATTR_CHARSET_FORM);
// otherwise it passes through the database character set on its way, and
// what that set lacks is lost.
void route_text(const OCIStmt* st, const coltype& t, define_plan& plan) {
  if (plan.how != conv::text && plan.how != conv::text_chr && plan.how != conv::text_afc) return;
  if (!holds_characters(t)) return;
  const bool national = t.charset_form() == SQLCS_NCHAR;
  plan.to = national && plan.d->form == SQLCS_NCHAR ? st->national : st->client;
  const charset& database = st->conn->sess->database_charset();
  plan.through = national && plan.d->form != SQLCS_NCHAR && !database.unicode() ? &database : nullptr;
  plan.route = plan.to->unicode() && !plan.through ? text_route::as_stored : text_route::encode;
}

// The text of a value in the client's character set; ASCII needs nothing.
std::string_view client_text(OCIStmt* st, const define_plan& p, std::string_view v) {
  if (p.route == text_route::as_stored || is_ascii(v)) return v;
  if (p.through) {
    narrow_to(*p.through, v, st->narrowed);
    v = st->narrowed;
  }
  encode_to(*p.to, v, st->encoded);
  return st->encoded;
}

void make_plan(OCIStmt* st) {
  st->plan.clear();
  const std::vector<column_desc>& cols = st->cur->columns();
  for (OCIDefine* d : st->defines) {
    if (!d) continue;
    if (d->pos > cols.size()) raise(1007);
    const coltype& t = cols[d->pos - 1].type;
    conv c = conversion_for(d->dty);
    if (c == conv::none) raise(3115, "unsupported network datatype or representation");
    if (!compatible(c, d->dty, t))
      raise(932, std::string("inconsistent datatypes: expected ") + expected_name(c, d->dty) + " got " + got_name(t));
    define_plan plan{d, static_cast<int>(d->pos - 1), c};
    route_text(st, t, plan);
    st->plan.push_back(plan);
  }
  if (st->plan.empty()) raise(24374);
  st->planned = true;
}

// Oracle's TO_CHAR of a BINARY_FLOAT or BINARY_DOUBLE: "1.5E+000".
size_t format_binary(double v, bool single, char* out) {
  if (std::isnan(v)) return static_cast<size_t>(std::snprintf(out, 8, "Nan"));
  if (std::isinf(v)) return static_cast<size_t>(std::snprintf(out, 8, v < 0 ? "-Inf" : "Inf"));
  char buf[64];
  auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                  : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  size_t e = s.find('e');
  int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  return static_cast<size_t>(std::snprintf(out, 64, "%.*sE%c%03d", static_cast<int>(e), s.data(), exp < 0 ? '-' : '+',
                                           exp < 0 ? -exp : exp));
}

// The text Oracle would send for a column under SQLT_STR and kin; vt is the
// column's sqlite3_column_type.
std::string_view column_text(OCIStmt* st, const coltype& t, sqlite3_stmt* s, int ci, int vt, char* small) {
  switch (t.t) {
    case otype::binary_float:
    case otype::binary_double:
      if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT)
        return {small, format_binary(sqlite3_column_double(s, ci), t.t == otype::binary_float, small)};
      break;
    case otype::date:
    case otype::timestamp:
    case otype::timestamp_tz:
    case otype::timestamp_ltz: {
      std::string_view raw(reinterpret_cast<const char*>(sqlite3_column_text(s, ci)),
                           static_cast<size_t>(sqlite3_column_bytes(s, ci)));
      datetime dt;
      if (!parse_stored(raw, dt)) return raw;
      st->scratch = t.t == otype::date ? format_nls_date(dt)
                                       : format_nls_timestamp(dt, t.scale, t.t == otype::timestamp_tz);
      return st->scratch;
    }
    case otype::interval_ym:
    case otype::interval_ds: {
      std::string_view raw(reinterpret_cast<const char*>(sqlite3_column_text(s, ci)),
                           static_cast<size_t>(sqlite3_column_bytes(s, ci)));
      st->scratch = t.t == otype::interval_ym ? interval_ym_text(raw, t.prec) : interval_ds_text(raw, t.prec, t.scale);
      return st->scratch;
    }
    case otype::raw:
    case otype::long_raw:
    case otype::blob: {
      const unsigned char* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, ci));
      size_t n = static_cast<size_t>(sqlite3_column_bytes(s, ci));
      st->scratch.resize(2 * n);
      hex_upper(p, n, st->scratch.data());
      return st->scratch;
    }
    default: break;
  }
  // Numbers, and expressions typed as text that hold numbers. A whole
  // number held as an integer has neither a decimal point nor the length
  // of an exponent form.
  if (vt == SQLITE_INTEGER) return {small, format_int64(sqlite3_column_int64(s, ci), small)};
  std::string_view plain;
  if (vt == SQLITE_FLOAT) {
    plain = {small, format_double(sqlite3_column_double(s, ci), small)};
  } else {
    plain = {reinterpret_cast<const char*>(sqlite3_column_text(s, ci)), static_cast<size_t>(sqlite3_column_bytes(s, ci))};
  }
  if (!t.is_numeric()) return plain;
  return {small, format_number_tm(plain, st->conn->sess->numeric().decimal, small)};
}

bool column_integer(const coltype& t, sqlite3_stmt* s, int ci, int vt, int64_t& out) {
  if (vt == SQLITE_INTEGER) {
    out = sqlite3_column_int64(s, ci);
    return true;
  }
  if (vt == SQLITE_FLOAT) {
    double d = std::trunc(sqlite3_column_double(s, ci));
    if (!(d > -9.3e18 && d < 9.3e18)) raise(1455);
    out = static_cast<int64_t>(d);
    return true;
  }
  decnum x;
  std::string_view txt(reinterpret_cast<const char*>(sqlite3_column_text(s, ci)),
                       static_cast<size_t>(sqlite3_column_bytes(s, ci)));
  if (!parse_decimal(txt, x)) raise(t.is_numeric() ? 1722 : 1722);
  if (x.exp <= 0) {
    out = 0;
    return true;
  }
  if (x.n > x.exp) x.n = x.exp;  // the fraction goes
  if (!to_int64(x, out)) raise(1455);
  return true;
}

void set_lengths(OCIDefine* d, ub4 r, size_t len, bool truncated, size_t written) {
  if (d->indp) d->indp[r] = truncated ? static_cast<sb2>(len > 32767 ? -2 : len) : 0;
  if (d->rlenp) d->rlenp[r] = static_cast<ub2>(written > 65535 ? 65535 : written);
  if (d->rcodep) d->rcodep[r] = truncated ? 1406 : 0;
}

// Writes one column of the current row; returns 0, 1406 (cut) or 1405
// (NULL with nowhere to say so).
int put_column(OCIStmt* st, const define_plan& p, ub4 r) {
  OCIDefine* d = p.d;
  sqlite3_stmt* s = st->cur->stmt();
  const coltype& t = st->cur->columns()[static_cast<size_t>(p.column)].type;
  int ci = p.column;
  // Asked once per value: every SQLite call on the hot path counts.
  const int vt = sqlite3_column_type(s, ci);
  if (vt == SQLITE_NULL) {
    if (!d->indp) return 1405;
    d->indp[r] = -1;
    if (d->rlenp) d->rlenp[r] = 0;
    if (d->rcodep) d->rcodep[r] = 1405;
    if (p.how == conv::locator) {
      OCILobLocator* loc = live<OCILobLocator>(static_cast<OCILobLocator**>(d->valuep)[r], OCI_DTYPE_LOB);
      if (!loc) loc = live<OCILobLocator>(static_cast<OCILobLocator**>(d->valuep)[r], OCI_DTYPE_FILE);
      if (loc) {
        loc->end_stream();
        loc->valid = false;
      }
    }
    return 0;
  }
  size_t cap = d->value_sz > 0 ? static_cast<size_t>(d->value_sz) : 0;
  char* out = static_cast<char*>(d->valuep) + (p.how == conv::locator ? 0 : static_cast<size_t>(r) * cap);
  switch (p.how) {
    case conv::text:
    case conv::text_chr:
    case conv::text_afc: {
      char small[kNumberTextMax + 64];
      const std::string_view v = client_text(st, p, column_text(st, t, s, ci, vt, small));
      size_t room = p.how == conv::text ? (cap > 0 ? cap - 1 : 0) : cap;
      // A fault switch: a buffer smaller than the caller's, as a client
      // that sizes its own would have.
      if (const size_t cut_text = config().cut_text; cut_text > 0 && cut_text < room) room = cut_text;
      bool cut = v.size() > room;
      size_t n = cut ? room : v.size();
      std::memcpy(out, v.data(), n);
      if (p.how == conv::text && cap > 0) out[n] = '\0';
      if (p.how == conv::text_afc && n < cap) std::memset(out + n, ' ', cap - n);
      set_lengths(d, r, v.size(), cut, p.how == conv::text_afc ? cap : n);
      return cut ? 1406 : 0;
    }
    case conv::integer: {
      int64_t v = 0;
      column_integer(t, s, ci, vt, v);
      bool uns = d->dty == SQLT_UIN;
      switch (cap) {
        case 1:
          if (uns ? (v < 0 || v > 255) : (v < -128 || v > 127)) raise(1455);
          *reinterpret_cast<int8_t*>(out) = static_cast<int8_t>(v);
          break;
        case 2: {
          if (uns ? (v < 0 || v > 65535) : (v < -32768 || v > 32767)) raise(1455);
          int16_t x = static_cast<int16_t>(v);
          std::memcpy(out, &x, 2);
          break;
        }
        case 4: {
          if (uns ? (v < 0 || v > 4294967295LL) : (v < -2147483648LL || v > 2147483647LL)) raise(1455);
          int32_t x = static_cast<int32_t>(v);
          std::memcpy(out, &x, 4);
          break;
        }
        case 8:
          if (uns && v < 0) raise(1455);
          std::memcpy(out, &v, 8);
          break;
        default: raise(1460, "unimplemented or unreasonable conversion requested");
      }
      set_lengths(d, r, cap, false, cap);
      return 0;
    }
    case conv::real: {
      double v;
      if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
        v = sqlite3_column_double(s, ci);
      } else {
        decnum x;
        std::string_view txt(reinterpret_cast<const char*>(sqlite3_column_text(s, ci)),
                             static_cast<size_t>(sqlite3_column_bytes(s, ci)));
        if (!parse_decimal(txt, x)) raise(1722);
        v = to_double(x);
      }
      if (cap == 4) {
        float f = static_cast<float>(v);
        std::memcpy(out, &f, 4);
      } else if (cap == 8) {
        std::memcpy(out, &v, 8);
      } else {
        raise(1460, "unimplemented or unreasonable conversion requested");
      }
      set_lengths(d, r, cap, false, cap);
      return 0;
    }
    case conv::date7: {
      if (cap < 7) raise(1460, "unimplemented or unreasonable conversion requested");
      std::string_view raw(reinterpret_cast<const char*>(sqlite3_column_text(s, ci)),
                           static_cast<size_t>(sqlite3_column_bytes(s, ci)));
      unsigned char* b = reinterpret_cast<unsigned char*>(out);
      if (!stored_to_oracle7(raw, b)) to_oracle7(parse_any_date(raw), b);
      set_lengths(d, r, 7, false, 7);
      return 0;
    }
    case conv::binary: {
      const char* p;
      size_t n;
      if (vt == SQLITE_BLOB || t.is_binary()) {
        p = static_cast<const char*>(sqlite3_column_blob(s, ci));
        n = static_cast<size_t>(sqlite3_column_bytes(s, ci));
      } else {
        std::string_view txt(reinterpret_cast<const char*>(sqlite3_column_text(s, ci)),
                             static_cast<size_t>(sqlite3_column_bytes(s, ci)));
        if (t.t == otype::long_ || t.is_lob()) {
          p = txt.data();
          n = txt.size();
        } else {
          if (!hex_decode(txt, st->scratch)) raise(1465);
          p = st->scratch.data();
          n = st->scratch.size();
        }
      }
      bool cut = n > cap;
      size_t w = cut ? cap : n;
      if (w) std::memcpy(out, p, w);
      set_lengths(d, r, n, cut, w);
      return cut ? 1406 : 0;
    }
    case conv::locator: {
      void* slot = static_cast<OCILobLocator**>(d->valuep)[r];
      OCILobLocator* loc = live<OCILobLocator>(slot, d->dty == SQLT_BFILEE ? OCI_DTYPE_FILE : OCI_DTYPE_LOB);
      if (!loc) loc = live<OCILobLocator>(slot, OCI_DTYPE_LOB);
      if (!loc) raise(22275);
      const char* p = vt == SQLITE_BLOB ? static_cast<const char*>(sqlite3_column_blob(s, ci))
                                                                : reinterpret_cast<const char*>(sqlite3_column_text(s, ci));
      loc->end_stream();
      if (!loc->own.empty()) std::string().swap(loc->own);
      loc->bytes = p ? p : "";
      loc->size = static_cast<size_t>(sqlite3_column_bytes(s, ci));
      loc->row_of = st->row;
      loc->row = *st->row;
      loc->kind = t.t;
      loc->client = st->client;
      loc->national = st->national;
      loc->for_client = false;
      loc->valid = true;
      if (d->indp) d->indp[r] = 0;
      if (d->rlenp) d->rlenp[r] = static_cast<ub2>(sizeof(OCILobLocator*));
      if (d->rcodep) d->rcodep[r] = 0;
      return 0;
    }
    case conv::none: break;
  }
  return 0;
}

// The locators of row r of an array fetch, before the fetch moves on.
void keep_lobs(OCIStmt* st, ub4 r) {
  for (const define_plan& p : st->plan) {
    if (p.how != conv::locator) continue;
    void* slot = static_cast<OCILobLocator**>(p.d->valuep)[r];
    OCILobLocator* loc = live<OCILobLocator>(slot, p.d->dty == SQLT_BFILEE ? OCI_DTYPE_FILE : OCI_DTYPE_LOB);
    if (!loc) loc = live<OCILobLocator>(slot, OCI_DTYPE_LOB);
    if (loc && loc->valid && loc->row_alive()) loc->keep();
  }
}

}  // namespace

ub4 prefetch_batch(const OCIStmt* st) {
  if (st->cur->has_long_or_lob()) return 1;
  ub4 rows = st->prefetch_rows;
  if (st->prefetch_memory > 0) {
    size_t per_row = 0;
    for (const column_desc& col : st->cur->columns()) per_row += col.type.data_size();
    if (per_row == 0) per_row = 1;
    const size_t fit = st->prefetch_memory / per_row;
    const ub4 by_memory = fit == 0 ? 1 : fit > UINT32_MAX ? UINT32_MAX : static_cast<ub4>(fit);
    rows = rows == 0 ? by_memory : std::min(rows, by_memory);
  }
  return rows == 0 ? 1 : rows;
}

sword fetch_rows(OCIStmt* st, OCIError* err, ub4 nrows) {
  st->rows_fetched = 0;
  if (st->st == OCIStmt::state::done) {
    err->set(1403);
    return OCI_NO_DATA;
  }
  if (!st->planned) make_plan(st);
  const ub4 batch = prefetch_batch(st);
  ub4 got = 0;
  bool cut = false;
  int null_error = 0;
  for (ub4 r = 0; r < nrows; ++r) {
    if (st->batch_left == 0) {
      // Nothing left of the last batch: the next one costs a round trip.
      round_trip(trip::fetch);
      st->batch_left = batch;
    }
    if (r > 0) keep_lobs(st, r - 1);
    st->leave_row();
    if (!st->cur->next()) {
      st->st = OCIStmt::state::done;
      break;
    }
    --st->batch_left;
    for (const define_plan& p : st->plan) {
      int rc = put_column(st, p, r);
      if (rc == 1406) cut = true;
      if (rc == 1405) null_error = 1405;
    }
    ++got;
  }
  st->rows_fetched = got;
  st->row_count += got;
  count_rows(got);
  if (null_error) {
    err->set(null_error);
    return OCI_ERROR;
  }
  if (got < nrows) {
    write_stats();
    err->set(1403);
    return OCI_NO_DATA;
  }
  if (cut) {
    err->set(1406);
    return OCI_SUCCESS_WITH_INFO;
  }
  return OCI_SUCCESS;
}

}  // namespace oraemu
