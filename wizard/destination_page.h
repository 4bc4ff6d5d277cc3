// Step 2: the destination folder and the two conversion flags.
//
// Next checks the folder: an existing one is an existing DBF database and
// the user picks a destination mode for it (the existing-destination
// dialog; "overwrite the entire database" empties it at once); a missing
// one is created. Browse... beside the path picks the folder in the
// platform's folder dialog instead of typing it.
#pragma once

#include "gui2/wizard_page.h"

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
};
