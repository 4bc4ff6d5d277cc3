// Parsing of column types, column definitions and constraints.
#include "oraemu/ddl.h"

namespace oraemu::ddl {

// Reads one column type starting at the current identifier and returns it with the cursor just
// past the type. Size, precision and scale start at zero, and each branch sets only what its type
// needs; a word no branch knows raises 902. For example, VARCHAR2(20 CHAR) gives varchar2, size 20
// and char semantics.
coltype parse_type(cursor_t& c) {
  coltype ty;
  ty.prec = 0;
  ty.scale = 0;
  // Reads "(n [CHAR|BYTE])" when present. With no parenthesis it returns dflt, or raises 906 when
  // a size is required, so CHAR alone gets size 1 while VARCHAR2 alone fails.
  auto size_in_parens = [&](int dflt, bool required) -> int {
    if (!c.op("(")) {
      if (required) raise(906);
      return dflt;
    }
    c.next();
    int n = c.integer();
    // Only CHAR sets character semantics; BYTE is consumed and leaves the default.
    if (c.accept("CHAR")) ty.char_semantics = true;
    else c.accept("BYTE");
    c.expect_op(")", 907);
    return n;
  };
  // A quoted name, number or symbol in the type position is refused before any branch is tried.
  if (!c.cur().is(tok::ident)) raise(902);
  std::string w = c.cur().text;
  c.next();
  if (w == "VARCHAR2" || w == "VARCHAR") {
    ty.t = otype::varchar2;
    ty.size = size_in_parens(0, true);
    if (ty.size < 1 || ty.size > 4000) raise(910);
  } else if (w == "NVARCHAR2") {
    ty.t = otype::nvarchar2;
    ty.size = size_in_parens(0, true);
    if (ty.size < 1 || ty.size > 2000) raise(910);
  } else if (w == "CHAR" || w == "CHARACTER") {
    // CHAR VARYING and CHARACTER VARYING are read as varchar2 with a required size.
    if (c.accept("VARYING")) {
      ty.t = otype::varchar2;
      ty.size = size_in_parens(0, true);
    } else {
      ty.t = otype::char_;
      ty.size = size_in_parens(1, false);
      if (ty.size < 1 || ty.size > 2000) raise(910);
    }
  } else if (w == "NCHAR") {
    ty.t = otype::nchar;
    ty.size = size_in_parens(1, false);
    if (ty.size < 1 || ty.size > 1000) raise(910);
  } else if (w == "NUMBER" || w == "NUMERIC" || w == "DECIMAL" || w == "DEC") {
    ty.t = otype::number;
    ty.size = 22;
    // NUMBER with no parenthesis keeps scale -127; NUMERIC, DECIMAL and DEC keep scale 0.
    ty.scale = w == "NUMBER" ? -127 : 0;
    if (c.op("(")) {
      c.next();
      // NUMBER(*) and NUMBER(*,s) leave precision 0 and reset scale to 0 before any scale is read.
      if (c.op("*")) {
        c.next();
        ty.prec = 0;
        ty.scale = 0;
      } else {
        // An explicit precision also resets scale to 0, so NUMBER(10) ends as precision 10, scale
        // 0.
        ty.prec = static_cast<int16_t>(c.integer());
        if (ty.prec < 1 || ty.prec > 38) raise(1727);
        ty.scale = 0;
      }
      if (c.op(",")) {
        c.next();
        // The scale may carry a sign: NUMBER(5,-2) reads '-', then 2, and stores -2, which passes
        // the -84..127 check.
        bool neg = c.op("-");
        if (neg || c.op("+")) c.next();
        int s = c.integer();
        ty.scale = static_cast<int16_t>(neg ? -s : s);
        if (ty.scale < -84 || ty.scale > 127) raise(1728);
      }
      c.expect_op(")", 907);
    }
  } else if (w == "INTEGER" || w == "INT" || w == "SMALLINT") {
    ty.t = otype::number;
    ty.size = 22;
    ty.prec = 0;
    ty.scale = 0;
  } else if (w == "FLOAT" || w == "REAL" || w == "DOUBLE") {
    ty.t = otype::float_;
    ty.size = 22;
    ty.scale = -127;
    // REAL gets 63; FLOAT and DOUBLE PRECISION get 126 unless FLOAT gives its own precision in
    // parentheses.
    ty.prec = w == "REAL" ? 63 : 126;
    if (w == "DOUBLE") c.expect_word("PRECISION", 902);
    if (w == "FLOAT" && c.op("(")) {
      c.next();
      ty.prec = static_cast<int16_t>(c.integer());
      if (ty.prec < 1 || ty.prec > 126) raise(1724, "floating point precision is out of range (1 to 126)");
      c.expect_op(")", 907);
    }
  } else if (w == "BINARY_FLOAT") {
    ty.t = otype::binary_float;
    ty.size = 4;
  } else if (w == "BINARY_DOUBLE") {
    ty.t = otype::binary_double;
    ty.size = 8;
  } else if (w == "DATE") {
    ty.t = otype::date;
    ty.size = 7;
  } else if (w == "TIMESTAMP") {
    ty.t = otype::timestamp;
    // TIMESTAMP keeps its fractional precision in scale, with a default of 6 and a range of 0..9.
    ty.scale = 6;
    if (c.op("(")) {
      c.next();
      ty.scale = static_cast<int16_t>(c.integer());
      if (ty.scale < 0 || ty.scale > 9) raise(30088, "datetime/interval precision is out of range");
      c.expect_op(")", 907);
    }
    if (c.accept("WITH")) {
      // WITH LOCAL TIME ZONE gives timestamp_ltz and WITH TIME ZONE gives timestamp_tz; both forms
      // must end with TIME ZONE.
      if (c.accept("LOCAL")) ty.t = otype::timestamp_ltz;
      else ty.t = otype::timestamp_tz;
      c.expect_word("TIME", 905);
      c.expect_word("ZONE", 905);
    }
    // The size is set only after the WITH clause is read, because only the time-zone form gets 13.
    ty.size = ty.t == otype::timestamp_tz ? 13 : 11;
  } else if (w == "INTERVAL") {
    if (c.accept("YEAR")) {
      ty.t = otype::interval_ym;
      ty.prec = 2;
      // The leading precision defaults to 2 and is not checked here; the shared check after both
      // interval forms limits prec and scale to 0..9.
      if (c.op("(")) {
        c.next();
        ty.prec = static_cast<int16_t>(c.integer());
        c.expect_op(")", 907);
      }
      c.expect_word("TO", 905);
      c.expect_word("MONTH", 905);
      ty.size = 5;
    } else if (c.accept("DAY")) {
      ty.t = otype::interval_ds;
      ty.prec = 2;
      // DAY TO SECOND keeps its fractional-second precision in scale, default 6, read after
      // SECOND.
      ty.scale = 6;
      if (c.op("(")) {
        c.next();
        ty.prec = static_cast<int16_t>(c.integer());
        c.expect_op(")", 907);
      }
      c.expect_word("TO", 905);
      c.expect_word("SECOND", 905);
      if (c.op("(")) {
        c.next();
        ty.scale = static_cast<int16_t>(c.integer());
        c.expect_op(")", 907);
      }
      ty.size = 11;
    } else {
      raise(902);
    }
    if (ty.prec < 0 || ty.prec > 9 || ty.scale < 0 || ty.scale > 9)
      raise(30088, "datetime/interval precision is out of range");
  } else if (w == "RAW") {
    ty.t = otype::raw;
    ty.size = size_in_parens(0, true);
    if (ty.size < 1 || ty.size > 2000) raise(910);
  } else if (w == "LONG") {
    // LONG RAW is read as one type and LONG alone as long_; both have size 0.
    ty.t = c.accept("RAW") ? otype::long_raw : otype::long_;
    ty.size = 0;
  } else if (w == "CLOB") {
    ty.t = otype::clob;
    ty.size = 4000;
  } else if (w == "NCLOB") {
    ty.t = otype::nclob;
    ty.size = 4000;
  } else if (w == "BLOB") {
    ty.t = otype::blob;
    ty.size = 4000;
  } else if (w == "BFILE") {
    ty.t = otype::bfile;
    ty.size = 530;
  } else if (w == "ROWID" || w == "UROWID") {
    ty.t = otype::rowid;
    ty.size = 10;
    // A size group after ROWID or UROWID is consumed and dropped; the size stays 10.
    if (c.op("(")) c.skip_group();
  } else {
    raise(902);
  }
  return ty;
}




// Reads "(a, b, ...)" and returns the names in order. An empty list fails at its first name, and
// on success the cursor ends past ')'.
std::vector<std::string> name_list(cursor_t& c) {
  std::vector<std::string> out;
  c.expect_op("(", 906);
  while (true) {
    out.push_back(c.name());
    if (c.op(",")) {
      c.next();
      continue;
    }
    c.expect_op(")", 907);
    return out;
  }
}

// ENABLE, USING INDEX (...), DEFERRABLE... after a constraint: accepted, not kept.
void skip_constraint_state(cursor_t& c) {
  // Loops until no known state word follows, so these clauses may come in any order and any number
  // of times.
  while (true) {
    if (c.accept("ENABLE") || c.accept("DISABLE") || c.accept("VALIDATE") || c.accept("NOVALIDATE") ||
        c.accept("RELY") || c.accept("NORELY") || c.accept("DEFERRABLE"))
      continue;
    // NOT is consumed only when DEFERRABLE follows it, so a column's later NOT NULL is left for
    // column_definition.
    if (c.word("NOT") && c.at(c.i + 1).word("DEFERRABLE")) {
      c.i += 2;
      continue;
    }
    if (c.accept("INITIALLY")) {
      // The word after INITIALLY is skipped without being checked.
      c.next();
      continue;
    }
    if (c.accept("USING")) {
      c.expect_word("INDEX", 905);
      if (c.op("(")) c.skip_group();
      // After USING INDEX, skips option words until an identifier that starts another constraint
      // or a DEFAULT, or any token that is not an identifier, such as ',' or ')'.
      while (c.cur().is(tok::ident) && !c.word("CONSTRAINT") && !c.word("ENABLE") && !c.word("DISABLE") &&
             !c.word("NOT") && !c.word("PRIMARY") && !c.word("UNIQUE") && !c.word("CHECK") &&
             !c.word("REFERENCES") && !c.word("DEFAULT")) {
        c.next();
        // A number after an option word, or any name after TABLESPACE, is consumed with that word,
        // so a quoted tablespace name does not end the loop.
        if (c.cur().is(tok::number) || (c.cur().is_name() && c.at(c.i - 1).word("TABLESPACE"))) c.next();
      }
      continue;
    }
    return;
  }
}

// Reads REFERENCES [schema.]table [(cols)] [ON DELETE CASCADE | SET NULL]. The schema part is
// dropped, and with no column list ref_cols stays empty.
void references_clause(cursor_t& c, constraint& k) {
  c.expect_word("REFERENCES", 905);
  std::string n = c.name(903);
  if (c.op(".")) {
    c.next();
    n = c.name(903);
  }
  k.ref_table = n;
  if (c.op("(")) k.ref_cols = name_list(c);
  // Without ON DELETE the rule stays at the constraint's default, "NO ACTION".
  if (c.accept("ON")) {
    c.expect_word("DELETE", 905);
    if (c.accept("CASCADE")) {
      k.delete_rule = "CASCADE";
    } else {
      c.expect_word("SET", 905);
      c.expect_word("NULL", 905);
      k.delete_rule = "SET NULL";
    }
  }
}

// Returns the source text between the parentheses of a CHECK, as typed.
std::string check_condition(cursor_t& c) {
  c.expect_op("(", 906);
  size_t from = c.i;
  // Steps back onto '(' so that skip_group counts it as depth 1; afterwards c.i is one past the
  // closing ')'. For CHECK (a > 0) with '(' at token 5, from is 6, skip_group stops at 10, and
  // raw(6, 9) is the text from a up to the ')'.
  c.i = from - 1;
  c.skip_group();
  return c.raw(from, c.i - 1);
}

// One table constraint: [CONSTRAINT n] PRIMARY KEY (..) | UNIQUE (..) |
// FOREIGN KEY (..) REFERENCES .. | CHECK (..)
constraint table_constraint(cursor_t& c) {
  constraint k;
  if (c.accept("CONSTRAINT")) k.name = c.name();
  if (c.accept("PRIMARY")) {
    c.expect_word("KEY", 905);
    k.type = 'P';
    k.cols = name_list(c);
  } else if (c.accept("UNIQUE")) {
    k.type = 'U';
    k.cols = name_list(c);
  } else if (c.accept("FOREIGN")) {
    c.expect_word("KEY", 905);
    k.type = 'R';
    k.cols = name_list(c);
    references_clause(c, k);
  } else if (c.accept("CHECK")) {
    k.type = 'C';
    k.search = check_condition(c);
  } else {
    raise(902);
  }
  // Any trailing state clauses are consumed so that the caller next sees ',' or ')'.
  skip_constraint_state(c);
  return k;
}

// Decides from the first word whether a table constraint or a column definition follows; FOREIGN
// counts only when KEY comes next.
bool starts_constraint(const cursor_t& c) {
  return c.word("CONSTRAINT") || c.word("PRIMARY") || c.word("UNIQUE") || c.word("CHECK") ||
         (c.word("FOREIGN") && c.at(c.i + 1).word("KEY"));
}

// Column definition: name type [DEFAULT expr] [inline constraints].
new_column column_definition(session& s, cursor_t& c, std::vector<constraint>& cons) {
  // Reads the name and type, then loops over DEFAULT and inline constraints until ',' or ')' or
  // the end. Each inline constraint is appended to cons with this column as its only column.
  new_column col;
  col.def.name = c.name();
  col.def.type = parse_type(c);
  // SORT is accepted and has no effect.
  c.accept("SORT");
  while (!c.end() && !c.op(",") && !c.op(")")) {
    if (c.accept("DEFAULT")) {
      // DATA_DEFAULT keeps the text as typed, up to the next clause,
      // blanks and line ends included.
      size_t from = c.i;
      // Counts parentheses so that a ',' or ')' inside the default's own call does not end it; for
      // example, DEFAULT NVL(a, 0) keeps its whole call.
      int depth = 0;
      while (!c.end()) {
        if (depth == 0 && (c.op(",") || c.op(")"))) break;
        // The c.i > from test lets the default begin with one of these words, so DEFAULT NULL
        // keeps "NULL" as its text.
        if (depth == 0 && c.i > from &&
            (c.word("CONSTRAINT") || c.word("NOT") || c.word("NULL") || c.word("PRIMARY") || c.word("UNIQUE") ||
             c.word("CHECK") || c.word("REFERENCES") || c.word("ENABLE") || c.word("DISABLE")))
          break;
        if (c.op("(")) ++depth;
        if (c.op(")")) --depth;
        c.next();
      }
      // DEFAULT followed directly by ',' or ')' or the end raises 936.
      if (c.i == from) raise(936);
      // raw stops at the start of the stopping token, so blanks after the expression stay in the
      // text.
      col.def.default_text = c.raw(from, c.i);
      // The translated text is discarded here; the call matters only because it raises on an
      // expression it cannot translate.
      translate_expression(s, col.def.default_text);  // refuses what could not be evaluated
      continue;
    }
    std::string cname;
    if (c.accept("CONSTRAINT")) cname = c.name();
    constraint k;
    k.name = cname;
    // Every inline constraint covers only this column; the CHECK branch sets it again after
    // parsing its condition.
    k.cols = {col.def.name};
    // NOT NULL is recorded twice: as the column's not_null flag and as a check constraint whose
    // search text is generated.
    if (c.word("NOT") && c.at(c.i + 1).word("NULL")) {
      c.i += 2;
      col.not_null = true;
      k.type = 'C';
      k.not_null = true;
      k.search = quote_ident(col.def.name) + " IS NOT NULL";
    } else if (c.accept("NULL")) {
      // A bare NULL is allowed and adds no constraint.
      skip_constraint_state(c);
      continue;
    } else if (c.accept("PRIMARY")) {
      c.expect_word("KEY", 905);
      k.type = 'P';
    } else if (c.accept("UNIQUE")) {
      k.type = 'U';
    } else if (c.word("REFERENCES")) {
      // REFERENCES is tested here but not consumed, because references_clause expects to read that
      // word itself.
      k.type = 'R';
      references_clause(c, k);
    } else if (c.accept("CHECK")) {
      k.type = 'C';
      k.search = check_condition(c);
      k.cols.clear();
      k.cols.push_back(col.def.name);
    } else {
      raise(907);
    }
    skip_constraint_state(c);
    cons.push_back(std::move(k));
  }
  return col;
}

}  // namespace oraemu::ddl
