// Controls with the behaviour the pages' dialogs expect.
#pragma once

#include <QCheckBox>

// A check box that does not toggle itself when clicked: it only reports the
// click, and its owner decides the new state (wizard_page::invert_chbox).
class plain_check_box : public QCheckBox {
  Q_OBJECT
 public:
  using QCheckBox::QCheckBox;

 protected:
  void nextCheckState() override {}
};
