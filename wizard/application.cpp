#include "wizard/application.h"

#include <QApplication>

#include "engine/error_handler.h"
#include "engine/converter.h"
#include "gui2/platform_services.h"
#include "gui2/wizard_shell.h"
#include "ora/session.h"
#include "tk/exceptions.h"
#include "wizard/finish_page.h"
#include "wizard/destination_page.h"
#include "wizard/connect_page.h"
#include "wizard/engine_services.h"
#include "wizard/progress_page.h"
#include "wizard/settings_store.h"
#include "wizard/tables_page.h"
#include "wizard/welcome_page.h"
#include "wizard/wizard_ids.h"

const char tarnwell_title[] = "Tarnwell " TARNWELL_VERSION_TEXT;

namespace {

const char success_text[] =
    "Wizard has converted your Oracle database into\nDBF format successfully.\n\nClick 'Finish' to "
    "exit the wizard.";
const char error_text[] =
    "There were some errors while converting the database.\nClick 'Finish' to exit the wizard.";

}  // namespace



wizard_app::wizard_app(wizard_presenter& presenter) {
  shell_ = std::make_unique<wizard_shell>(tarnwell_title, artwork_app_icon, artwork_watermark,
                                          artwork_header);
  welcome_ = new welcome_page;
  connection_ = new oracle_settings_page;
  destination_ = new sel_file_page;
  tables_ = new sel_tables_page;
  progress_ = new progress_page(presenter);
  finish_ = new gui_finish_page(success_text, error_text);
  shell_->set_page(Page_Welcome, welcome_);
  shell_->set_page(Page_Connect, connection_);
  shell_->set_page(Page_Destination, destination_);
  shell_->set_page(Page_Tables, tables_);
  shell_->set_page(Page_Progress, progress_);
  shell_->set_page(Page_Finish, finish_);
}

wizard_app::~wizard_app() {
  shell_->begin_shutdown();
  for (wizard_page* page : std::initializer_list<wizard_page*>{
           finish_, progress_, tables_, destination_, connection_, welcome_}) {
    for (int id : shell_->pageIds())
      if (shell_->page(id) == page) shell_->removePage(id);
    delete page;
  }
  shell_.reset();
}

int tarnwell_main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Norvane"));
  QApplication::setApplicationName(QStringLiteral("Tarnwell"));

  wizard_presenter presenter;
  error_handler handler(oracle_error_count, oracle_error_table, presenter);
  if (!init_gui_library(get_dll_version())) return exit_status_failure;

  int status = 0;
  try {
    // The store outlives the driver, which saves into it when destroyed
    // (also while unwinding from an error).
    qsettings_store store;
    tarnwell_convertor driver(program_kind::wizard, &store);
    driver.set_events(&presenter);
    wizard_app wizard(presenter);
    status = wizard.shell().exec();
  } catch (const tk_exception& e) {
    handler.handle(e, error_handler::caller_is_ending);
    status = 0;
  } catch (const std::exception& e) {
    wizard_shell::error(e.what());
    status = 0;
  }
  return status;
}
