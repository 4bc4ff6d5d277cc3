// Step 2: the destination folder, the two conversion flags and the text
// encoding of the DBF files (with a warning line when the chosen code page
// cannot hold the database's character set).
//
// Next checks the folder: an existing one is an existing DBF database and
// the user picks a destination mode for it (the existing-destination
// dialog; "overwrite the entire database" empties it at once); a missing
// one is created.
#pragma once

#include "gui2/wizard_page.h"

class sel_file_page : public wizard_page {
  Q_OBJECT
 public:
  static constexpr int max_text = 259;

  sel_file_page();

  bool page_init() override;
  int on_next() override;
  int on_back() override;

  // The edit box and the check boxes into the driver.
  void store_file_info();

 private:
  int check_destination();
  void show_encoding_warning();
};
