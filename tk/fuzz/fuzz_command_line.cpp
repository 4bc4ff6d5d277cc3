// The command-line scanner over arbitrary argument vectors.
//
// Input: the arguments after the program name, separated by zero bytes.
// Half of the inputs scan against the agent's own option table, the other
// half against a table built from the input's first argument, so prefixes
// that overlap, repeat or hold odd bytes are tried too.
//
// Every argument is checked against what the scanner promises: the first
// table entry whose prefix begins the argument wins, the value is the rest
// of the argument, unmatched arguments are kept in order, and the 21st
// unmatched argument is an internal error. Anything else (a crash, a
// sanitizer report, another exception, a broken promise) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tk/command_line.h"
#include "tk/exceptions.h"

namespace {

const tk_cmd_option agent_options[] = {
    {0, "--blob2memo"}, {1, "--dest="},   {2, "--help"},   {3, "--logfile="},
    {4, "--mode="},     {5, "--oraclu="}, {6, "--oraclp="}, {7, "--silent"},
    {8, "--src="},      {9, "--tab_def"}, {10, "--tab_file="}, {-1, ""},
};

void require(bool ok) {
  if (!ok) std::abort();
}

// The id the scanner must give `arg`, and the value it must keep.
int32_t expected_id(const tk_cmd_option* table, const std::string& arg, std::string& value) {
  for (const tk_cmd_option* o = table; o->prefix && *o->prefix; ++o) {
    const std::size_t n = std::strlen(o->prefix);
    if (arg.size() >= n && arg.compare(0, n, o->prefix) == 0) {
      value = arg.substr(n);
      return o->id;
    }
  }
  value.clear();
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool own_table = data[0] & 1;
  ++data;
  --size;

  // Arguments keep no zero byte, as on a real command line.
  std::vector<std::string> args{"tarnwellagent"};
  std::string cur;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(data[i]));
    }
  }
  args.push_back(cur);
  if (args.size() > 200) args.resize(200);

  // A table of our own: the prefixes are the first argument's pieces split
  // at '|', with ids counting from 100.
  std::vector<std::string> prefixes;
  std::vector<tk_cmd_option> table;
  if (own_table) {
    std::string table_text = args[1];
    args.erase(args.begin() + 1);
    std::size_t start = 0;
    while (start <= table_text.size() && prefixes.size() < 16) {
      const std::size_t bar = table_text.find('|', start);
      const std::size_t end = bar == std::string::npos ? table_text.size() : bar;
      prefixes.push_back(table_text.substr(start, end - start));
      start = end + 1;
    }
    for (std::size_t i = 0; i < prefixes.size(); ++i)
      table.push_back({static_cast<int32_t>(100 + i), prefixes[i].c_str()});
    table.push_back({-1, nullptr});
  }
  const tk_cmd_option* options = own_table ? table.data() : agent_options;

  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());

  // What the scanner must report, argument by argument.
  std::vector<std::string> unmatched;
  std::size_t limit_at = 0;  // the argument whose analysis must fail, 0: none
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string value;
    if (expected_id(options, args[i], value) < 0) {
      if (unmatched.size() == static_cast<std::size_t>(tk_cmdli::max_unmatched)) {
        limit_at = i;
        break;
      }
      unmatched.push_back(args[i]);
    }
  }

  std::size_t visited = 1;  // the argument the scanner stands on
  std::size_t analysed = 1;  // the argument it is analysing
  try {
    tk_cmdli cmd(argc, argv.data(), options);
    for (; cmd.has_current(); analysed = ++visited, cmd.next()) {
      require(visited < args.size());
      std::string value;
      const int32_t id = expected_id(options, args[visited], value);
      require(cmd.current_id() == id);
      require(cmd.current_value() == value);
    }
    require(limit_at == 0);
    require(visited == args.size());
    require(cmd.unmatched() == unmatched);
    // Past the end the scanner refuses, as an internal error.
    bool refused = false;
    try {
      cmd.next();
    } catch (const tk_mail_assertion&) {
      refused = true;
    }
    require(refused);
  } catch (const tk_mail_assertion&) {
    require(limit_at != 0 && analysed == limit_at);
  }
  return 0;
}
