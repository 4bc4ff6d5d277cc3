// The last page: success, or the errors the run met (the first 20).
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
  // The first time the error box gets the focus it hands it to Finish.
  void on_eb_focus();

  std::string success_text_;
  std::string error_text_;
  QPlainTextEdit* errors_;
  bool first_focus_ = true;
};
