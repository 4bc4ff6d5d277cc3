// Step 1: the Oracle service, user name and password, and the logon.
//
// Next stores the three values in the driver and logs on. The logon runs on
// a short-lived thread while the small connecting window animates; only a
// successful logon lets the wizard go on.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include <atomic>
#include <memory>

#include "gui2/wizard_page.h"
#include "tk/worker_thread.h"
#include "wizard/wizard_ids.h"

class QLabel;

// Dialog 101 (dialog_connecting): "Connecting to Oracle server." with an
// animated icon. It has no title bar and no close box; finish() closes it,
// and so do its Cancel button and Escape, which abandon the logon.
class dlg_connecting : public QDialog {
  Q_OBJECT
 public:
  static constexpr int animation_period_ms = 500;
  // What run() answers.
  enum result { result_finished = 0, result_abandoned = 2 };

  explicit dlg_connecting(QWidget* owner);

  // Before the logon starts: forget an earlier finish().
  void prepare();
  // Runs the window modally until finish() closes it.
  int run();
  // The logon has ended: the window closes as soon as it is on screen (at
  // once when it is). From any thread.
  void finish();

  int frame_index() const { return frame_; }

  // Cancel and Escape: the user gives the logon up.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void on_tick();
  void close_if_finished();

 private:
  QLabel* icon_;
  QPixmap frames_[connecting_frame_count];
  int frame_ = 0;
  QTimer timer_;
  std::atomic<bool> finished_{false};
};

class oracle_settings_page : public wizard_page {
  Q_OBJECT
 public:
  // Values longer than this are cut.
  static constexpr int max_text = 259;

  oracle_settings_page();
  ~oracle_settings_page() override;

  bool page_init() override;
  int on_next() override;
  int on_back() override;

  // The three edit boxes into the driver's connection settings.
  void store_connection_info();

  dlg_connecting* connecting_window() const { return connecting_; }
  // True while a logon the user abandoned has not ended yet.
  bool logon_running() const { return thread_->is_running(); }

 private:
  // Waits, with the connecting window on screen, for a logon the user
  // abandoned; false when the user cancels the window again.
  bool wait_for_abandoned_logon();
  // The first empty edit box gets the focus; the password is selected
  // after a failed logon.
  void focus_first_empty();

  // The logon, run on the connection thread. Its trace line keeps the
  // class's earlier name, oracle_settings_page::animation.
  class logon_task : public tk_task {
   public:
    explicit logon_task(dlg_connecting* window) : window_(window) {}
    void run() override;
    // How the logon went. The task and the page each move it on from
    // `pending` once (compare and exchange), so exactly one of them
    // decides: the task by its outcome, the page by the user's Cancel.
    enum state : int { pending, connected, failed, abandoned };
    void reset() { state_ = pending; }
    // The page: the user cancelled. Answers the state the task had already
    // reached, or `abandoned` when the task had not decided yet.
    int abandon();
    bool is_connected() const { return state_ == connected; }

   private:
    void logon();
    // The task's outcome; false when the user abandoned the logon first.
    bool settle(state outcome);
    dlg_connecting* window_;
    std::atomic<int> state_{pending};
  };
  class connection_thread : public tk_thread {
   public:
    explicit connection_thread(logon_task* task) : task_(task) {}
    ~connection_thread() override;

   protected:
    tk_task* create_task() override { return task_; }

   private:
    logon_task* task_;
  };

  dlg_connecting* connecting_;
  std::unique_ptr<logon_task> logon_task_;
  std::unique_ptr<connection_thread> thread_;
};
