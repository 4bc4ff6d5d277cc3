// The wizard program inside a test: the same central objects the program
// entry builds, in the same order, with the settings in a temporary
// configuration folder (XDG_CONFIG_HOME, set for the whole test program
// before anything reads settings).
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/error_handler.h"
#include "engine/converter.h"
#include "testing/stand_in.h"
#include "wizard/application.h"
#include "wizard/engine_services.h"
#include "wizard/settings_store.h"

// The configuration folder of this test program, and its settings file.
QString test_config_dir();
QString settings_file();
// Removes the settings file: the next driver starts from the defaults.
void forget_settings();

// The help file of the source tree.
QString source_help_file();

// An error presenter whose end of the process is an exception the test
// can catch, so an internal error does not end the test program.
struct process_ended {
  int status;
};
class test_presenter : public wizard_presenter {
 public:
  [[noreturn]] void end_process(int status) override { throw process_ended{status}; }
};

struct wizard_program {
  wizard_program();
  ~wizard_program();

  void show();

  test_presenter presenter;
  error_handler handler;
  qsettings_store store{false};  // the secret store is never asked in tests
  tarnwell_convertor driver;
  std::unique_ptr<wizard_app> app;
};

// The Oracle stand-in: whether the tests have it (ORAEMU_TOOL and
// TARNWELL_OCI_LIBRARY set). Its folder of services (ORAEMU_HOME) is a
// temporary folder of this test program, where make_service and
// oraemu_tool of the shared stand-in helpers make services.
bool have_oracle_stand_in();

// Runs the test program itself again as a separate process, with `filter`
// as its gtest filter and TARNWELL_WIZARD_CHILD=1; answers its exit code.
int run_child(const std::string& filter, const std::string& step,
              const std::vector<std::pair<std::string, std::string>>& env = {});
// In a child run: the step asked for, or empty when not a child.
std::string child_step();
