// tarnwell_run_sql CONNECT USER PASSWORD SCRIPT: runs a script of SQL
// statements and PL/SQL blocks through the Oracle client the agent loads
// (TARNWELL_OCI_LIBRARY, libclntsh.so, ...), then commits. scripts/
// oracle-check makes and drops its schema with it, on a real Oracle and on
// the stand-in alike.
//
// A statement ends at a line holding only "/", or at a line ending with
// ";" outside a PL/SQL block. Two comment lines give a statement a role:
//   -- may fail        its failure is ignored (a DROP of what may not exist)
//   -- otherwise       it runs only when the statement before it failed
//                      with ORA-03001 (unimplemented feature), which is how
//                      the stand-in, running no PL/SQL, refuses a block; the
//                      failure it replaces is then no error.
// Exit status 0, or 1 with "tarnwell_run_sql: line N: <error>" on standard
// error at the first failure.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ora/catalog.h"
#include "ora/query_results.h"
#include "ora/session.h"
#include "tk/exceptions.h"

namespace {

constexpr int32_t kUnimplemented = 3001;

struct statement {
  std::string text;
  int line = 0;
  bool may_fail = false;
  bool otherwise = false;
};

bool starts_with_word(const std::string& text, const char* word) {
  std::size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string::npos) return false;
  for (std::size_t k = 0; word[k]; ++k, ++i)
    if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != word[k]) return false;
  return i == text.size() || !std::isalnum(static_cast<unsigned char>(text[i]));
}

std::vector<statement> split(std::istream& in) {
  std::vector<statement> out;
  statement current;
  std::string line;
  int number = 0;
  auto finish = [&]() {
    if (current.text.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(current);
    current = statement();
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool empty_so_far = current.text.find_first_not_of(" \t\r\n") == std::string::npos;
    if (line == "/") {
      finish();
      continue;
    }
    if (empty_so_far && line == "-- may fail") {
      current.may_fail = true;
      continue;
    }
    if (empty_so_far && line == "-- otherwise") {
      current.otherwise = true;
      continue;
    }
    if (empty_so_far && (line.empty() || line.rfind("--", 0) == 0)) continue;
    if (empty_so_far) current.line = number;
    const bool block = starts_with_word(current.text.empty() ? line : current.text, "DECLARE") ||
                       starts_with_word(current.text.empty() ? line : current.text, "BEGIN");
    if (!block && !line.empty() && line.back() == ';') {
      line.pop_back();
      current.text += line;
      finish();
      continue;
    }
    current.text += line;
    current.text += '\n';
  }
  finish();
  return out;
}

void run(const std::string& text) {
  ora_stmt stmt;
  stmt.prepare(text);
  stmt.execute(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: tarnwell_run_sql CONNECT USER PASSWORD SCRIPT\n");
    return 2;
  }
  std::ifstream file(argv[4]);
  if (!file) {
    std::fprintf(stderr, "tarnwell_run_sql: cannot read %s\n", argv[4]);
    return 2;
  }
  const std::vector<statement> statements = split(file);
  ora_engine engine;
  int line = 0;
  try {
    std::unique_ptr<ora_database> database = engine.open_db(argv[1], argv[2], argv[3]);
    int32_t last_failure = 0;
    for (const statement& s : statements) {
      line = s.line;
      if (s.otherwise && last_failure != kUnimplemented) continue;
      last_failure = 0;
      try {
        run(s.text);
      } catch (const tk_exception& e) {
        last_failure = ora_error_number(e.code());
        if (s.may_fail) continue;
        // A failure that a following "-- otherwise" statement replaces.
        const std::size_t next = static_cast<std::size_t>(&s - statements.data()) + 1;
        if (last_failure == kUnimplemented && next < statements.size() && statements[next].otherwise) continue;
        throw;
      }
    }
    line = 0;
    run("COMMIT");
  } catch (const tk_exception& e) {
    std::string message = e.message();
    while (!message.empty() && message.back() == '\n') message.pop_back();
    std::fprintf(stderr, "tarnwell_run_sql: line %d: %s\n", line, message.c_str());
    if (!e.detail().empty()) std::fprintf(stderr, "%s\n", e.detail().c_str());
    return 1;
  }
  return 0;
}
