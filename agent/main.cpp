// tarnwellagent: converts the tables of an Oracle database into a folder of
// DBF files, configured by its command line only.
//
// Exit status: 0 after a run that reached its end (recoverable errors
// included); -1 (255 where only a byte is kept) for every early end,
// whatever its kind: a failed Oracle logon, a lost connection that could
// not be made again, running out of memory.
#include <exception>
#include <string>
#include <vector>

#include "agent/console.h"
#include "agent/options.h"
#include "agent/password_sources.h"
#include "engine/error_handler.h"
#include "engine/converter.h"
#include "ora/session.h"
#include "tk/exceptions.h"
#include "tk/system.h"
#include "tk/trace_log.h"

int main(int argc, char** argv) {
  // Before anything else, the password leaves the places other local users
  // can read: the arguments (kept here in a copy, every one as UTF-8,
  // whatever the system handed to main) and the environment.
  std::vector<std::string> arguments = tk_program_arguments(argc, argv);
  const int count = static_cast<int>(arguments.size());
  conceal_password_arguments(argc, argv);
  take_password_variable();
  std::vector<const char*> argument_texts;
  for (const std::string& a : arguments) argument_texts.push_back(a.c_str());
  argument_texts.push_back(nullptr);

  // The central objects, in this order; destroyed in reverse.
  tk_trace_log trace(std::string(), false, 3, false);
  progress_line line(stderr, progress_line::wanted_on(stderr));
  console_presenter presenter(line);
  error_handler handler(oracle_error_count, oracle_error_table, presenter);
  tarnwell_convertor driver(program_kind::agent);
  console_events events(driver, line);
  driver.set_events(&events);

  bool converted = false;
  try {
    const bool usable = count > 1 && parse_cmd_line(count, argument_texts.data());
    // The driver holds the password from here on; the copy goes.
    for (std::string& a : arguments) wipe_secret(a);
    if (!usable) exit_with_message(usage_text());
    driver.connect_oracle_server();
    check_dest(driver.destination());
    driver.run();
    line.clear();
    converted = !driver.ended_early();
  } catch (const tk_exception& e) {
    // Reported as any error of the run is; whatever the presenter answers,
    // nothing is left to do here but return the exit status below.
    handler.handle(e, error_handler::caller_goes_on);
  } catch (const std::exception& e) {
    exit_with_message(e.what());
  }
  // A recoverable error before the run (a failed logon) was reported above;
  // nothing was converted, and scripts must be able to tell.
  return converted ? 0 : exit_status_failure;
}
