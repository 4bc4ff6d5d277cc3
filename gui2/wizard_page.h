// The base of every wizard page: what happens when the page becomes
// current, and the page's answers to Next, Back, Finish, Cancel and Help.
//
// The frame calls the operations below; a page overrides what it needs:
//   page_init   every time the page becomes current (true accepts);
//   on_next     move_on, or stay (Next is refused);
//   on_back     move_on (back), or stay;
//   on_finish   true closes the wizard;
//   on_cancel   true closes the wizard (asks the user by default);
//   on_help     shows the page's help topic.
#pragma once

#include <QWizardPage>

#include <string>

class QFont;
class wizard_shell;

class wizard_page : public QWizardPage {
  Q_OBJECT
 public:
  // What the frame shows with the page: its dialog identifier, the header
  // band texts (an exterior page has none and shows the watermark), and the
  // help topic (help_default opens the file at its first topic, help_none
  // shows nothing).
  enum { help_none = -1, help_default = 0 };
  // The answers of on_next and on_back.
  enum step_answer : int { move_on = 0, stay = -1 };
  wizard_page(int dialog_id, const char* header_title, const char* header_subtitle,
              int help_topic);
  ~wizard_page() override;

  int dialog_id() const { return dialog_id_; }
  int help_topic() const { return help_topic_; }
  bool is_exterior() const { return exterior_; }

  // The page became current: trace, frame set-up, page_init.
  void on_set_active();

  virtual bool page_init() { return true; }
  virtual bool on_kill_active() { return true; }
  virtual bool on_finish() { return true; }
  virtual void on_help();
  virtual int on_next() { return move_on; }
  virtual int on_back() { return move_on; }
  virtual bool on_cancel();
  // A tick of the frame's progress timer while this page is current.
  virtual void on_timer(int timer_id) { (void)timer_id; }

  // Next on a step, Finish on the last page.
  bool validatePage() override;

  // Toggles the check box `control_id` and answers its new state.
  bool invert_chbox(int control_id);
  // Gives the control `control_id` the bold title font of the pages.
  void set_title_font(int control_id);

 protected:
  wizard_shell& shell() const;
  // The control of that identifier (its object name carries it).
  template <class T>
  T* control(int id) const {
    return findChild<T*>(control_name_of(id));
  }

 private:
  static QString control_name_of(int id);

  int dialog_id_;
  int help_topic_;
  bool exterior_;
  QFont* title_font_ = nullptr;
};
