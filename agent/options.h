// The agent's command line: options, the table-list file, the destination
// folder's preparation and the way the agent gives up.
#pragma once

#include <string>
#include <vector>

class tarnwell_convertor;

// The option ids, in the order the scanner tries their prefixes.
enum agent_option : int {
  opt_blob2memo = 0,
  opt_dest = 1,
  opt_help = 2,
  opt_logfile = 3,
  opt_mode = 4,
  opt_oraclu = 5,
  opt_oraclp = 6,
  opt_silent = 7,
  opt_src = 8,
  opt_tab_def = 9,
  opt_tab_file = 10,
  opt_encoding = 11,
};

// The usage text, without a final line end.
std::string usage_text();

// Traces `text` at level 3, prints it and a line end on standard error
// unless the driver is silent, and ends the process with status 255.
[[noreturn]] void exit_with_message(const std::string& text);

// Scans the arguments and applies them to the driver and the error handler
// as they are visited. Ends the process itself on "--help" and on the
// checks it makes; answers false when an argument matched no option.
bool parse_cmd_line(int argc, const char* const* argv);

// The names of a table-list file: one per line, empty lines skipped, no
// trimming. A line of 255 characters or more is cut to its first 254.
// Ends the process when the file cannot be read.
std::vector<std::string> process_tab_file(const std::string& path);

// Makes the destination folder ready for the driver's destination mode:
// empties an existing folder in mode 0, refuses a file, creates a missing
// folder with every missing level.
void check_dest(const std::string& path);

// Whether `mode` is exactly the decimal text of 0, 1, 2 or 3; `out` gets
// the number the C library reads from it.
bool parse_mode(const std::string& text, long& out);
