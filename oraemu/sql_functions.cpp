// SQL functions registered on every connection: ora_put, which turns a
// value into the stored form of an Oracle column with the server's checks,
// and the Oracle built-ins SQLite lacks or computes differently.
#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>

#include "oraemu/dates.h"
#include "oraemu/errors.h"
#include "oraemu/numbers.h"
#include "oraemu/session.h"
#include "oraemu/bytes.h"

namespace oraemu {

namespace {

std::string value_text(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
      char buf[32];
      return std::string(buf, format_int64(sqlite3_value_int64(v), buf));
    }
    case SQLITE_FLOAT: {
      char buf[kNumberTextMax + 64];
      return std::string(buf, format_double(sqlite3_value_double(v), buf));
    }
    case SQLITE_BLOB: {
      const unsigned char* p = static_cast<const unsigned char*>(sqlite3_value_blob(v));
      return hex_upper(p, static_cast<size_t>(sqlite3_value_bytes(v)));
    }
    case SQLITE_NULL: return "";
    default:
      return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
  }
}

decnum value_number(sqlite3_value* v) {
  decnum x;
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return from_int64(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      if (!from_double(sqlite3_value_double(v), x)) raise(1426);
      return x;
    case SQLITE_BLOB: raise(932, "inconsistent datatypes: expected NUMBER got BINARY");
    default: {
      std::string s = value_text(v);
      if (!parse_decimal(s, x)) raise(1722);
      return x;
    }
  }
}

void result_number(sqlite3_context* ctx, decnum x) {
  normalize_oracle(x);
  int64_t i;
  if (to_int64(x, i)) {
    sqlite3_result_int64(ctx, i);
  } else if (x.n <= 15) {
    sqlite3_result_double(ctx, to_double(x));
  } else {
    std::string s = format_number(x);
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
}

void result_text(sqlite3_context* ctx, const std::string& s) {
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Runs f, turning an Oracle error into the function's SQLite error; the
// session maps "ORA-nnnnn: ..." back to the Oracle error.
template <typename F>
void guarded(sqlite3_context* ctx, F f) {
  try {
    f();
  } catch (const ora_error& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

[[noreturn]] void too_large(const std::string& col, size_t actual, int max) {
  raise(12899, "value too large for column " + col + " (actual: " + std::to_string(actual) + ", maximum: " +
                   std::to_string(max) + ")");
}

bool valid_rowid(const std::string& s) {
  if (s.size() != 18) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
      return false;
  return true;
}

// The database character set of the session ora_put writes for.
const charset& database_charset_of(sqlite3_context* ctx) {
  const session* s = static_cast<const session*>(sqlite3_user_data(ctx));
  return s ? s->database_charset() : database_default_charset();
}

// Bytes of a UTF-8 text in the character set that stores it.
size_t stored_bytes(const charset& held, const std::string& utf8) {
  if (held.unicode()) return utf8.size();
  if (held.max_bytes == 1) return utf8_length(utf8);
  std::string encoded;
  encode_to(held, utf8, encoded);
  return encoded.size();
}

struct target {
  coltype type;
  std::string column;
};

// ora_put(value, declared type, "OWNER"."TABLE"."COLUMN")
void ora_put(sqlite3_context* ctx, int, sqlite3_value** argv) {
  guarded(ctx, [&]() {
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL) {
      sqlite3_result_null(ctx);
      return;
    }
    // The column's type is the same for every row of a statement: decoded
    // once and kept with the statement.
    target local;
    const target* tg = static_cast<const target*>(sqlite3_get_auxdata(ctx, 1));
    if (!tg) {
      decode_decl(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), local.type);
      local.column = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
      sqlite3_set_auxdata(ctx, 1, new target(local), [](void* p) { delete static_cast<target*>(p); });
      tg = &local;
    }
    const coltype& t = tg->type;
    const std::string& col = tg->column;
    int vt = sqlite3_value_type(v);
    // The national types hold every character; the others what the
    // database character set holds, the rest stored as "?".
    const bool national = t.t == otype::nvarchar2 || t.t == otype::nchar || t.t == otype::nclob;
    const charset& held = national ? national_charset() : database_charset_of(ctx);
    switch (t.t) {
      case otype::varchar2:
      case otype::nvarchar2:
        if (vt == SQLITE_TEXT && held.unicode() && !t.char_semantics && !national) {
          // Text that fits goes in as it is.
          int n = sqlite3_value_bytes(v);
          if (n == 0) return sqlite3_result_null(ctx);
          if (n > t.size) too_large(col, static_cast<size_t>(n), t.size);
          return sqlite3_result_value(ctx, v);
        }
        [[fallthrough]];
      case otype::char_:
      case otype::nchar: {
        std::string s;
        narrow_to(held, value_text(v), s);
        if (s.empty()) {
          sqlite3_result_null(ctx);  // '' is NULL in Oracle
          return;
        }
        // SQL Language Reference, "Length Semantics": a BYTE length counts
        // bytes of the database character set, a CHAR length characters;
        // the national types always count characters.
        const size_t characters = utf8_length(s);
        const size_t length = t.char_semantics || national ? characters : stored_bytes(held, s);
        if (length > static_cast<size_t>(t.size)) too_large(col, length, t.size);
        if (t.t == otype::char_ || t.t == otype::nchar) s.append(static_cast<size_t>(t.size) - length, ' ');
        result_text(ctx, s);
        return;
      }
      case otype::long_:
      case otype::clob:
      case otype::nclob: {
        std::string s;
        narrow_to(held, value_text(v), s);
        if (s.empty() && t.t == otype::long_) {
          sqlite3_result_null(ctx);
          return;
        }
        result_text(ctx, s);  // an empty CLOB stays empty, not NULL
        return;
      }
      case otype::rowid: {
        std::string s = value_text(v);
        if (!valid_rowid(s)) raise(1410);
        result_text(ctx, s);
        return;
      }
      case otype::bfile: result_text(ctx, value_text(v)); return;
      case otype::number:
      case otype::float_: {
        if (vt == SQLITE_INTEGER && t.t == otype::number && (t.scale == -127 || t.scale >= 0)) {
          // Integers need no rounding; only the precision is checked.
          int64_t i = sqlite3_value_int64(v);
          if (t.prec > 0 && t.scale != -127) {
            uint64_t mag = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
            int digits = 0;
            for (; mag > 0; mag /= 10) ++digits;
            if (digits > t.prec - t.scale) raise(1438);
          }
          return sqlite3_result_int64(ctx, i);
        }
        decnum x = value_number(v);
        if (t.t == otype::float_) {
          round_to_digits(x, static_cast<int>(std::ceil(t.prec * 0.30103)));
        } else if (t.scale != -127) {
          round_to_scale(x, t.scale);
          if (t.prec > 0 && !x.is_zero() && x.exp > t.prec - t.scale) raise(1438);
        }
        result_number(ctx, x);
        return;
      }
      case otype::binary_float:
      case otype::binary_double: {
        double d;
        if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
          d = sqlite3_value_double(v);
        } else {
          std::string s = value_text(v);
          char* end = nullptr;
          d = std::strtod(s.c_str(), &end);
          if (s.empty() || *end != '\0') raise(1722);
        }
        if (t.t == otype::binary_float) d = static_cast<float>(d);
        sqlite3_result_double(ctx, d);
        return;
      }
      case otype::date: {
        if (vt != SQLITE_TEXT) raise(932, "inconsistent datatypes: expected DATE got NUMBER");
        datetime dt = parse_any_date(value_text(v));
        result_text(ctx, store_date(dt));
        return;
      }
      case otype::timestamp:
      case otype::timestamp_tz:
      case otype::timestamp_ltz: {
        if (vt != SQLITE_TEXT) raise(932, "inconsistent datatypes: expected TIMESTAMP got NUMBER");
        std::string s = value_text(v);
        datetime dt;
        if (!parse_stored(s, dt)) dt = parse_with_format(s, "", true);
        validate(dt);
        round_fraction(dt, t.scale);
        result_text(ctx, store_timestamp(dt, t.t == otype::timestamp_tz));
        return;
      }
      case otype::interval_ym: {
        std::string s = value_text(v);
        if (s.size() == 13 && (s[0] == '+' || s[0] == '-') && s[10] == '-') {
          // Stored form: check the leading precision.
          std::string lit = std::string(s[0] == '-' ? "-" : "") + std::to_string(std::atoll(s.substr(1, 9).c_str())) +
                            "-" + std::to_string(std::atoi(s.substr(11).c_str()));
          result_text(ctx, interval_ym_store(lit, t.prec));
        } else {
          result_text(ctx, interval_ym_store(s, t.prec));
        }
        return;
      }
      case otype::interval_ds: {
        std::string s = value_text(v);
        if (s.size() == 29 && (s[0] == '+' || s[0] == '-') && s[10] == ' ') {
          std::string lit = std::string(s[0] == '-' ? "-" : "") + std::to_string(std::atoll(s.substr(1, 9).c_str())) +
                            s.substr(10);
          result_text(ctx, interval_ds_store(lit, t.prec, t.scale));
        } else {
          result_text(ctx, interval_ds_store(s, t.prec, t.scale));
        }
        return;
      }
      case otype::raw:
      case otype::long_raw:
      case otype::blob: {
        std::string bytes;
        if (vt == SQLITE_BLOB) {
          bytes.assign(static_cast<const char*>(sqlite3_value_blob(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
        } else if (!hex_decode(value_text(v), bytes)) {
          raise(1465);
        }
        if (t.t == otype::raw && bytes.size() > static_cast<size_t>(t.size)) too_large(col, bytes.size(), t.size);
        if (bytes.empty() && t.t != otype::blob) {
          sqlite3_result_null(ctx);
          return;
        }
        sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return;
      }
    }
  });
}

void f_to_date(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  guarded(ctx, [&]() {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string text = value_text(argv[0]);
    std::string fmt = argc > 1 ? value_text(argv[1]) : "";
    datetime dt;
    if (fmt.empty() && parse_stored(text, dt)) return result_text(ctx, store_date(dt));
    result_text(ctx, store_date(parse_with_format(text, fmt, false)));
  });
}

void f_to_timestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  guarded(ctx, [&]() {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string text = value_text(argv[0]);
    std::string fmt = argc > 1 ? value_text(argv[1]) : "";
    datetime dt;
    if (fmt.empty() && parse_stored(text, dt)) return result_text(ctx, store_timestamp(dt, false));
    result_text(ctx, store_timestamp(parse_with_format(text, fmt, true), false));
  });
}

void f_to_timestamp_tz(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  guarded(ctx, [&]() {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string text = value_text(argv[0]);
    std::string fmt = argc > 1 ? value_text(argv[1]) : "YYYY-MM-DD HH24:MI:SS.FF TZH:TZM";
    datetime dt = parse_with_format(text, fmt, true);
    result_text(ctx, store_timestamp(dt, true));
  });
}

void f_to_char(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  guarded(ctx, [&]() {
    int vt = sqlite3_value_type(argv[0]);
    if (vt == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string fmt = argc > 1 ? value_text(argv[1]) : "";
    if (vt == SQLITE_TEXT) {
      std::string text = value_text(argv[0]);
      datetime dt;
      if (parse_stored(text, dt)) {
        if (!fmt.empty()) return result_text(ctx, format_with(dt, fmt));
        bool ts = text.size() > 19 && text[19] == '.';
        return result_text(ctx, ts ? format_nls_timestamp(dt, 6, dt.has_tz) : format_nls_date(dt));
      }
      return result_text(ctx, text);
    }
    result_text(ctx, value_text(argv[0]));
  });
}

void f_to_number(sqlite3_context* ctx, int, sqlite3_value** argv) {
  guarded(ctx, [&]() {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    result_number(ctx, value_number(argv[0]));
  });
}

void f_hextoraw(sqlite3_context* ctx, int, sqlite3_value** argv) {
  guarded(ctx, [&]() {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string bytes;
    if (!hex_decode(value_text(argv[0]), bytes)) raise(1465);
    if (bytes.empty()) return sqlite3_result_null(ctx);
    sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  });
}

void f_rawtohex(sqlite3_context* ctx, int, sqlite3_value** argv) {
  guarded(ctx, [&]() {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    result_text(ctx, value_text(argv[0]));
  });
}

void f_cast_to_raw(sqlite3_context* ctx, int, sqlite3_value** argv) {
  guarded(ctx, [&]() {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string s = value_text(argv[0]);
    sqlite3_result_blob(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  });
}

void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool right) {
  guarded(ctx, [&]() {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
      return sqlite3_result_null(ctx);
    std::string s = value_text(argv[0]);
    int64_t n = sqlite3_value_int64(argv[1]);
    std::string with = argc > 2 ? value_text(argv[2]) : " ";
    if (n <= 0 || with.empty()) return sqlite3_result_null(ctx);
    size_t len = static_cast<size_t>(n);
    if (s.size() >= len) {
      s.resize(len);
      return result_text(ctx, s);
    }
    std::string fill;
    fill.reserve(len - s.size());
    while (fill.size() < len - s.size()) fill += with;
    fill.resize(len - s.size());
    result_text(ctx, right ? s + fill : fill + s);
  });
}
void f_rpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { pad(ctx, argc, argv, true); }
void f_lpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { pad(ctx, argc, argv, false); }

void f_empty_clob(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_text(ctx, "", 0, SQLITE_STATIC); }
void f_empty_blob(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_zeroblob(ctx, 0); }

bool same_value(sqlite3_value* a, sqlite3_value* b) {
  int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
  if (ta == SQLITE_NULL || tb == SQLITE_NULL) return ta == tb;  // DECODE matches NULL with NULL
  bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
  if (na && nb) return sqlite3_value_double(a) == sqlite3_value_double(b);
  return value_text(a) == value_text(b);
}

void f_decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 3) return sqlite3_result_error(ctx, "ORA-00938: not enough arguments for function", -1);
  for (int k = 1; k + 1 < argc; k += 2)
    if (same_value(argv[0], argv[k])) return sqlite3_result_value(ctx, argv[k + 1]);
  if (argc % 2 == 0) return sqlite3_result_value(ctx, argv[argc - 1]);
  sqlite3_result_null(ctx);
}

void f_mod(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
    int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
    return sqlite3_result_int64(ctx, b == 0 ? a : a % b);
  }
  double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
  sqlite3_result_double(ctx, b == 0 ? a : std::fmod(a, b));
}

void f_round_trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool round) {
  guarded(ctx, [&]() {
    int vt = sqlite3_value_type(argv[0]);
    if (vt == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (vt == SQLITE_TEXT) {
      datetime dt;
      if (parse_stored(value_text(argv[0]), dt)) {
        // TRUNC(date): midnight of the day.
        dt.hour = dt.minute = dt.second = 0;
        dt.nanos = 0;
        dt.has_tz = false;
        return result_text(ctx, store_date(dt));
      }
    }
    decnum x = value_number(argv[0]);
    int places = argc > 1 ? static_cast<int>(sqlite3_value_int64(argv[1])) : 0;
    if (round) {
      round_to_scale(x, places);
    } else if (!x.is_zero()) {
      int keep = x.exp + places;
      if (keep <= 0) x = decnum{};
      else if (keep < x.n) x.n = keep;
      // Drop trailing zeros left by the cut.
      while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
      if (x.n == 0) x = decnum{};
    }
    result_number(ctx, x);
  });
}
void f_round(sqlite3_context* ctx, int argc, sqlite3_value** argv) { f_round_trunc(ctx, argc, argv, true); }
void f_trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) { f_round_trunc(ctx, argc, argv, false); }

void f_concat(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string s = value_text(argv[0]) + value_text(argv[1]);
  if (s.empty()) return sqlite3_result_null(ctx);
  result_text(ctx, s);
}

void f_bfilename(sqlite3_context* ctx, int, sqlite3_value** argv) {
  result_text(ctx, "BFILENAME('" + value_text(argv[0]) + "', '" + value_text(argv[1]) + "')");
}

void f_nvl2(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[1] : argv[2]);
}

void f_to_clob(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  result_text(ctx, value_text(argv[0]));
}

void f_length(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int vt = sqlite3_value_type(argv[0]);
  if (vt == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (vt == SQLITE_BLOB) return sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
  std::string s = value_text(argv[0]);
  if (s.empty()) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, static_cast<int64_t>(s.size()));
}

void f_initcap(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  std::string s = value_text(argv[0]);
  bool start = true;
  for (char& c : s) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum) {
      if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      else if (!start && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    start = !alnum;
  }
  result_text(ctx, s);
}

// SUBSTR as Oracle counts: a start of 0 is 1, a negative start counts from
// the end, a length below 1 gives NULL (and so does an empty result).
void f_substr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  std::string s = value_text(argv[0]);
  int64_t n = static_cast<int64_t>(s.size());
  int64_t start = static_cast<int64_t>(sqlite3_value_double(argv[1]));
  if (start == 0) start = 1;
  if (start < 0) start = n + start + 1;
  if (start < 1 || start > n) return sqlite3_result_null(ctx);
  int64_t len = n - start + 1;
  if (argc > 2) {
    double want = sqlite3_value_double(argv[2]);
    if (want < 1) return sqlite3_result_null(ctx);
    if (static_cast<int64_t>(want) < len) len = static_cast<int64_t>(want);
  }
  result_text(ctx, s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len)));
}

void f_sysdate(sqlite3_context* ctx, int, sqlite3_value**) { result_text(ctx, store_date(now_local())); }

void f_systimestamp(sqlite3_context* ctx, int, sqlite3_value**) {
  datetime dt = now_local();
  dt.has_tz = true;
  dt.tz_minutes = local_utc_offset_minutes();
  result_text(ctx, store_timestamp(dt, true));
}

}  // namespace

void register_functions(sqlite3* db, session* owner) {
  struct fn {
    const char* name;
    int args;
    void (*f)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
  };
  const fn kFns[] = {
      {"ora_put", 3, ora_put, true},
      {"ora_to_date", 1, f_to_date, true},
      {"ora_to_date", 2, f_to_date, true},
      {"ora_to_date", 3, f_to_date, true},
      {"ora_to_timestamp", 1, f_to_timestamp, true},
      {"ora_to_timestamp", 2, f_to_timestamp, true},
      {"ora_to_timestamp_tz", 1, f_to_timestamp_tz, true},
      {"ora_to_timestamp_tz", 2, f_to_timestamp_tz, true},
      {"ora_to_char", 1, f_to_char, true},
      {"ora_to_char", 2, f_to_char, true},
      {"ora_to_number", 1, f_to_number, true},
      {"ora_hextoraw", 1, f_hextoraw, true},
      {"ora_rawtohex", 1, f_rawtohex, true},
      {"ora_cast_to_raw", 1, f_cast_to_raw, true},
      {"ora_rpad", 2, f_rpad, true},
      {"ora_rpad", 3, f_rpad, true},
      {"ora_lpad", 2, f_lpad, true},
      {"ora_lpad", 3, f_lpad, true},
      {"ora_empty_clob", 0, f_empty_clob, true},
      {"ora_empty_blob", 0, f_empty_blob, true},
      {"ora_decode", -1, f_decode, true},
      {"ora_mod", 2, f_mod, true},
      {"ora_round", 1, f_round, true},
      {"ora_round", 2, f_round, true},
      {"ora_trunc", 1, f_trunc, true},
      {"ora_trunc", 2, f_trunc, true},
      {"ora_concat", 2, f_concat, true},
      {"ora_bfilename", 2, f_bfilename, true},
      {"ora_nvl2", 3, f_nvl2, true},
      {"ora_to_clob", 1, f_to_clob, true},
      {"ora_length", 1, f_length, true},
      {"ora_initcap", 1, f_initcap, true},
      {"ora_substr", 2, f_substr, true},
      {"ora_substr", 3, f_substr, true},
      {"ora_sysdate", 0, f_sysdate, false},
      {"ora_systimestamp", 0, f_systimestamp, false},
  };
  // ora_put needs the session, for its database character set.
  for (const fn& f : kFns)
    sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0),
                               f.f == ora_put ? owner : nullptr, f.f, nullptr, nullptr, nullptr);
  // Oracle's LIKE tells upper from lower case.
  sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
}

}  // namespace oraemu
