// Every internal-error code the product raises, and a scan of the product
// sources that keeps the table true.
//
// An internal error's code spells "<source>\<line>" in hexadecimal; users
// quote it in bug reports, so no code may change by accident. The scan reads
// the product folders and collects the location of every internal-error
// site; the set it finds must equal the table, so a code that is changed,
// added, dropped or moved to another source name fails here until the table
// is changed with it.
//
// The scan is plain text searching: comments are blanked first, and sites
// are looked for outside string literals. It knows these forms (spaces as
// written here):
//   constexpr char NAME[] = "source";   a source name, declared in the file
//   constexpr int NAME = 40;            a line, declared in the file
//   const int NAME = cond ? A : B;      one of two lines, A and B each a
//                                       number or a line name
//   TK_ASSERT_AT(cond, SOURCE, LINE)    a site: the name directly followed by
//   tk_mail_assertion(SOURCE, LINE)     its parenthesis, SOURCE and LINE its
//   require_gui_thread(SOURCE, LINE)    last two arguments
// SOURCE must be a source name declared in the same file: a string literal is
// refused, so every source name lives in one named constant. LINE is a
// number, a line name or a choice between two (the same "cond ? A : B"). A
// name means its first declaration in the file. The few places that pass on
// their caller's location (the macro, the exception's constructor, the GUI
// thread check) are listed in kForwarders; any other site the scan cannot
// read fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tk/exceptions.h"

namespace {

struct code_row {
  const char* source;
  int line;
  const char* digits;  // what follows "code=" in the message users see
};

const code_row kCodes[] = {
    {"dbf_db", 22, "6462665f64625c3232"},
    {"dbf_db", 46, "6462665f64625c3436"},
    {"dbf_db", 52, "6462665f64625c3532"},
    {"dbf_db", 61, "6462665f64625c3631"},
    {"dbf_db", 124, "6462665f64625c313234"},
    {"dbf_db", 150, "6462665f64625c313530"},
    {"dbf_db", 151, "6462665f64625c313531"},
    {"dbf_memo", 52, "6462665f6d656d6f5c3532"},
    {"dbf_memo", 202, "6462665f6d656d6f5c323032"},
    {"dbf_memo", 232, "6462665f6d656d6f5c323332"},
    {"dbf_rec", 328, "6462665f7265635c333238"},
    {"dbf_rec", 341, "6462665f7265635c333431"},
    {"dbf_vali", 53, "6462665f76616c695c3533"},
    {"dbf_vali", 120, "6462665f76616c695c313230"},
    {"g_f_dlg", 24, "675f665f646c675c3234"},
    {"g_wiz_pg", 14, "675f77697a5f70675c3134"},
    {"g_wiz_pg", 67, "675f77697a5f70675c3637"},
    {"g_wiz_pg", 71, "675f77697a5f70675c3731"},
    {"g_wiz_sh", 58, "675f77697a5f73685c3538"},
    {"g_wiz_sh", 160, "675f77697a5f73685c313630"},
    {"g_wiz_sh", 217, "675f77697a5f73685c323137"},
    {"g_wiz_sh", 218, "675f77697a5f73685c323138"},
    {"g_wiz_sh", 225, "675f77697a5f73685c323235"},
    {"ole_date", 266, "6f6c655f646174655c323636"},
    {"ole_var", 387, "6f6c655f7661725c333837"},
    {"ole_var", 419, "6f6c655f7661725c343139"},
    {"ole_var", 460, "6f6c655f7661725c343630"},
    {"ole_var", 587, "6f6c655f7661725c353837"},
    {"ole_var", 653, "6f6c655f7661725c363533"},
    {"ole_var", 682, "6f6c655f7661725c363832"},
    {"ole_var", 694, "6f6c655f7661725c363934"},
    {"ole_var", 729, "6f6c655f7661725c373239"},
    {"ora_db", 190, "6f72615f64625c313930"},
    {"ora_db", 210, "6f72615f64625c323130"},
    {"ora_engi", 60, "6f72615f656e67695c3630"},
    {"ora_engi", 145, "6f72615f656e67695c313435"},
    {"ora_engi", 163, "6f72615f656e67695c313633"},
    {"ora_engi", 265, "6f72615f656e67695c323635"},
    {"ora_engi", 282, "6f72615f656e67695c323832"},
    {"ora_qres", 50, "6f72615f717265735c3530"},
    {"ora_qres", 78, "6f72615f717265735c3738"},
    {"ora_qres", 91, "6f72615f717265735c3931"},
    {"ora_tab", 413, "6f72615f7461625c343133"},
    {"ora_tab", 421, "6f72615f7461625c343231"},
    {"ora_type", 69, "6f72615f747970655c3639"},
    {"ora_type", 94, "6f72615f747970655c3934"},
    {"ora_type", 363, "6f72615f747970655c333633"},
    {"over_dlg", 88, "6f7665725f646c675c3838"},
    {"tarnwell_conv", 46, "7461726e77656c6c5f636f6e765c3436"},
    {"tarnwell_conv", 125, "7461726e77656c6c5f636f6e765c313235"},
    {"tarnwell_conv", 262, "7461726e77656c6c5f636f6e765c323632"},
    {"tk_cmdli", 40, "746b5f636d646c695c3430"},
    {"tk_cmdli", 52, "746b5f636d646c695c3532"},
    {"tk_cmdli", 70, "746b5f636d646c695c3730"},
    {"tk_errco", 43, "746b5f657272636f5c3433"},
    {"tk_file", 20, "746b5f66696c655c3230"},
    {"tk_file", 63, "746b5f66696c655c3633"},
    {"tk_fname", 28, "746b5f666e616d655c3238"},
    {"tk_fname", 36, "746b5f666e616d655c3336"},
    {"tk_regk", 64, "746b5f7265676b5c3634"},
    {"tk_regk", 98, "746b5f7265676b5c3938"},
    {"tk_regk", 115, "746b5f7265676b5c313135"},
    {"tk_regk", 116, "746b5f7265676b5c313136"},
    {"tk_regk", 132, "746b5f7265676b5c313332"},
    {"tk_regk", 139, "746b5f7265676b5c313339"},
    {"tk_regk", 140, "746b5f7265676b5c313430"},
    {"tk_singl", 35, "746b5f73696e676c5c3335"},
    {"tk_singl", 46, "746b5f73696e676c5c3436"},
    {"tk_singl", 59, "746b5f73696e676c5c3539"},
    {"tk_singl", 66, "746b5f73696e676c5c3636"},
    {"tk_threa", 60, "746b5f74687265615c3630"},
    {"tk_threa", 64, "746b5f74687265615c3634"},
    {"tk_threa", 67, "746b5f74687265615c3637"},
    {"tk_threa", 95, "746b5f74687265615c3935"},
    {"tk_threa", 110, "746b5f74687265615c313130"},
    {"tk_utils", 82, "746b5f7574696c735c3832"},
    {"tk_utils", 440, "746b5f7574696c735c343430"},
    {"udb_db", 27, "7564625f64625c3237"},
    {"udb_db", 44, "7564625f64625c3434"},
    {"udb_db", 70, "7564625f64625c3730"},
    {"udb_idx", 127, "7564625f6964785c313237"},
    {"udb_rel", 122, "7564625f72656c5c313232"},
    {"udb_sche", 108, "7564625f736368655c313038"},
    {"udb_sche", 113, "7564625f736368655c313133"},
    {"udb_sche", 244, "7564625f736368655c323434"},
    {"w_ora", 22, "775f6f72615c3232"},
};

// The folders whose sources ship in the programs, and the folders inside
// them that do not.
const char* const kProductFolders[] = {"tk",     "values", "udb",   "dbf",    "ora",
                                       "engine", "agent",  "gui2",  "common", "wizard"};
const std::set<std::string> kSkippedFolders = {"tests", "fuzz", "bench", "shots"};

// Sites that pass on a location they are given, as "file: call" with the
// call's white space collapsed.
const std::set<std::string> kForwarders = {
    "tk/exceptions.h: TK_ASSERT_AT(cond, source, line)",
    "tk/exceptions.h: tk_mail_assertion(source, line)",
    "tk/exceptions.h: tk_mail_assertion(const std::string& source, int line)",
    "tk/exceptions.cpp: tk_mail_assertion(const std::string& source, int line)",
    "gui2/window_services.h: require_gui_thread(const char* source, int line)",
    "gui2/window_services.cpp: require_gui_thread(const char* source, int line)",
    "gui2/window_services.cpp: TK_ASSERT_AT(on_gui_thread(), source, line)",
};

const char* const kSiteNames[] = {"TK_ASSERT_AT", "tk_mail_assertion", "require_gui_thread"};

using location = std::pair<std::string, int>;

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool is_name(const std::string& text) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text)
    if (!is_name_char(c)) return false;
  return true;
}

bool is_number(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string collapse_spaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return trim(out);
}

// Where the quoted text or character constant opening at i ends (the index
// of its closing quote).
std::size_t literal_end(const std::string& text, std::size_t i) {
  const char quote = text[i];
  for (++i; i < text.size() && text[i] != quote && text[i] != '\n'; ++i)
    if (text[i] == '\\') ++i;
  return i;
}

// A quote opens a character constant unless it separates digits (1'000).
bool opens_char_constant(const std::string& text, std::size_t i) {
  return text[i] == '\'' && !(i > 0 && is_name_char(text[i - 1]));
}

// The text with every comment blanked out, and the insides of string and
// character literals too when asked. Line breaks stay, so positions still
// give line numbers.
std::string blanked(std::string text, bool blank_literals) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"' || opens_char_constant(text, i)) {
      const std::size_t end = literal_end(text, i);
      if (blank_literals)
        for (std::size_t k = i + 1; k < end; ++k) text[k] = ' ';
      i = end;
    } else if (text.compare(i, 2, "//") == 0) {
      for (; i < text.size() && text[i] != '\n'; ++i) text[i] = ' ';
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = std::min(text.find("*/", i + 2), text.size() - 2) + 2;
      for (; i < end; ++i)
        if (text[i] != '\n') text[i] = ' ';
      --i;
    }
  }
  return text;
}

// Where the name occurs as a whole word from position from on, or npos.
std::size_t find_word(const std::string& text, const std::string& name, std::size_t from = 0) {
  for (std::size_t at = text.find(name, from); at != std::string::npos;
       at = text.find(name, at + 1)) {
    if (at > 0 && is_name_char(text[at - 1])) continue;
    if (at + name.size() < text.size() && is_name_char(text[at + name.size()])) continue;
    return at;
  }
  return std::string::npos;
}

// The arguments of the call whose "(" is at open, split at its own commas,
// and where its ")" is; npos when the parentheses do not close.
std::pair<std::vector<std::string>, std::size_t> call_arguments(const std::string& text,
                                                                std::size_t open) {
  std::vector<std::string> arguments(1);
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || opens_char_constant(text, i)) {
      const std::size_t end = literal_end(text, i);
      arguments.back() += text.substr(i, end - i + 1);
      i = end;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (depth == 0) {
      for (auto& a : arguments) a = trim(a);
      return {arguments, i};
    }
    if (depth == 1 && c == ',')
      arguments.emplace_back();
    else if (depth > 1 || c != '(')
      arguments.back() += c;
  }
  return {{}, std::string::npos};
}

// One product file, read for its locations.
class source_file {
 public:
  source_file(std::string name, const std::string& text)
      : name_(std::move(name)), text_(blanked(text, false)), code_(blanked(text, true)) {}

  // Adds the locations of the file's sites to found (with where they are)
  // and what could not be read to errors; notes the forwarders it meets.
  void scan(std::map<location, std::vector<std::string>>& found, std::vector<std::string>& errors,
            std::set<std::string>& forwarders_seen) const {
    for (const char* site : kSiteNames) {
      for (std::size_t at = find_word(code_, site); at != std::string::npos;
           at = find_word(code_, site, at + 1)) {
        const std::size_t open = at + std::string(site).size();
        if (open >= code_.size() || code_[open] != '(') continue;
        const auto [arguments, close] = call_arguments(code_, open);
        const std::string where = name_ + ":" + std::to_string(line_of(at));
        if (close == std::string::npos) {
          errors.push_back(where + ": unclosed call");
          continue;
        }
        const std::string call = collapse_spaces(text_.substr(at, close - at + 1));
        if (kForwarders.count(name_ + ": " + call)) {
          forwarders_seen.insert(name_ + ": " + call);
          continue;
        }
        std::string error;
        const std::string source =
            arguments.size() < 2 ? "" : source_name(arguments[arguments.size() - 2], error);
        const std::vector<int> lines =
            error.empty() && arguments.size() >= 2 ? line_numbers(arguments.back(), error, 0)
                                                   : std::vector<int>{};
        if (arguments.size() < 2) error = "fewer than two arguments";
        if (!error.empty()) {
          errors.push_back(where + ": " + error + " in " + call);
          continue;
        }
        for (int line : lines) found[{source, line}].push_back(where);
      }
    }
  }

 private:
  int line_of(std::size_t at) const {
    return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + at, '\n'));
  }

  // The text of a source-name constant: NAME[] = "text".
  std::string source_name(const std::string& argument, std::string& error) const {
    if (!is_name(argument)) {
      error = "source " + argument + " is not a named constant";
      return "";
    }
    for (std::size_t at = find_word(text_, argument); at != std::string::npos;
         at = find_word(text_, argument, at + 1)) {
      const std::string declaration = argument + "[] = \"";
      if (text_.compare(at, declaration.size(), declaration) != 0) continue;
      const std::size_t begin = at + declaration.size();
      return text_.substr(begin, text_.find('"', begin) - begin);
    }
    error = "no declaration " + argument + "[] = \"...\" in the file";
    return "";
  }

  // The line or lines an expression stands for: a number, a line name
  // (int NAME = ...;) or a choice "cond ? A : B".
  std::vector<int> line_numbers(const std::string& expression, std::string& error,
                                int depth) const {
    const std::string e = trim(expression);
    if (depth > 4) {
      error = "line names nested too deep at " + e;
      return {};
    }
    if (const std::size_t question = e.find('?'); question != std::string::npos) {
      const std::size_t colon = e.find(':', question);
      if (colon == std::string::npos) {
        error = "choice without ':' in " + e;
        return {};
      }
      std::vector<int> lines = line_numbers(e.substr(question + 1, colon - question - 1), error,
                                            depth + 1);
      for (int line : line_numbers(e.substr(colon + 1), error, depth + 1)) lines.push_back(line);
      return lines;
    }
    if (is_number(e)) return {std::stoi(e)};
    if (is_name(e)) {
      for (std::size_t at = find_word(text_, e); at != std::string::npos;
           at = find_word(text_, e, at + 1)) {
        if (at < 4 || text_.compare(at - 4, 4, "int ") != 0 ||
            text_.compare(at + e.size(), 3, " = ") != 0)
          continue;
        const std::size_t begin = at + e.size() + 3;
        return line_numbers(text_.substr(begin, text_.find(';', begin) - begin), error,
                            depth + 1);
      }
      error = "no declaration int " + e + " = ...; in the file";
      return {};
    }
    error = "line " + e + " is neither a number nor a line name";
    return {};
  }

  std::string name_;
  std::string text_;  // comments blanked, for declarations and messages
  std::string code_;  // literals blanked too, for finding sites
};

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool is_source_file(const std::filesystem::path& path) {
  return path.extension() == ".cpp" || path.extension() == ".h";
}

TEST(LocationCodes, TableSpellsEachLocationAsUsersSeeIt) {
  std::set<location> seen;
  for (const auto& row : kCodes) {
    SCOPED_TRACE(std::string(row.source) + "\\" + std::to_string(row.line));
    EXPECT_TRUE(seen.insert({row.source, row.line}).second) << "listed twice";
    EXPECT_EQ(tk_mail_assertion::location_code(row.source, row.line), row.digits);
    const tk_mail_assertion e(row.source, row.line);
    EXPECT_EQ(e.message(), std::string("Internal error: \ncode=") + row.digits);
    EXPECT_EQ(e.level(), el_internal);
  }
}

TEST(LocationCodes, ProductSourcesRaiseExactlyTheCodesOfTheTable) {
  const char* root = std::getenv("TARNWELL_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "TARNWELL_SOURCE_DIR names the source tree";

  std::map<location, std::vector<std::string>> found;
  std::vector<std::string> errors;
  std::set<std::string> forwarders_seen;
  for (const char* folder : kProductFolders) {
    const std::filesystem::path top = std::filesystem::path(root) / folder;
    ASSERT_TRUE(std::filesystem::is_directory(top)) << top;
    for (auto it = std::filesystem::recursive_directory_iterator(top);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && kSkippedFolders.count(it->path().filename().string())) {
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file() || !is_source_file(it->path())) continue;
      const std::string name = it->path().lexically_relative(root).generic_string();
      source_file(name, read_all(it->path())).scan(found, errors, forwarders_seen);
    }
  }

  for (const auto& error : errors) ADD_FAILURE() << "unreadable internal-error site " << error;
  for (const auto& forwarder : kForwarders)
    EXPECT_TRUE(forwarders_seen.count(forwarder)) << "listed forwarder not found: " << forwarder;

  std::set<location> table;
  for (const auto& row : kCodes) table.insert({row.source, row.line});
  for (const auto& [code, where] : found)
    EXPECT_TRUE(table.count(code)) << "code " << code.first << "\\" << code.second << " raised at "
                                   << where.front() << " is not in the table";
  for (const auto& code : table)
    EXPECT_TRUE(found.count(code)) << "code " << code.first << "\\" << code.second
                                   << " of the table is raised nowhere";
}

// The scanner itself, on small texts: what it reads and what it refuses.
TEST(LocationCodes, ScannerReadsTheDocumentedFormsAndRefusesOthers) {
  struct {
    const char* text;
    std::set<location> codes;
    std::size_t errors;
  } cases[] = {
      {"constexpr char kLocation[] = \"x_mod\";\n"
       "void f() { TK_ASSERT_AT(a(1, 2) && b, kLocation, 12); }\n"
       "void g() { throw tk_mail_assertion(kLocation, 13); }\n",
       {{"x_mod", 12}, {"x_mod", 13}}, 0},
      {"constexpr char kLocation[] = \"x_mod\";\n"
       "constexpr int line_named = 40;\n"
       "const int line = c ? line_named : 41;\n"
       "void f() { require_gui_thread(kLocation, line); }\n",
       {{"x_mod", 40}, {"x_mod", 41}}, 0},
      {"constexpr char kLocation[] = \"x_mod\";\n"
       "// TK_ASSERT_AT(a, \"commented\", 1);\n"
       "/* tk_mail_assertion(\"commented\", 2) */\n"
       "const char* s = \"tk_mail_assertion(kLocation, 3)\";\n"
       "void f() { TK_ASSERT_AT(c == '\"', kLocation, 1'0); }\n",
       {}, 1},
      {"void f() { throw tk_mail_assertion(\"x_mod\", 5); }\n", {}, 1},
      {"void f() { throw tk_mail_assertion(kUndeclared, 5); }\n", {}, 1},
      {"constexpr char kLocation[] = \"x_mod\";\n"
       "void f() { throw tk_mail_assertion(kLocation, current_line()); }\n",
       {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::map<location, std::vector<std::string>> found;
    std::vector<std::string> errors;
    std::set<std::string> forwarders_seen;
    source_file("x/sample.cpp", c.text).scan(found, errors, forwarders_seen);
    std::set<location> codes;
    for (const auto& [code, where] : found) codes.insert(code);
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(errors.size(), c.errors);
  }
}

}  // namespace
