// Driving Qt windows from a test the way a user does: one application
// object for the whole test program (offscreen), waiting for a condition
// while events run, and answering the modal dialogs that appear.
#pragma once

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;

// The application object of the test program, made on first use.
QApplication& test_app();

// Runs events until pred() holds or timeout_ms passes; answers pred().
bool wait_until(const std::function<bool()>& pred, int timeout_ms = 10000);
// Runs events for ms milliseconds.
void pump_events(int ms);

// The button of `w` whose object name is ctl_<id>.
QAbstractButton* button_of(QWidget* w, int id);
// Clicks it as a user does (press and release with the mouse).
void click(QAbstractButton* button);
void click(QWidget* w, int id);

// Answers modal windows as they come up, in order. Each step gets the new
// modal window (the one on top that was not handled before); its action
// answers it (clicks a button, presses a key) or looks at it. Every window
// handled is recorded with what it showed and the thread it belongs to.
class modal_script {
 public:
  struct seen {
    QString class_name;
    QString object_name;
    QString title;
    QString text;  // a message box's text, or the text of control 1320
    bool on_gui_thread = false;
  };
  using action = std::function<void(QWidget*)>;

  modal_script();
  ~modal_script();

  // Adds a step; the script starts watching at once.
  modal_script& then(action act);
  // Modal windows of this object name are passed over (recorded in
  // ignored(), never handled): windows that close by themselves.
  modal_script& ignore(const QString& object_name);
  const std::vector<QString>& ignored() const { return ignored_seen_; }
  // Steps not yet run.
  int pending() const { return static_cast<int>(steps_.size()); }
  // Waits until every step has run.
  bool wait_done(int timeout_ms = 15000);

  const std::vector<seen>& windows() const { return seen_; }
  // True when every modal window handled belonged to the GUI thread.
  bool all_on_gui_thread() const;

 private:
  void poll();

  std::vector<action> steps_;
  std::vector<QString> ignore_;
  std::vector<QString> ignored_seen_;
  std::vector<seen> seen_;
  std::vector<QPointer<QWidget>> handled_;
  class QTimer* timer_;
};

// Common actions.
modal_script::action press_button(int id);               // the button ctl_<id>
modal_script::action press_standard(int standard_button);  // a QMessageBox button
modal_script::action press_key(int key);
modal_script::action look_only();                         // leaves the window open

// Every label, button and edit box shown in `window` that is cut: smaller
// than its text needs, or reaching out of the window. One line per control
// ("QLabel ctl_1314: 80x16, needs 95x16"); empty when nothing is cut.
std::vector<std::string> cut_controls(QWidget* window);

// The application's text `factor` times its size for the life of the
// object (what high scaling does to text against layouts measured in
// pixels); windows made meanwhile are laid out for it.
class scoped_text_scale {
 public:
  explicit scoped_text_scale(double factor);
  ~scoped_text_scale();
  scoped_text_scale(const scoped_text_scale&) = delete;
  scoped_text_scale& operator=(const scoped_text_scale&) = delete;

 private:
  QFont normal_;
};

// Readable values in test failures.
#include <ostream>
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{';
  for (int i = 0; i < list.size(); ++i) *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
  *os << '}';
}
