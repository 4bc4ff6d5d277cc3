// tarnwellagent: converts the tables of an Oracle database into a folder of
// DBF files, configured by its command line only.
//
// Exit status: 0 after a run that reached its end (recoverable errors
// included); 255 for every early end, including a failed Oracle logon.
#include <exception>

#include "agent/console.h"
#include "agent/options.h"
#include "engine/error_handler.h"
#include "engine/converter.h"
#include "ora/session.h"
#include "tk/exceptions.h"
#include "tk/trace_log.h"

int main(int argc, char** argv) {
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
    if (argc == 1 || !parse_cmd_line(argc, argv)) exit_with_message(usage_text());
    driver.connect_oracle_server();
    check_dest(driver.destination());
    driver.run();
    line.clear();
    converted = true;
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
