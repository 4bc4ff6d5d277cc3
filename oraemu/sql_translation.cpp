// Translation of Oracle queries and DML into SQLite statements.
//
// The translator walks the token stream once. Clause structure (select
// list, FROM items, subqueries) is followed closely enough to resolve table
// names to their storage, give every select-list expression Oracle's column
// heading, and wrap every value written into a table in ora_put, which
// converts it to the column's stored form with Oracle's checks. Expressions
// themselves are copied token by token with identifiers quoted, literals
// rewritten and Oracle functions mapped to the ones registered on the
// connection.
#include <sqlite3.h>

#include <cstring>
#include <functional>

#include "oci/oci_api.h"
#include "oraemu/dates.h"
#include "oraemu/errors.h"
#include "oraemu/lexer.h"
#include "oraemu/session.h"

namespace oraemu {

namespace {

bool is_dictionary_view(std::string_view n) {
  static const char* const kViews[] = {"USER_TABLES",      "USER_TAB_COLUMNS", "USER_CONSTRAINTS",
                                       "USER_CONS_COLUMNS", "USER_INDEXES",     "USER_IND_COLUMNS",
                                       "USER_IND_EXPRESSIONS", "USER_OBJECTS",  "V$VERSION",
                                       "DUAL"};
  for (const char* v : kViews)
    if (n == v) return true;
  return false;
}

// Words that end a select item, a FROM item or a condition at depth 0.
bool is_clause_word(const token& k) {
  static const char* const kWords[] = {"FROM",  "WHERE", "GROUP",   "HAVING", "ORDER",   "UNION", "INTERSECT",
                                       "MINUS", "EXCEPT", "CONNECT", "START", "FOR",     "FETCH", "OFFSET",
                                       "JOIN",  "INNER", "LEFT",    "RIGHT",  "FULL",    "CROSS", "NATURAL",
                                       "ON",    "USING", "INTO",    "VALUES", "SET",     "RETURNING", "MODEL",
                                       "WINDOW"};
  if (k.kind != tok::ident) return false;
  for (const char* w : kWords)
    if (k.text == w) return true;
  return false;
}

bool is_expression_keyword(std::string_view w) {
  static const char* const kWords[] = {"AND",  "OR",   "NOT",  "NULL", "IS",   "IN",   "LIKE", "ESCAPE",
                                       "BETWEEN", "CASE", "WHEN", "THEN", "ELSE", "END", "EXISTS", "ANY",
                                       "ALL",  "SOME", "DISTINCT", "ASC", "DESC", "NULLS", "OVER", "PARTITION",
                                       "BY",   "ROWS", "RANGE", "UNBOUNDED", "PRECEDING", "FOLLOWING", "CURRENT",
                                       "ROW",  "ORDER"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

struct fn_map {
  const char* oracle;
  const char* sqlite;
};

const fn_map kFunctions[] = {
    {"NVL", "coalesce"},          {"TO_DATE", "ora_to_date"},       {"TO_CHAR", "ora_to_char"},
    {"TO_NUMBER", "ora_to_number"}, {"TO_TIMESTAMP", "ora_to_timestamp"}, {"TO_TIMESTAMP_TZ", "ora_to_timestamp_tz"},
    {"HEXTORAW", "ora_hextoraw"}, {"RAWTOHEX", "ora_rawtohex"},     {"RPAD", "ora_rpad"},
    {"LPAD", "ora_lpad"},         {"EMPTY_CLOB", "ora_empty_clob"}, {"EMPTY_BLOB", "ora_empty_blob"},
    {"DECODE", "ora_decode"},     {"MOD", "ora_mod"},               {"TRUNC", "ora_trunc"},
    {"CHR", "char"},              {"CONCAT", "ora_concat"},         {"BFILENAME", "ora_bfilename"},
    {"NVL2", "ora_nvl2"},         {"GREATEST", "max"},              {"LEAST", "min"},
    {"TO_CLOB", "ora_to_clob"},   {"TO_NCLOB", "ora_to_clob"},      {"TO_NCHAR", "ora_to_char"},
    {"LENGTH", "ora_length"},     {"LENGTHB", "ora_length"},        {"ROUND", "ora_round"},
    {"INITCAP", "ora_initcap"},   {"SUBSTR", "ora_substr"},          {"SUBSTRB", "ora_substr"},   {"UTL_RAW.CAST_TO_RAW", "ora_cast_to_raw"},
};

std::string map_function(const std::string& name) {
  for (const fn_map& f : kFunctions)
    if (name == f.oracle) return f.sqlite;
  return name;
}

bool is_number_function(std::string_view n) {
  static const char* const kNum[] = {"COUNT", "SUM",   "AVG",  "LENGTH", "LENGTHB", "ROUND", "TRUNC", "ABS",
                                     "MOD",   "CEIL",  "FLOOR", "SIGN",  "POWER",  "SQRT",  "TO_NUMBER", "INSTR"};
  for (const char* k : kNum)
    if (n == k) return true;
  return false;
}

}  // namespace

class translator {
 public:
  translator(session& s, const std::vector<token>& t, std::string_view src) : s_(s), t_(t), src_(src) {}

  std::string out;
  std::vector<std::pair<std::string, coltype>> hints;

  const token& cur() const { return t_[i_]; }
  const token& at(size_t k) const { return t_[k < t_.size() ? k : t_.size() - 1]; }
  bool word(const char* w) const { return cur().word(w); }
  bool op(const char* o) const { return cur().op_is(o); }
  void emit(std::string_view s) {
    if (!out.empty() && out.back() != ' ' && out.back() != '(' && !s.empty() && s[0] != ')' && s[0] != ',' &&
        s[0] != '.' && out.back() != '.')
      out += ' ';
    out += s;
  }
  void expect_op(const char* o, int code) {
    if (!op(o)) raise(code);
    ++i_;
  }
  bool at_end() const { return cur().is(tok::end); }
  size_t pos() const { return i_; }
  void set_pos(size_t p) { i_ = p; }

  // query := [WITH ...] block { set-op block } [ORDER BY ...] [FETCH ...]
  void query(bool top) {
    if (word("WITH")) with_clause();
    block(top);
    while (word("UNION") || word("INTERSECT") || word("MINUS") || word("EXCEPT")) {
      if (word("MINUS") || word("EXCEPT")) {
        emit("EXCEPT");
      } else {
        emit(cur().text);
      }
      ++i_;
      if (word("ALL")) {
        emit("ALL");
        ++i_;
      }
      block(false);
    }
    if (word("ORDER")) {
      ++i_;
      if (!word("BY")) raise(924, "missing BY keyword");
      ++i_;
      emit("ORDER BY");
      required_expr([](const token& k) { return is_clause_word(k) && !k.word("ORDER"); });
    }
    if (word("FETCH")) {
      // FETCH FIRST n ROWS ONLY
      ++i_;
      if (!word("FIRST") && !word("NEXT")) raise(905);
      ++i_;
      if (!cur().is(tok::number)) raise(936);
      std::string n = cur().text;
      ++i_;
      if (word("ROW") || word("ROWS")) ++i_;
      if (!word("ONLY")) raise(905);
      ++i_;
      emit("LIMIT " + n);
    }
    if (word("FOR")) {
      // FOR UPDATE: nothing to lock in a single-user store.
      while (!at_end() && !op(")")) ++i_;
    }
  }

 private:
  void with_clause() {
    ++i_;
    emit("WITH");
    bool first = true;
    while (true) {
      if (!first) emit(",");
      first = false;
      if (!cur().is_name()) raise(904, "invalid identifier");
      std::string name = cur().text;
      ++i_;
      emit(sql_ident(name));
      ctes_.push_back(name);
      if (op("(")) {
        emit("(");
        ++i_;
        while (!op(")")) {
          if (op(",")) {
            emit(",");
          } else if (cur().is_name()) {
            emit(sql_ident(cur().text));
          } else {
            raise(904, "invalid identifier");
          }
          ++i_;
          if (at_end()) raise(907);
        }
        emit(")");
        ++i_;
      }
      if (!word("AS")) raise(905);
      ++i_;
      emit("AS (");
      expect_op("(", 906);
      query(false);
      expect_op(")", 907);
      emit(")");
      if (!op(",")) break;
      ++i_;
    }
  }

  void block(bool top) {
    if (op("(")) {
      ++i_;
      emit("SELECT * FROM (");
      query(false);
      expect_op(")", 907);
      emit(")");
      return;
    }
    if (!word("SELECT")) raise(928, "missing SELECT keyword");
    ++i_;
    emit("SELECT");
    if (word("DISTINCT") || word("UNIQUE")) {
      emit("DISTINCT");
      ++i_;
    } else if (word("ALL")) {
      ++i_;
    }
    select_list(top);
    if (!word("FROM")) raise(923);
    ++i_;
    emit("FROM");
    from_list();
    if (word("WHERE")) {
      ++i_;
      emit("WHERE");
      required_expr(is_clause_word);
    }
    if (word("CONNECT") || word("START")) raise(3001);
    if (word("GROUP")) {
      ++i_;
      if (!word("BY")) raise(924, "missing BY keyword");
      ++i_;
      emit("GROUP BY");
      required_expr(is_clause_word);
    }
    if (word("HAVING")) {
      ++i_;
      emit("HAVING");
      required_expr(is_clause_word);
    }
  }

  void select_list(bool top) {
    while (true) {
      size_t start = i_;
      if (op("*")) {
        emit("*");
        ++i_;
      } else if (cur().is_name() && at(i_ + 1).op_is(".") && at(i_ + 2).op_is("*")) {
        emit(qualifier(cur().text) + ".*");
        i_ += 3;
      } else {
        // A name right after a complete operand is the item's alias.
        expr([this, start](const token& k) {
          if (k.op_is(",") || is_clause_word(k) || k.word("AS")) return true;
          if (!k.is_name() || (k.kind == tok::ident && is_expression_keyword(k.text))) return false;
          const token& prev = at(i_ - 1);
          bool operand = prev.kind == tok::qident ||
                         (prev.kind == tok::ident && !is_expression_keyword(prev.text)) || prev.is(tok::string) ||
                         prev.is(tok::number) || prev.op_is(")") || prev.word("END") || prev.word("NULL");
          return operand && i_ > start;
        });
        size_t end = i_;
        std::string alias;
        if (word("AS")) {
          ++i_;
          if (!cur().is_name()) raise(923);
          alias = cur().text;
          ++i_;
        } else if (cur().kind == tok::qident || (cur().kind == tok::ident && !is_clause_word(cur()))) {
          alias = cur().text;
          ++i_;
        }
        if (start == end) raise(936);
        if (alias.empty()) alias = heading(start, end);
        emit("AS " + sql_ident(alias));
        if (top) hints.emplace_back(alias, hint(start, end));
      }
      if (!op(",")) break;
      emit(",");
      ++i_;
    }
  }

  // Oracle's heading for an unnamed select-list expression: a plain column
  // is its name; anything else is its text, upper case, without blanks.
  std::string heading(size_t b, size_t e) {
    if (e - b == 1 && t_[b].is_name()) return t_[b].text;
    if (e - b == 3 && t_[b].is_name() && t_[b + 1].op_is(".") && t_[b + 2].is_name()) return t_[b + 2].text;
    std::string h;
    for (size_t k = b; k < e; ++k) {
      std::string_view raw = src_.substr(t_[k].begin, t_[k].end - t_[k].begin);
      if (t_[k].kind == tok::qident || t_[k].kind == tok::string)
        h += raw;
      else
        h += upper(raw);
    }
    return h.size() > 128 ? h.substr(0, 128) : h;
  }

  coltype hint(size_t b, size_t e) {
    if (e - b == 1 && t_[b].is(tok::string)) {
      coltype c;
      c.t = otype::char_;
      c.size = static_cast<int32_t>(t_[b].text.size());
      c.prec = 0;
      c.scale = 0;
      return c;
    }
    if (e - b == 1 && t_[b].is(tok::number)) return number_type();
    if (t_[b].kind == tok::ident && at(b + 1).op_is("(")) {
      // Only when the call spans the whole item.
      int depth = 0;
      size_t k = b + 1;
      for (; k < e; ++k) {
        if (t_[k].op_is("(")) ++depth;
        if (t_[k].op_is(")") && --depth == 0) break;
      }
      if (k + 1 == e) {
        const std::string& f = t_[b].text;
        if (is_number_function(f)) return number_type();
        if (f == "TO_DATE") {
          coltype c;
          c.t = otype::date;
          c.size = 7;
          c.scale = 0;
          return c;
        }
        if (f == "TO_TIMESTAMP") {
          coltype c;
          c.t = otype::timestamp;
          c.scale = 9;
          return c;
        }
        if (f == "EMPTY_CLOB" || f == "TO_CLOB") {
          coltype c;
          c.t = otype::clob;
          return c;
        }
        if (f == "EMPTY_BLOB") {
          coltype c;
          c.t = otype::blob;
          return c;
        }
      }
    }
    if (e - b == 1 && t_[b].word("SYSDATE")) {
      coltype c;
      c.t = otype::date;
      c.scale = 0;
      return c;
    }
    bool arith = false, concat = false;
    int depth = 0;
    for (size_t k = b; k < e; ++k) {
      if (t_[k].op_is("(")) ++depth;
      if (t_[k].op_is(")")) --depth;
      if (depth == 0 && (t_[k].op_is("+") || t_[k].op_is("-") || t_[k].op_is("*") || t_[k].op_is("/"))) arith = true;
      if (t_[k].op_is("||")) concat = true;
    }
    if (arith && !concat) return number_type();
    return expression_type();
  }

  std::string qualifier(const std::string& name) { return sql_ident(name); }

  void from_list() {
    table_ref();
    while (true) {
      if (op(",")) {
        emit(",");
        ++i_;
        table_ref();
        continue;
      }
      bool natural = false;
      std::string join;
      size_t save = i_;
      if (word("NATURAL")) {
        natural = true;
        ++i_;
      }
      if (word("INNER")) {
        join = "INNER JOIN";
        ++i_;
      } else if (word("LEFT") || word("RIGHT") || word("FULL")) {
        join = cur().text + " JOIN";
        ++i_;
        if (word("OUTER")) ++i_;
      } else if (word("CROSS")) {
        join = "CROSS JOIN";
        ++i_;
      }
      if (!word("JOIN")) {
        i_ = save;
        break;
      }
      ++i_;
      emit((natural ? "NATURAL " : "") + (join.empty() ? std::string("JOIN") : join));
      table_ref();
      if (word("ON")) {
        ++i_;
        emit("ON");
        required_expr([](const token& k) { return k.op_is(",") || is_clause_word(k); });
      } else if (word("USING")) {
        ++i_;
        emit("USING");
        expect_op("(", 906);
        emit("(");
        while (!op(")")) {
          if (op(",")) emit(",");
          else if (cur().is_name()) emit(sql_ident(cur().text));
          else raise(904, "invalid identifier");
          ++i_;
          if (at_end()) raise(907);
        }
        ++i_;
        emit(")");
      }
    }
  }

  void table_ref() {
    if (op("(")) {
      ++i_;
      emit("(");
      query(false);
      expect_op(")", 907);
      emit(")");
    } else {
      if (!cur().is_name()) raise(903);
      std::string schema, name = cur().text;
      ++i_;
      if (op(".") && at(i_ + 1).is_name()) {
        schema = name;
        name = at(i_ + 1).text;
        i_ += 2;
      }
      if (op("@")) raise(942);  // database links lead nowhere here
      std::string alias = name;
      emit(resolve(schema, name));
      if (cur().kind == tok::qident || (cur().kind == tok::ident && !is_clause_word(cur()) && !word("AS"))) {
        alias = cur().text;
        ++i_;
      } else if (word("AS") && at(i_ + 1).is_name()) {
        raise(933);  // Oracle takes no AS before a table alias
      }
      emit("AS " + sql_ident(alias));
      return;
    }
    if (cur().kind == tok::qident || (cur().kind == tok::ident && !is_clause_word(cur()))) {
      emit("AS " + sql_ident(cur().text));
      ++i_;
    }
  }

 public:
  // The storage name for a table reference.
  std::string resolve(const std::string& schema, const std::string& name) {
    if (schema.empty())
      for (const std::string& c : ctes_)
        if (c == name) return sql_ident(name);
    if (schema.empty() || schema == s_.user()) {
      std::optional<table_def> t = s_.load_table(name);
      if (t) {
        if (t->kind == "OVERFLOW") raise(25191);
        s_.ensure_temp_storage(*t);
        return quote_ident(t->storage());
      }
    }
    if ((schema.empty() || schema == "SYS" || schema == "PUBLIC") && is_dictionary_view(name)) {
      return sql_ident(name);
    }
    raise(942);
  }


  // An expression that must not be empty (ORA-00936).
  void required_expr(const std::function<bool(const token&)>& stop) {
    size_t before = i_;
    expr(stop);
    if (i_ == before) raise(936);
  }

  // Copies an expression up to a token at depth 0 that `stop` accepts, or
  // an unmatched ')', or the end.
  void expr(const std::function<bool(const token&)>& stop) {
    std::string prev_word;
    while (!at_end()) {
      const token& k = cur();
      if (k.op_is(")")) return;
      if (stop(k)) return;
      if (k.op_is("(")) {
        if (at(i_ + 1).op_is("+") && at(i_ + 2).op_is(")")) raise(3001);  // old outer-join syntax
        ++i_;
        emit("(");
        if (word("SELECT") || word("WITH")) {
          query(false);
        } else {
          expr([](const token&) { return false; });
        }
        expect_op(")", 907);
        out += ")";
        continue;
      }
      term(prev_word);
      prev_word = k.kind == tok::ident ? k.text : "";
    }
  }

 private:
  // Whether the token before the current one is a minus sign that negates
  // it (one with no operand before it) and was the last thing emitted.
  bool after_unary_minus() const {
    if (i_ == 0 || !at(i_ - 1).op_is("-") || out.empty() || out.back() != '-') return false;
    if (i_ == 1) return true;
    const token& before = at(i_ - 2);
    if (before.kind == tok::op) return !before.op_is(")");
    // A keyword that ends an operand (END, NULL) makes it a subtraction,
    // as does any name or literal.
    if (before.kind == tok::ident)
      return (is_expression_keyword(before.text) && !before.word("END") && !before.word("NULL")) ||
             is_clause_word(before) || before.word("SELECT");
    return false;
  }

  void term(const std::string& prev) {
    const token& k = cur();
    switch (k.kind) {
      case tok::string:
        emit(k.text.empty() ? "NULL" : sql_literal(k.text));  // '' is NULL in Oracle
        ++i_;
        return;
      case tok::number: {
        std::string n = k.text;
        int digits = 0;
        bool plain = true;
        for (char c : n) {
          if (c >= '0' && c <= '9') ++digits;
          else plain = false;
        }
        // SQLite reads long literals as doubles; keep their digits in text.
        if ((plain && digits <= 18) || digits <= 15) {
          emit(n);
        } else if (after_unary_minus()) {
          // The sign goes into the text too: SQLite would negate the text
          // as a double, losing digits past the 15th.
          out.pop_back();
          while (!out.empty() && out.back() == ' ') out.pop_back();
          emit(sql_literal("-" + n));
        } else {
          emit(sql_literal(n));
        }
        ++i_;
        return;
      }
      case tok::op: {
        const std::string& o = k.text;
        if (o == "!=" || o == "^=") emit("<>");
        else if (o == ":") raise(1008);
        else if (o == ";") raise(911);
        else if (o == "**" || o == ":=" || o == "=>" || o == "@") raise(3001);
        else if (o == ".") out += ".";
        else emit(o);
        ++i_;
        return;
      }
      case tok::qident:
        emit(sql_ident(k.text));
        ++i_;
        return;
      case tok::ident: break;
      case tok::end: return;
    }
    const std::string& w = k.text;
    // Qualified column (a.b, a.b.c): each part is a name, never a keyword.
    if (at(i_ + 3).op_is("(") && at(i_ + 4).op_is("+") && at(i_ + 5).op_is(")")) raise(3001);  // t.c(+)
    if (at(i_ + 1).op_is(".") && at(i_ + 2).kind == tok::ident && at(i_ + 3).op_is("(")) {
      // A packaged function such as UTL_RAW.CAST_TO_RAW(...).
      std::string name = w + "." + at(i_ + 2).text;
      std::string f = map_function(name);
      if (f == name) raise_invalid_identifier(quote_ident(w) + "." + quote_ident(at(i_ + 2).text));
      emit(f);
      i_ += 3;
      return;
    }
    if (at(i_ + 1).op_is(".") && (at(i_ + 2).is_name() || at(i_ + 2).op_is("*"))) {
      emit(sql_ident(w));
      ++i_;
      while (op(".") && (at(i_ + 1).is_name() || at(i_ + 1).op_is("*"))) {
        out += ".";
        out += at(i_ + 1).op_is("*") ? std::string("*") : sql_ident(at(i_ + 1).text);
        i_ += 2;
      }
      return;
    }
    if ((w == "FIRST" || w == "LAST") && prev == "NULLS") {
      emit(w);
      ++i_;
      return;
    }
    if (is_expression_keyword(w)) {
      emit(w);
      ++i_;
      return;
    }
    if (w == "DATE" && at(i_ + 1).is(tok::string)) {
      datetime dt = parse_with_format(at(i_ + 1).text, "YYYY-MM-DD", false);
      emit(sql_literal(store_date(dt)));
      i_ += 2;
      return;
    }
    if (w == "TIMESTAMP" && at(i_ + 1).is(tok::string)) {
      emit(sql_literal(timestamp_literal(at(i_ + 1).text)));
      i_ += 2;
      return;
    }
    if (w == "INTERVAL" && at(i_ + 1).is(tok::string)) {
      std::string text = at(i_ + 1).text;
      i_ += 2;
      emit(sql_literal(interval_literal(text)));
      return;
    }
    if (w == "SYSDATE" || w == "CURRENT_DATE") {
      emit("ora_sysdate()");
      ++i_;
      return;
    }
    if (w == "SYSTIMESTAMP" || w == "CURRENT_TIMESTAMP" || w == "LOCALTIMESTAMP") {
      emit("ora_systimestamp()");
      ++i_;
      return;
    }
    if (w == "USER" && !at(i_ + 1).op_is("(")) {
      emit(sql_literal(s_.user()));
      ++i_;
      return;
    }
    if (w == "ROWNUM" || w == "LEVEL" || w == "PRIOR" || w == "ROWID" || w == "CONNECT_BY_ROOT") raise(3001);
    if (at(i_ + 1).op_is("(")) {
      if (w == "CAST" || w == "EXTRACT" || w == "TREAT" || w == "XMLTYPE") raise(3001);
      emit(map_function(w));
      ++i_;
      return;
    }
    emit(sql_ident(w));
    ++i_;
  }

  static std::string timestamp_literal(const std::string& text) {
    std::string body = text;
    bool tz = false;
    int tzmin = 0;
    size_t sp = body.rfind(' ');
    if (sp != std::string::npos && sp + 1 < body.size() && (body[sp + 1] == '+' || body[sp + 1] == '-')) {
      std::string z = body.substr(sp + 1);
      int h = 0, m = 0;
      if (std::sscanf(z.c_str() + 1, "%d:%d", &h, &m) < 1) raise(1882);
      tz = true;
      tzmin = (h * 60 + m) * (z[0] == '-' ? -1 : 1);
      body = body.substr(0, sp);
    }
    datetime dt = parse_with_format(body, "YYYY-MM-DD HH24:MI:SS.FF", true);
    dt.has_tz = tz;
    dt.tz_minutes = tzmin;
    return store_timestamp(dt, tz);
  }

  // INTERVAL '...' YEAR[(p)] [TO MONTH] | MONTH | DAY[(p)] [TO SECOND[(f)]]
  std::string interval_literal(const std::string& text) {
    auto precision = [&](int dflt) {
      int p = dflt;
      if (op("(")) {
        p = std::atoi(at(i_ + 1).text.c_str());
        i_ += 3;
      }
      return p;
    };
    if (word("YEAR")) {
      ++i_;
      int lead = precision(2);
      if (word("TO")) {
        i_ += 2;  // TO MONTH
        return interval_ym_store(text, lead);
      }
      return interval_ym_store(text + "-0", lead);
    }
    if (word("MONTH")) {
      ++i_;
      precision(2);
      long months = std::atol(text.c_str());
      char buf[32];
      std::snprintf(buf, sizeof buf, "%ld-%ld", months / 12, months % 12 < 0 ? -(months % 12) : months % 12);
      return interval_ym_store(buf, 9);
    }
    if (word("DAY")) {
      ++i_;
      int lead = precision(2);
      int frac = 6;
      if (word("TO")) {
        ++i_;
        ++i_;  // HOUR | MINUTE | SECOND
        frac = precision(6);
      }
      return interval_ds_store(text, lead, frac);
    }
    raise(3001);
  }

  session& s_;
  const std::vector<token>& t_;
  std::string_view src_;
  size_t i_ = 0;
  std::vector<std::string> ctes_;
};

namespace {

// A query, possibly in parentheses or after a WITH clause.
bool starts_query(const token& first) { return first.word("SELECT") || first.word("WITH") || first.op_is("("); }

uint16_t stmt_type_of(const token& first) {
  if (starts_query(first)) return OCI_STMT_SELECT;
  if (first.word("UPDATE")) return OCI_STMT_UPDATE;
  if (first.word("DELETE")) return OCI_STMT_DELETE;
  if (first.word("INSERT")) return OCI_STMT_INSERT;
  if (first.word("CREATE")) return OCI_STMT_CREATE;
  if (first.word("DROP")) return OCI_STMT_DROP;
  if (first.word("ALTER")) return OCI_STMT_ALTER;
  if (first.word("BEGIN")) return OCI_STMT_BEGIN;
  if (first.word("DECLARE")) return OCI_STMT_DECLARE;
  return 0;
}

// ora_put(value, 'declared type', 'column for messages')
std::string put_call(const std::string& value_sql, const table_def& t, const column_def& c) {
  return "ora_put(" + value_sql + ", " + sql_literal(encode_decl(c.type)) + ", " +
         sql_literal(quote_ident(t.owner) + "." + quote_ident(t.name) + "." + quote_ident(c.name)) + ")";
}

std::string translate_default(session& s, const column_def& c) {
  std::vector<token> dt = lex(c.default_text);
  translator d(s, dt, c.default_text);
  d.expr([](const token&) { return false; });
  return d.out;
}

table_def target_table(session& s, const std::vector<token>& t, size_t& i) {
  if (!t[i].is_name()) raise(903);
  std::string schema, name = t[i].text;
  ++i;
  if (t[i].op_is(".") && t[i + 1].is_name()) {
    schema = name;
    name = t[i + 1].text;
    i += 2;
  }
  if (!schema.empty() && schema != s.user()) raise(942);
  std::optional<table_def> td = s.load_table(name);
  if (!td) {
    if (is_dictionary_view(name)) raise(1031, "insufficient privileges");
    raise(942);
  }
  if (td->kind == "OVERFLOW") raise(25191);
  if (td->kind == "VIEW") raise(1732, "data manipulation operation not legal on this view");
  s.ensure_temp_storage(*td);
  return *td;
}

// Statements accepted and ignored: every statement commits on its own here;
// sessions have no settings the stand-in honours; nobody else needs grants.
bool is_ignored_statement(const std::vector<token>& t) {
  const token& first = t.front();
  return first.word("COMMIT") || first.word("ROLLBACK") || first.word("SAVEPOINT") ||
         (first.word("ALTER") && t[1].word("SESSION")) || (first.word("SET") && t[1].word("TRANSACTION")) ||
         first.word("GRANT") || first.word("REVOKE") || first.word("ANALYZE");
}

// Statements the stand-in does not run (ORA-03001).
bool is_unsupported_statement(const token& first) {
  return first.word("BEGIN") || first.word("DECLARE") || first.word("MERGE") || first.word("CALL") ||
         first.word("EXPLAIN") || first.word("LOCK");
}

// The columns an INSERT names after its table, or every visible one when it
// names none; `i` is left on the token after the list.
std::vector<const column_def*> insert_columns(const table_def& td, const std::vector<token>& t, size_t& i) {
  std::vector<const column_def*> cols;
  if (!t[i].op_is("(") || t[i + 1].word("SELECT") || t[i + 1].word("WITH")) {
    for (const column_def& cd : td.cols)
      if (!cd.hidden) cols.push_back(&cd);
    return cols;
  }
  ++i;
  while (true) {
    if (!t[i].is_name()) raise(928, "missing SELECT keyword");
    const column_def* cd = td.find(t[i].text);
    if (!cd) raise_invalid_identifier(quote_ident(t[i].text));
    for (const column_def* seen : cols)
      if (seen == cd) raise(957);
    cols.push_back(cd);
    ++i;
    if (t[i].op_is(",")) {
      ++i;
      continue;
    }
    if (!t[i].op_is(")")) raise(907);
    ++i;
    return cols;
  }
}

// The values of a query's rows, kept apart from the tables they came from.
class row_snapshot {
 public:
  row_snapshot() = default;
  row_snapshot(const row_snapshot&) = delete;
  row_snapshot& operator=(const row_snapshot&) = delete;
  ~row_snapshot() {
    for (sqlite3_value* v : values_) sqlite3_value_free(v);
  }
  // False when memory ran out.
  bool keep(sqlite3_value* v) {
    sqlite3_value* copy = sqlite3_value_dup(v);
    if (!copy) return false;
    values_.push_back(copy);
    return true;
  }
  sqlite3_value* at(size_t i) const { return values_[i]; }
  size_t size() const { return values_.size(); }

 private:
  std::vector<sqlite3_value*> values_;
};

// Inserts one bound row; `value(k)` gives the k-th column's value.
template <typename Value>
void insert_row(session* s, sqlite3_stmt* ins, int n, Value value) {
  sqlite3_reset(ins);
  for (int k = 0; k < n; ++k) sqlite3_bind_value(ins, k + 1, value(k));
  int irc = sqlite3_step(ins);
  if (irc != SQLITE_DONE) {
    sqlite3_reset(ins);
    s->raise_sqlite(irc);
  }
}

// The rows of an INSERT ... SELECT copied one bound row at a time from the
// source query into the compiled INSERT; answers the rows inserted. When
// the query reads the table it fills (`snapshot`), its rows are all read
// before the first is inserted: Oracle's statement-level read consistency
// has a query see the data as it was when its statement began, never the
// rows the statement itself adds (Oracle Database Concepts, Data
// Concurrency and Consistency). Stepping SQLite's query while inserting
// would read the new rows too, without end.
std::function<uint64_t()> copy_rows(session* s, std::shared_ptr<sqlite3_stmt> source, sqlite3_stmt* ins,
                                    int n, bool snapshot) {
  return [s, source, ins, n, snapshot]() -> uint64_t {
    uint64_t rows = 0;
    sqlite3_reset(source.get());
    sqlite3_stmt* src = source.get();
    row_snapshot kept;
    int rc;
    while ((rc = sqlite3_step(src)) == SQLITE_ROW) {
      if (snapshot) {
        for (int k = 0; k < n; ++k)
          if (!kept.keep(sqlite3_column_value(src, k))) {
            sqlite3_reset(src);
            s->raise_sqlite(SQLITE_NOMEM);
          }
        continue;
      }
      insert_row(s, ins, n, [src](int k) { return sqlite3_column_value(src, k); });
      ++rows;
    }
    if (rc != SQLITE_DONE) {
      sqlite3_reset(src);
      s->raise_sqlite(rc);
    }
    if (!snapshot) return rows;
    sqlite3_reset(src);
    for (size_t row = 0; n > 0 && row * static_cast<size_t>(n) < kept.size(); ++row) {
      const size_t first = row * static_cast<size_t>(n);
      insert_row(s, ins, n, [&kept, first](int k) { return kept.at(first + static_cast<size_t>(k)); });
      ++rows;
    }
    return rows;
  };
}

// Whether preparing a statement reads a given table (the authorizer sees
// every column read, through views too).
struct table_reads {
  std::string storage;
  bool read = false;
};

int note_table_read(void* data, int action, const char* table, const char*, const char*, const char*) {
  auto* reads = static_cast<table_reads*>(data);
  if (action == SQLITE_READ && table && reads->storage == table) reads->read = true;
  return SQLITE_OK;
}

}  // namespace

// What an INSERT writes: its table, the columns it lists, the start of the
// SQLite statement up to "VALUES (", and the defaults of the columns it
// leaves out (", value" each, to close the values with).
struct insert_plan {
  table_def table;
  std::vector<const column_def*> cols;
  std::string head;
  std::string default_values;
};

std::unique_ptr<cursor> session::prepare(std::string_view sql) {
  std::vector<token> t = lex(sql);
  std::unique_ptr<cursor> c(new cursor(*this));
  const token& first = t.front();
  if (first.is(tok::end)) raise(900);
  c->stmt_type_ = stmt_type_of(first);

  if (first.word("ALTER") && t[1].word("SESSION")) {
    alter_session(t);
    c->kind_ = cursor::kind::noop;
    return c;
  }
  if (is_ignored_statement(t)) {
    c->kind_ = cursor::kind::noop;
    return c;
  }
  if (is_unsupported_statement(first)) raise(3001);

  if (is_ddl(t)) {
    c->kind_ = cursor::kind::ddl;
    c->action_ = plan_ddl(*this, t, sql, c->stmt_type_);
    return c;
  }
  if (starts_query(first)) {
    prepare_query(*c, t, sql);
  } else if (first.word("INSERT")) {
    prepare_insert(*c, t, sql);
  } else if (first.word("UPDATE")) {
    prepare_update(*c, t, sql);
  } else if (first.word("DELETE")) {
    prepare_delete(*c, t, sql);
  } else {
    raise(900);
  }
  return c;
}

void session::alter_session(const std::vector<token>& t) {
  size_t i = 2;
  if (!t[i].word("SET")) raise(922);
  ++i;
  nls_locale numeric = numeric_;
  while (!t[i].is(tok::end)) {
    if (t[i].kind != tok::ident || !t[i + 1].op_is("=")) raise(922);
    const std::string& name = t[i].text;
    const token& value = t[i + 2];
    if (value.is(tok::end)) raise(922);
    if (name == "NLS_NUMERIC_CHARACTERS") {
      if (!value.is(tok::string) || !valid_numeric_characters(value.text)) raise(12705);
      numeric.decimal = value.text[0];
      numeric.group = value.text[1];
    }
    i += 3;
  }
  numeric_ = numeric;
}

void session::compile(cursor& c, const std::string& sqlite_sql) {
  if (sqlite3_prepare_v2(db_, sqlite_sql.c_str(), static_cast<int>(sqlite_sql.size()), &c.st_, nullptr) !=
      SQLITE_OK)
    raise_sqlite(0);
}

void session::prepare_query(cursor& c, const std::vector<token>& t, std::string_view sql) {
  translator tr(*this, t, sql);
  tr.query(true);
  if (!tr.at_end()) {
    if (tr.cur().op_is(";")) raise(911);
    raise(933);
  }
  c.kind_ = cursor::kind::query;
  compile(c, tr.out);
  // Columns SQLite gives no declared type take the type the translator
  // guessed for the select-list entry of that heading.
  int n = sqlite3_column_count(c.st_);
  std::vector<bool> used(tr.hints.size(), false);
  for (int k = 0; k < n; ++k) {
    column_desc d;
    const char* name = sqlite3_column_name(c.st_, k);
    d.name = name ? decode_ident(name) : "";
    const char* decl = sqlite3_column_decltype(c.st_, k);
    if (!decl || !decode_decl(decl, d.type)) {
      d.type = decl ? number_type() : expression_type();
      for (size_t h = 0; h < tr.hints.size(); ++h)
        if (!used[h] && tr.hints[h].first == d.name) {
          used[h] = true;
          d.type = tr.hints[h].second;
          break;
        }
    }
    if (d.type.is_lob() || d.type.is_long()) c.long_or_lob_ = true;
    c.cols_.push_back(std::move(d));
  }
}

void session::prepare_insert(cursor& c, const std::vector<token>& t, std::string_view sql) {
  size_t i = 1;
  if (!t[i].word("INTO")) raise(925, "missing INTO keyword");
  ++i;
  insert_plan plan{target_table(*this, t, i), {}, {}, {}};
  const table_def& td = plan.table;
  if (t[i].kind == tok::ident && !t[i].word("VALUES") && !t[i].word("SELECT") && !t[i].word("WITH")) ++i;  // alias
  plan.cols = insert_columns(td, t, i);
  // Columns left out take their defaults.
  std::string default_cols;
  for (const column_def& cd : td.cols) {
    if (cd.hidden || cd.default_text.empty()) continue;
    bool listed = false;
    for (const column_def* l : plan.cols) listed |= l == &cd;
    if (listed) continue;
    default_cols += ", " + sql_ident(cd.name);
    plan.default_values += ", " + put_call(translate_default(*this, cd), td, cd);
  }
  plan.head = "INSERT INTO " + quote_ident(td.storage()) + " (";
  for (size_t k = 0; k < plan.cols.size(); ++k) plan.head += (k ? ", " : "") + sql_ident(plan.cols[k]->name);
  plan.head += default_cols + ") VALUES (";
  c.kind_ = cursor::kind::dml;

  if (t[i].word("VALUES")) {
    prepare_insert_values(c, t, sql, i + 1, plan);
  } else {
    prepare_insert_select(c, t, sql, i, plan);
  }
}

// INSERT ... VALUES (...): `i` is on the token after VALUES.
void session::prepare_insert_values(cursor& c, const std::vector<token>& t, std::string_view sql, size_t i,
                                    const insert_plan& plan) {
  if (!t[i].op_is("(")) raise(906);
  ++i;
  translator tv(*this, t, sql);
  tv.set_pos(i);
  std::string body = plan.head;
  for (size_t k = 0;; ++k) {
    tv.out.clear();
    size_t before = tv.pos();
    tv.expr([](const token& x) { return x.op_is(","); });
    if (tv.pos() == before) raise(936);
    if (k >= plan.cols.size()) raise(913);
    body += (k ? ", " : "") + put_call(tv.out, plan.table, *plan.cols[k]);
    if (tv.cur().op_is(",")) {
      tv.set_pos(tv.pos() + 1);
      continue;
    }
    if (!tv.cur().op_is(")")) raise(907);
    tv.set_pos(tv.pos() + 1);
    if (k + 1 < plan.cols.size()) raise(947);
    break;
  }
  if (!tv.at_end()) raise(tv.cur().op_is(";") ? 911 : 933);
  body += plan.default_values + ")";
  compile(c, body);
}

// INSERT ... SELECT: the rows of the query go through the same
// conversions, one bound row at a time. `i` is on the query (or the
// parenthesis around it).
void session::prepare_insert_select(cursor& c, const std::vector<token>& t, std::string_view sql, size_t i,
                                    const insert_plan& plan) {
  translator tq(*this, t, sql);
  tq.set_pos(i);
  bool paren = t[i].op_is("(");
  if (paren) tq.set_pos(i + 1);
  if (!tq.cur().word("SELECT") && !tq.cur().word("WITH")) raise(928, "missing SELECT keyword");
  tq.query(false);
  if (paren) {
    if (!tq.cur().op_is(")")) raise(907);
    tq.set_pos(tq.pos() + 1);
  }
  if (!tq.at_end()) raise(tq.cur().op_is(";") ? 911 : 933);
  sqlite3_stmt* src = nullptr;
  table_reads reads{plan.table.storage()};
  sqlite3_set_authorizer(db_, note_table_read, &reads);
  const int prepared = sqlite3_prepare_v2(db_, tq.out.c_str(), static_cast<int>(tq.out.size()), &src, nullptr);
  sqlite3_set_authorizer(db_, nullptr, nullptr);
  if (prepared != SQLITE_OK) raise_sqlite(0);
  int n = sqlite3_column_count(src);
  if (static_cast<size_t>(n) > plan.cols.size()) {
    sqlite3_finalize(src);
    raise(913);
  }
  if (static_cast<size_t>(n) < plan.cols.size()) {
    sqlite3_finalize(src);
    raise(947);
  }
  std::string body = plan.head;
  for (size_t k = 0; k < plan.cols.size(); ++k)
    body += (k ? ", " : "") + put_call("?" + std::to_string(k + 1), plan.table, *plan.cols[k]);
  body += plan.default_values + ")";
  if (sqlite3_prepare_v2(db_, body.c_str(), static_cast<int>(body.size()), &c.st_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(src);
    raise_sqlite(0);
  }
  c.action_ = copy_rows(this, std::shared_ptr<sqlite3_stmt>(src, sqlite3_finalize), c.st_, n, reads.read);
}

void session::prepare_update(cursor& c, const std::vector<token>& t, std::string_view sql) {
  size_t i = 1;
  table_def td = target_table(*this, t, i);
  std::string alias = td.name;
  if (t[i].is_name() && !t[i].word("SET")) alias = t[i++].text;
  if (!t[i].word("SET")) raise(971, "missing SET keyword");
  ++i;
  translator tu(*this, t, sql);
  tu.set_pos(i);
  std::string body = "UPDATE " + quote_ident(td.storage()) + " AS " + sql_ident(alias) + " SET ";
  for (bool first_set = true;; first_set = false) {
    if (tu.cur().op_is("(")) raise(3001);
    std::string col = tu.cur().text;
    if (!tu.cur().is_name()) raise(904, "invalid identifier");
    tu.set_pos(tu.pos() + 1);
    if (tu.cur().op_is(".") && col == alias) {
      col = tu.at(tu.pos() + 1).text;
      tu.set_pos(tu.pos() + 2);
    }
    const column_def* cd = td.find(col);
    if (!cd) raise_invalid_identifier(quote_ident(col));
    if (!tu.cur().op_is("=")) raise(927, "missing equal sign");
    tu.set_pos(tu.pos() + 1);
    tu.out.clear();
    tu.expr([](const token& x) { return x.op_is(",") || x.word("WHERE") || x.word("RETURNING"); });
    body += (first_set ? "" : ", ") + sql_ident(cd->name) + " = " + put_call(tu.out, td, *cd);
    if (!tu.cur().op_is(",")) break;
    tu.set_pos(tu.pos() + 1);
  }
  if (tu.cur().word("WHERE")) {
    tu.set_pos(tu.pos() + 1);
    tu.out.clear();
    tu.expr(is_clause_word);
    body += " WHERE " + tu.out;
  }
  if (!tu.at_end()) raise(tu.cur().op_is(";") ? 911 : 933);
  c.kind_ = cursor::kind::dml;
  compile(c, body);
}

void session::prepare_delete(cursor& c, const std::vector<token>& t, std::string_view sql) {
  size_t i = 1;
  if (t[i].word("FROM")) ++i;
  table_def td = target_table(*this, t, i);
  std::string alias = td.name;
  if (t[i].is_name() && !t[i].word("WHERE")) alias = t[i++].text;
  std::string body = "DELETE FROM " + quote_ident(td.storage()) + " AS " + sql_ident(alias);
  translator tw(*this, t, sql);
  tw.set_pos(i);
  if (tw.cur().word("WHERE")) {
    tw.set_pos(i + 1);
    tw.expr(is_clause_word);
    body += " WHERE " + tw.out;
  }
  if (!tw.at_end()) raise(tw.cur().op_is(";") ? 911 : 933);
  c.kind_ = cursor::kind::dml;
  compile(c, body);
}

// Used by CREATE VIEW: the SQLite text of a query.
std::string translate_query(session& s, const std::vector<token>& t, size_t start, std::string_view sql) {
  translator tr(s, t, sql);
  tr.set_pos(start);
  tr.query(true);
  if (!tr.at_end()) raise(tr.cur().op_is(";") ? 911 : 933);
  return tr.out;
}

// Used by CREATE TABLE to check a default and by INSERT to apply it.
std::string translate_expression(session& s, std::string_view text) {
  std::vector<token> t = lex(text);
  translator tr(s, t, text);
  tr.expr([](const token&) { return false; });
  if (!tr.at_end()) raise(tr.cur().op_is(")") ? 907 : 933);
  return tr.out;
}

}  // namespace oraemu
