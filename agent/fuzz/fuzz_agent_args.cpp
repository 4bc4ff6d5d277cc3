// The agent's option handling (parse_cmd_line) over arbitrary arguments.
//
// Input: the arguments after the program name, separated by zero bytes.
// parse_cmd_line ends the process on "--help", a bad "--mode=" value, a
// missing list file and a missing service or destination, so those
// arguments are left out ("--logfile=" and "--tab_file=" too: they reach
// the file system, and the list file has a fuzz target of its own;
// "--oraclp=-" too: it reads standard input), and
// the input is preceded by a usable "--src=" and "--dest=". Everything
// else goes through, so every remaining path of the handler runs.
//
// Afterwards the driver must hold what the arguments said: the last
// destination, service, user and password, the last mode, and each flag
// set exactly when its option was given. The 21st unmatched argument must
// be an internal error, and fewer must make parse_cmd_line answer false.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent/options.h"
#include "engine/error_handler.h"
#include "engine/error_presenter.h"
#include "engine/converter.h"
#include "ora/session.h"
#include "tk/exceptions.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

// Nothing reaches the error handler in these runs; a report is a finding.
class failing_presenter : public error_presenter {
 public:
  bool serious_error_ends_process() const override { return true; }
  void show_internal_error(const std::string&) override { std::abort(); }
  void show_serious_error(const std::string&) override { std::abort(); }
  bool show_recoverable_error(const std::string&, bool&) override { std::abort(); }
  [[noreturn]] void end_process(int) override { std::abort(); }
};

failing_presenter* g_presenter;
error_handler* g_handler;
tarnwell_convertor* g_driver;

struct prefix_id {
  const char* prefix;
  int id;
};
// The agent's option prefixes in the order its scanner tries them.
const prefix_id prefixes[] = {
    {"--blob2memo", opt_blob2memo}, {"--dest=", opt_dest},       {"--help", opt_help},
    {"--logfile=", opt_logfile},     {"--mode=", opt_mode},       {"--oraclu=", opt_oraclu},
    {"--oraclp=", opt_oraclp},       {"--silent", opt_silent},    {"--src=", opt_src},
    {"--tab_def", opt_tab_def},      {"--tab_file=", opt_tab_file},
};

int option_of(const std::string& arg, std::string& value) {
  for (const auto& p : prefixes) {
    const std::string pre = p.prefix;
    if (arg.compare(0, pre.size(), pre) == 0) {
      value = arg.substr(pre.size());
      return p.id;
    }
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_presenter = new failing_presenter;
  g_handler = new error_handler(oracle_error_count, oracle_error_table, *g_presenter);
  g_driver = new tarnwell_convertor(program_kind::agent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> fuzzed;
  std::string cur;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      fuzzed.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(data[i]));
    }
  }
  fuzzed.push_back(cur);

  // What the driver must hold afterwards.
  std::string dest = "/nonexistent/fuzz-dest", service = "FUZZ", user, password;
  long mode = 0;
  bool silent = false, blob = false, defs_only = false;
  int unmatched = 0;

  std::vector<std::string> args{"tarnwellagent", "--src=" + service, "--dest=" + dest};
  for (const std::string& a : fuzzed) {
    if (args.size() >= 64) break;
    std::string value;
    const int id = option_of(a, value);
    long m = 0;
    switch (id) {
      case opt_help:
      case opt_logfile:
      case opt_tab_file:
        continue;
      case opt_mode:
        if (!parse_mode(value, m)) continue;
        mode = m;
        break;
      case opt_dest:
        if (value.empty()) continue;
        dest = value;
        break;
      case opt_src:
        if (value.empty()) continue;
        service = value;
        break;
      case opt_oraclu:
        user = value;
        break;
      case opt_oraclp:
        if (value == "-") continue;  // reads standard input
        password = value;
        break;
      case opt_silent:
        silent = true;
        break;
      case opt_blob2memo:
        blob = true;
        break;
      case opt_tab_def:
        defs_only = true;
        break;
      default:
        ++unmatched;
        break;
    }
    args.push_back(a);
  }

  // A fresh start: the driver and the handler outlive the inputs.
  tarnwell_convertor& d = *g_driver;
  d.set_destination("");
  d.set_mode(0);
  d.set_silent(false);
  d.set_blob_to_memo(false);
  d.set_definitions_only(false);
  d.set_oracle_params("", "", "");
  g_handler->set_silent(false);

  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  bool usable = false;
  try {
    usable = parse_cmd_line(static_cast<int>(args.size()), argv.data());
  } catch (const tk_mail_assertion&) {
    require(unmatched > 20);
    return 0;
  }
  require(unmatched <= 20);
  require(usable == (unmatched == 0));
  require(d.destination() == dest);
  require(d.mode() == mode);
  require(d.silent() == silent && g_handler->silent() == silent);
  require(d.blob_to_memo() == blob);
  require(d.definitions_only() == defs_only);
  if (usable) {
    require(d.service() == service);
    require(d.user() == user);
    require(d.password() == password);
  }
  return 0;
}
