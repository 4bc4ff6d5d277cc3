#include "oraemu/lexer.h"

#include <algorithm>
#include <array>

#include "oraemu/errors.h"

namespace oraemu {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

namespace {

bool is_alpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(unsigned char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '$' || c == '#'; }

// q'X...X' quoting: the closing delimiter of an opening bracket is its pair.
char closing_of(char open) {
  switch (open) {
    case '[': return ']';
    case '{': return '}';
    case '(': return ')';
    case '<': return '>';
    default: return open;
  }
}

}  // namespace

std::vector<token> lex(std::string_view s) {
  std::vector<token> out;
  size_t i = 0;
  const size_t n = s.size();
  while (true) {
    // Whitespace and comments.
    while (i < n) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++i;
      } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        while (i < n && s[i] != '\n') ++i;
      } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        size_t e = s.find("*/", i + 2);
        i = e == std::string_view::npos ? n : e + 2;
      } else {
        break;
      }
    }
    token t;
    t.begin = i;
    if (i >= n) {
      t.kind = tok::end;
      t.end = n;
      out.push_back(std::move(t));
      return out;
    }
    unsigned char c = static_cast<unsigned char>(s[i]);

    // N'..', Q'..', NQ'..' literals before ordinary identifiers.
    size_t j = i;
    bool national = false;
    if ((s[j] == 'n' || s[j] == 'N') && j + 1 < n && (s[j + 1] == '\'' || s[j + 1] == 'q' || s[j + 1] == 'Q')) {
      if (s[j + 1] == '\'' || (j + 2 < n && s[j + 2] == '\'')) {
        national = true;
        ++j;
      }
    }
    if ((s[j] == 'q' || s[j] == 'Q') && j + 2 < n && s[j + 1] == '\'') {
      char open = s[j + 2];
      char close = closing_of(open);
      size_t k = j + 3;
      while (k + 1 < n && !(s[k] == close && s[k + 1] == '\'')) ++k;
      if (k + 1 >= n) raise(1756);
      t.kind = tok::string;
      t.text.assign(s.substr(j + 3, k - (j + 3)));
      t.national = national;
      i = k + 2;
      t.end = i;
      out.push_back(std::move(t));
      continue;
    }
    if (s[j] == '\'') {
      size_t k = j + 1;
      std::string v;
      while (true) {
        if (k >= n) raise(1756);
        if (s[k] == '\'') {
          if (k + 1 < n && s[k + 1] == '\'') {
            v += '\'';
            k += 2;
            continue;
          }
          break;
        }
        v += s[k++];
      }
      t.kind = tok::string;
      t.text = std::move(v);
      t.national = national;
      i = k + 1;
      t.end = i;
      out.push_back(std::move(t));
      continue;
    }

    if (is_alpha(c)) {
      size_t k = i + 1;
      while (k < n && is_ident_char(static_cast<unsigned char>(s[k]))) ++k;
      t.kind = tok::ident;
      t.text = upper(s.substr(i, k - i));
      i = k;
    } else if (c == '"') {
      size_t k = i + 1;
      std::string v;
      while (true) {
        if (k >= n) raise(1740);
        if (s[k] == '"') {
          if (k + 1 < n && s[k + 1] == '"') {
            v += '"';
            k += 2;
            continue;
          }
          break;
        }
        v += s[k++];
      }
      if (v.empty()) raise(1741);
      t.kind = tok::qident;
      t.text = std::move(v);
      i = k + 1;
    } else if (is_digit(c) || (c == '.' && i + 1 < n && is_digit(static_cast<unsigned char>(s[i + 1])))) {
      size_t k = i;
      while (k < n && is_digit(static_cast<unsigned char>(s[k]))) ++k;
      if (k < n && s[k] == '.' && !(k + 1 < n && s[k + 1] == '.')) {
        ++k;
        while (k < n && is_digit(static_cast<unsigned char>(s[k]))) ++k;
      }
      if (k < n && (s[k] == 'e' || s[k] == 'E')) {
        size_t m = k + 1;
        if (m < n && (s[m] == '+' || s[m] == '-')) ++m;
        if (m < n && is_digit(static_cast<unsigned char>(s[m]))) {
          k = m;
          while (k < n && is_digit(static_cast<unsigned char>(s[k]))) ++k;
        }
      }
      t.kind = tok::number;
      t.text.assign(s.substr(i, k - i));
      // 1.5f / 2d: binary float and double literals.
      if (k < n && (s[k] == 'f' || s[k] == 'F' || s[k] == 'd' || s[k] == 'D') &&
          !(k + 1 < n && is_ident_char(static_cast<unsigned char>(s[k + 1]))))
        ++k;
      i = k;
    } else {
      static const std::array<std::string_view, 9> two = {"||", "<>", "!=", "^=", "<=", ">=", ":=", "=>", "**"};
      t.kind = tok::op;
      bool done = false;
      if (i + 1 < n) {
        std::string_view p = s.substr(i, 2);
        for (std::string_view o : two)
          if (p == o) {
            t.text.assign(p);
            i += 2;
            done = true;
            break;
          }
      }
      if (!done) {
        if (std::string_view("()+-*/,.;=<>:@%|").find(static_cast<char>(c)) == std::string_view::npos) raise(911);
        t.text.assign(1, static_cast<char>(c));
        ++i;
      }
    }
    t.end = i;
    out.push_back(std::move(t));
  }
}

std::string sql_ident(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 8);
  out += '"';
  for (char c : name) {
    if ((c >= 'a' && c <= 'z') || c == '^') out += '^';
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

std::string sql_literal(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

std::string decode_ident(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '^' && i + 1 < s.size()) {
      char c = s[++i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      out += c;
    } else {
      char c = s[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      out += c;
    }
  }
  return out;
}

bool is_reserved(std::string_view w) {
  static const char* const kWords[] = {
      "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY", "CHAR", "CHECK",
      "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE", "CURRENT", "DATE", "DECIMAL", "DEFAULT",
      "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "EXCLUSIVE", "EXISTS", "FILE", "FLOAT", "FOR", "FROM",
      "GRANT", "GROUP", "HAVING", "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INITIAL", "INSERT",
      "INTEGER", "INTERSECT", "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS", "MLSLABEL",
      "MODE", "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT", "NULL", "NUMBER", "OF", "OFFLINE", "ON",
      "ONLINE", "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR", "PUBLIC", "RAW", "RENAME", "RESOURCE", "REVOKE",
      "ROW", "ROWID", "ROWNUM", "ROWS", "SELECT", "SESSION", "SET", "SHARE", "SIZE", "SMALLINT", "START",
      "SUCCESSFUL", "SYNONYM", "SYSDATE", "TABLE", "THEN", "TO", "TRIGGER", "UID", "UNION", "UNIQUE", "UPDATE",
      "USER", "VALIDATE", "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER", "WHERE", "WITH"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

}  // namespace oraemu
