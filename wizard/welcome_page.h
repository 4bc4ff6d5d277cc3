// The first page: what the wizard does, and a word on memory.
#pragma once

#include "gui2/wizard_page.h"

class welcome_page : public wizard_page {
  Q_OBJECT
 public:
  welcome_page();
  bool page_init() override;
};
