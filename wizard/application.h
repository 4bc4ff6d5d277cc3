// The wizard program: its central objects in their start-up order, and the
// program entry.
#pragma once

#include <memory>

class wizard_shell;
class wizard_presenter;
class welcome_page;
class oracle_settings_page;
class sel_file_page;
class sel_tables_page;
class progress_page;
class gui_finish_page;

// The frame and its six pages. The driver and the error handler must exist
// for its whole life. Destroying it destroys the pages in reverse order
// (the progress page first ends a run that is still going), then the frame.
class wizard_app {
 public:
  // The pages' identifiers in the frame, in showing order.
  enum page_id : int {
    Page_Welcome,
    Page_Connect,
    Page_Destination,
    Page_Tables,
    Page_Progress,
    Page_Finish,
  };

  explicit wizard_app(wizard_presenter& presenter);
  ~wizard_app();
  wizard_app(const wizard_app&) = delete;
  wizard_app& operator=(const wizard_app&) = delete;

  wizard_shell& shell() { return *shell_; }
  welcome_page& welcome() { return *welcome_; }
  oracle_settings_page& connection() { return *connection_; }
  sel_file_page& destination() { return *destination_; }
  sel_tables_page& tables() { return *tables_; }
  progress_page& progress() { return *progress_; }
  gui_finish_page& finish() { return *finish_; }

 private:
  std::unique_ptr<wizard_shell> shell_;
  welcome_page* welcome_;
  oracle_settings_page* connection_;
  sel_file_page* destination_;
  sel_tables_page* tables_;
  progress_page* progress_;
  gui_finish_page* finish_;
};

// The frame's title.
extern const char tarnwell_title[];

// The program entry of `tarnwell`: start-up, the modal run of the wizard
// and the shut-down. Answers the exit status.
int tarnwell_main(int argc, char** argv);
