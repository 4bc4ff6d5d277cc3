#include "tk/command_line.h"

#include <cstring>

#include "tk/exceptions.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "tk_cmdli";

namespace {
// Source lines named by the internal errors of this file.
constexpr int line_next_past_end = 40;
constexpr int line_too_many_unmatched = 52;
constexpr int line_value_past_end = 70;
}  // namespace

tk_cmdli::tk_cmdli(int argc, const char* const* argv, const tk_cmd_option* options)
    : options_(options), cursor_(argv ? argv + 1 : nullptr), left_(argc > 1 ? argc - 1 : 0) {
  unmatched_.reserve(max_unmatched);
  if (has_current()) analyse();
}

void tk_cmdli::next() {
  if (!has_current()) throw tk_mail_assertion(kLocation, line_next_past_end);
  ++cursor_;
  --left_;
  if (has_current()) analyse();
}

const std::string& tk_cmdli::current_value() const {
  if (!has_current()) throw tk_mail_assertion(kLocation, line_value_past_end);
  return value_;
}

void tk_cmdli::analyse() {
  const char* arg = *cursor_ ? *cursor_ : "";
  id_ = -1;
  value_.clear();
  for (const tk_cmd_option* o = options_; o && o->prefix && *o->prefix; ++o) {
    const std::size_t n = std::strlen(o->prefix);
    if (std::strncmp(arg, o->prefix, n) == 0) {
      id_ = o->id;
      value_.assign(arg + n);
      return;
    }
  }
  if (unmatched_count() >= max_unmatched)
    throw tk_mail_assertion(kLocation, line_too_many_unmatched);
  unmatched_.emplace_back(arg);
}
