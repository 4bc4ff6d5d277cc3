// Step 2: the destination folder and the two conversion flags.
//
// Next checks the folder: an existing one is an existing DBF database and
// the user picks a destination mode for it (the existing-destination
// dialog; "overwrite the entire database" is asked once more, naming what
// will go, and the folder is emptied only when the conversion starts); a
// missing one is created once the user agrees. Browse... beside the path
// picks the folder in the platform's folder dialog instead of typing it.
#pragma once

#include <string>

#include "gui2/wizard_page.h"

// What "overwrite the entire database" deletes from a folder: its DBF
// tables and the memo files beside them.
struct destination_contents {
  int tables = 0;
  int memo_files = 0;
};
destination_contents count_destination(const std::string& folder);

// Deletes every DBF table of the folder with its memo files (the start of
// a run in the mode "overwrite the entire database"). Raises tk_exception
// when a table file cannot be deleted.
void empty_destination(const std::string& folder);

class sel_file_page : public wizard_page {
  Q_OBJECT
 public:
  static constexpr int max_text = 259;
  // Object names of the Browse... button and of its folder dialog.
  static constexpr char browse_button_name[] = "browse_button";
  static constexpr char browse_dialog_name[] = "browse_dialog";

  sel_file_page();

  bool page_init() override;
  int on_next() override;
  int on_back() override;

  // The edit box and the check boxes into the driver.
  void store_file_info();

 public slots:
  // Opens the folder dialog at the typed path (or the nearest folder above
  // it that exists); a folder chosen there replaces the typed path.
  void on_browse();

 private:
  int check_destination();
  int check_existing_folder(const std::string& folder);
  // Asks before a run empties the folder; true for Yes.
  bool confirm_emptying(const std::string& folder);
};
