// A scanner over the command-line arguments: each argument is matched
// against a table of option prefixes, and the text after the prefix is its
// value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One option: its id and the prefix that selects it ("--dest="). A table of
// options ends with an entry whose prefix is empty or null.
struct tk_cmd_option {
  int32_t id;
  const char* prefix;
};

class tk_cmdli {
 public:
  // At most this many arguments may match no option; one more is an
  // internal error.
  static constexpr int max_unmatched = 20;

  // Starts at the argument after the program name and analyses it at once.
  // The option table is borrowed and must outlive the scanner.
  tk_cmdli(int argc, const char* const* argv, const tk_cmd_option* options);

  // True while an argument remains to be looked at.
  bool has_current() const { return left_ > 0; }
  // Moves to the next argument and analyses it. An internal error when no
  // argument remains.
  void next();

  // The id of the option the current argument matched; -1 when it matched
  // none. The first entry of the table whose prefix begins the argument
  // wins; the comparison is exact and case-sensitive.
  int32_t current_id() const { return id_; }
  // The text after the matched prefix (empty for options without a value).
  // An internal error when no argument remains.
  const std::string& current_value() const;

  int unmatched_count() const { return static_cast<int>(unmatched_.size()); }
  const std::vector<std::string>& unmatched() const { return unmatched_; }

 private:
  void analyse();

  const tk_cmd_option* options_;
  const char* const* cursor_;
  int32_t left_;
  int32_t id_ = -1;
  std::string value_;
  std::vector<std::string> unmatched_;
};
