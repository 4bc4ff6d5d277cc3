// The last page: success, or the errors the run met (the first 20); what
// the run did (tables converted, skipped and failed, records written) and
// the folder, as a link that opens it. Escape and the close box act as
// Finish here (wizard_shell::reject).
#pragma once

#include <string>

#include "gui2/wizard_page.h"

class QPlainTextEdit;

class gui_finish_page : public wizard_page {
  Q_OBJECT
 public:
  gui_finish_page(const std::string& success_text, const std::string& error_text);

  bool page_init() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_summary();
  // The first time the error box gets the focus it hands it to Finish.
  void on_eb_focus();

  std::string success_text_;
  std::string error_text_;
  QPlainTextEdit* errors_;
  bool first_focus_ = true;
};
