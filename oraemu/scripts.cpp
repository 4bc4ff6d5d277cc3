// Splitting a SQL*Plus-style script into statements.
#include <cstring>

#include "oraemu/lexer.h"
#include "oraemu/session.h"

namespace oraemu {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// SQL*Plus commands that are not SQL; their whole line is dropped.
bool sqlplus_command(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  if (i < line.size() && line[i] == '@') return true;
  size_t j = i;
  while (j < line.size() && !blank(line[j]) && line[j] != ';') ++j;
  std::string w = upper(line.substr(i, j - i));
  static const char* const kCommands[] = {"SET",   "PROMPT", "SPOOL", "EXIT",   "QUIT", "WHENEVER", "REM",
                                          "REMARK", "DEFINE", "UNDEFINE", "COLUMN", "TTITLE", "BTITLE", "SHOW",
                                          "PAUSE", "CONNECT", "DESCRIBE", "DESC", "HOST", "ACCEPT"};
  for (const char* c : kCommands)
    if (w == c) {
      // SET TRANSACTION is SQL.
      if (w == "SET") {
        size_t k = j;
        while (k < line.size() && blank(line[k])) ++k;
        if (upper(line.substr(k, 11)) == "TRANSACTION") return false;
      }
      return true;
    }
  return false;
}

}  // namespace

std::vector<script_statement> split_script(std::string_view s) {
  std::vector<script_statement> out;
  std::string cur;
  int line = 1, start_line = 0;
  bool at_line_start = true;
  size_t i = 0;
  auto flush = [&]() {
    size_t b = 0, e = cur.size();
    while (b < e && blank(cur[b])) ++b;
    while (e > b && blank(cur[e - 1])) --e;
    if (e > b) out.push_back({cur.substr(b, e - b), start_line});
    cur.clear();
    start_line = 0;
  };
  while (i < s.size()) {
    if (at_line_start) {
      size_t eol = s.find('\n', i);
      std::string_view ln = s.substr(i, eol == std::string_view::npos ? std::string_view::npos : eol - i);
      std::string_view trimmed = ln;
      while (!trimmed.empty() && blank(trimmed.front())) trimmed.remove_prefix(1);
      while (!trimmed.empty() && blank(trimmed.back())) trimmed.remove_suffix(1);
      bool only_blank_so_far = true;
      for (char c : cur) only_blank_so_far &= blank(c);
      if (trimmed == "/") {
        flush();
        i = eol == std::string_view::npos ? s.size() : eol + 1;
        ++line;
        continue;
      }
      if (only_blank_so_far && sqlplus_command(ln)) {
        cur.clear();
        i = eol == std::string_view::npos ? s.size() : eol + 1;
        ++line;
        continue;
      }
      at_line_start = false;
    }
    char c = s[i];
    if (!blank(c) && start_line == 0) start_line = line;
    if (c == '\'' || c == '"') {
      // Copy the quoted text whole; a ';' inside does not end anything.
      size_t j = i + 1;
      while (j < s.size()) {
        if (s[j] == c) {
          if (j + 1 < s.size() && s[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      size_t end = j < s.size() ? j + 1 : s.size();
      for (size_t k = i; k < end; ++k) line += s[k] == '\n';
      cur.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') cur += s[i++];
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      size_t end = e == std::string_view::npos ? s.size() : e + 2;
      for (size_t k = i; k < end; ++k) line += s[k] == '\n';
      cur.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == ';') {
      flush();
      ++i;
      continue;
    }
    if (c == '\n') {
      ++line;
      at_line_start = true;
    }
    cur += c;
    ++i;
  }
  flush();
  // Statements made only of comments are dropped.
  std::vector<script_statement> kept;
  for (script_statement& st : out) {
    std::vector<token> t;
    try {
      t = lex(st.text);
    } catch (...) {
      kept.push_back(std::move(st));
      continue;
    }
    if (!t.front().is(tok::end)) kept.push_back(std::move(st));
  }
  return kept;
}

}  // namespace oraemu
