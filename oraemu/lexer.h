// Oracle's lexical rules: identifiers (unquoted ones fold to upper case,
// quoted ones keep their case and may hold doubled quotes), string literals
// with doubled quotes and q'[...]' quoting, numbers, operators and comments.
#ifndef TARNWELL_ORAEMU_LEXER_H
#define TARNWELL_ORAEMU_LEXER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace oraemu {

enum class tok { ident, qident, string, number, op, end };

struct token {
  tok kind = tok::end;
  std::string text;    // ident: upper case; qident: unquoted name; string: value; op: the operator
  size_t begin = 0;    // byte range in the statement text
  size_t end = 0;
  bool national = false;  // N'...' literal

  bool is(tok k) const { return kind == k; }
  // An unquoted word (keyword or identifier) equal to w (w in upper case).
  bool word(std::string_view w) const { return kind == tok::ident && text == w; }
  bool op_is(std::string_view o) const { return kind == tok::op && text == o; }
  bool is_name() const { return kind == tok::ident || kind == tok::qident; }
};

// Splits a statement into tokens; the last one is tok::end. Raises
// ORA-01756 (unterminated string), ORA-01740 (unterminated quoted name),
// ORA-01741 (empty quoted name), ORA-00911 (a character SQL does not use).
std::vector<token> lex(std::string_view sql);

// ASCII upper case, bytes above 127 unchanged.
std::string upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

// Names as SQLite sees them. SQLite matches names without regard to case
// and Oracle matches them exactly, so every lower-case letter is written
// with a '^' before it (and '^' itself as "^^"): upper-case names stay as
// they are, and names that differ only in case stay apart. The result is
// quoted. decode_ident turns a name SQLite reports back into Oracle's.
std::string sql_ident(std::string_view oracle_name);
std::string decode_ident(std::string_view sqlite_name);

// A text as a SQL string literal: in single quotes, each quote doubled.
// SQLite and Oracle read it alike.
std::string sql_literal(std::string_view text);

// Words Oracle reserves: they cannot name a table or column unquoted.
bool is_reserved(std::string_view upper_word);

}  // namespace oraemu

#endif
