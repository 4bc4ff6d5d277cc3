// The wizard's small modal dialogs: their shared frame (dlg_base), the
// internal-error dialog with its bug report (dlg_error_ex, dialog 114) and
// the continue-or-abort question of a recoverable error
// (dlg_error_continue, dialog 115).
//
// A dialog is always made and run on the GUI thread (a worker that needs
// one hands the job to that thread and waits). It is owned by the window
// that is active at that moment, if any.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class plain_check_box;

class dlg_base : public QDialog {
  Q_OBJECT
 public:
  // Control identifiers the dialogs share: the standard buttons and the
  // message text. Like every identifier they are frozen, since the object
  // names made of them ("ctl_1320") are how tests find the controls.
  enum standard_control : int {
    control_ok = 1,
    control_cancel = 2,
    control_help = 9,
    control_message = 1320,
  };

  // `dialog_id` names the dialog ("dlg_114").
  explicit dlg_base(int dialog_id);

  int dialog_id() const { return dialog_id_; }

  // The window a new dialog belongs to: the active modal window, else the
  // active window, else none.
  static QWidget* active_owner();

 protected:
  // The frame's title followed by " <suffix>" once the frame is shown,
  // else `fallback` ("Error").
  void set_caption(const char* suffix, const char* fallback);
  // A label with the standard icon of a message box.
  QLabel* make_icon(int standard_pixmap);
  QPushButton* make_button(int id, const QString& text);

  void showEvent(QShowEvent* event) override;

 private:
  int dialog_id_;
};

// Dialog 114: an internal error, shown before the program ends. The user
// may copy the message to the clipboard or mail it as a bug report. It ends
// only through its three buttons: OK (1), "Copy to clipboard" (1108) and
// "Send bug" (1112), which is the default.
class dlg_error_ex : public dlg_base {
  Q_OBJECT
 public:
  static constexpr int id = 114;
  // Each button ends the dialog with its own identifier.
  enum result { result_ok = control_ok, result_copy = 1108, result_send_bug = 1112 };
  explicit dlg_error_ex(const std::string& message);

  void reject() override {}  // Escape and the close box do nothing

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void on_copy();
  void on_send_bug();

 private:
  std::string message_;
};

// Dialog 115: a recoverable conversion error. "&Continue" (2) is the
// default and also answers Enter, Escape and the close box; "&Abort" (1)
// ends the run. A line under the message says what each does. The check box "&Do not show this dialog box again" sets
// do_not_show().
class dlg_error_continue : public dlg_base {
  Q_OBJECT
 public:
  static constexpr int id = 115;
  static constexpr int control_do_not_show = 1222;
  // The line saying what Continue and Abort do.
  static constexpr int control_choices = 1223;
  // Each button ends the dialog with its own identifier: Abort takes the
  // place of OK, Continue that of Cancel.
  enum result { result_abort = control_ok, result_continue = control_cancel };
  explicit dlg_error_continue(const std::string& message);

  bool do_not_show() const { return do_not_show_; }

  void reject() override { done(result_continue); }

 private slots:
  void on_check();

 private:
  std::string message_;
  plain_check_box* check_;
  bool do_not_show_ = false;
};
