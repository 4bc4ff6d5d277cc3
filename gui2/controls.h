// Controls with the behaviour the pages' dialogs expect.
#pragma once

#include <QCheckBox>
#include <QEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcutEvent>

// A check box that does not toggle itself when clicked: it only reports the
// click, and its owner decides the new state (wizard_page::invert_chbox).
class plain_check_box : public QCheckBox {
  Q_OBJECT
 public:
  using QCheckBox::QCheckBox;

 protected:
  void nextCheckState() override {}
};

// A button whose keyboard accelerator (Alt and its underlined letter) acts
// at once. Qt's own buttons first show a press for about 100 ms and only
// then click, so a radio button is checked that much later (a dialog closed
// by Enter meanwhile reads the choice that was checked before), and a
// second press of the accelerator during the press is dropped.
// `takes_focus`: the button gets the keyboard focus as with Qt's own
// accelerators; otherwise the focus stays where it is (a list whose entry
// the button acts on).
template <class Button, bool takes_focus>
class instant_accelerator : public Button {
 public:
  using Button::Button;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Shortcut && this->isEnabled() &&
        !static_cast<QShortcutEvent*>(e)->isAmbiguous()) {
      if (takes_focus) this->setFocus(Qt::ShortcutFocusReason);
      this->click();
      return true;
    }
    return Button::event(e);
  }
};

using instant_radio_button = instant_accelerator<QRadioButton, true>;
using instant_push_button = instant_accelerator<QPushButton, false>;
