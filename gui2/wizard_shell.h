// The wizard frame: the window that shows the pages one at a time, with its
// title, icon and images, its message boxes, the help window, the progress
// timer and the list of errors collected for the finish page.
//
// There is one frame per process (a single instance). Its message boxes may
// be asked for from any thread: they are always shown by the GUI thread,
// while the asking thread waits for the answer.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QTimer>
#include <QWizard>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tk/single_instance.h"

class help_viewer;
class wizard_page;

// The help file of the program at `program`: the program's path with the
// extension ".html" (in a build tree), else the file of that name in the
// installed data folder (bin/../share/tarnwell); the first path when
// neither exists, so the frame can say the file is missing.
QString find_help_file(const std::string& program);

class wizard_shell : public QWizard, public tk_singleton<wizard_shell> {
  Q_OBJECT
 public:
  // Identifiers of the frame's buttons, as the pages name them.
  enum button_id { button_cancel = 2, button_help = 9, button_finish = 12325 };
  static constexpr int progress_timer_id = 0x10000;
  // The finish page lists at most this many errors.
  static constexpr std::size_t max_errors = 20;
  // The artwork's sizes in device-independent pixels.
  static constexpr QSize watermark_size{164, 314};
  static constexpr QSize header_size{49, 49};

  // `title` is the frame's caption; the three identifiers name the
  // application icon, the watermark of the first and last pages and the
  // header image of the steps.
  wizard_shell(const std::string& title, int icon_id, int watermark_id, int header_id,
               QWidget* owner = nullptr);
  ~wizard_shell() override;

  // Whether a frame exists and has been shown (its first page activated).
  static bool is_initialized();
  // The frame, or nullptr when there is none.
  static wizard_shell* existing() { return tk_singleton<wizard_shell>::find(); }

  // Modal message boxes, usable without a frame and from any thread. Their
  // caption is the frame's title and " Error", " Message" or " Question"
  // once the frame is initialized, and "Error", "Message" or "Question"
  // alone before. question() answers true for Yes; with second_default the
  // No button is the default.
  static void error(const std::string& text);
  static void message(const std::string& text);
  static bool question(const std::string& text, bool second_default);

  // Adds a page under the identifier `id` (QWizard::setPage: pages show in
  // the order of their identifiers); the wizard takes ownership.
  void set_page(int id, wizard_page* page);
  // Adds a page after the others, under the next free identifier.
  void add_page(wizard_page* page);
  wizard_page* current_wizard_page() const;

  // Enables or disables the Cancel, Help or Finish button (button_id).
  void enable_button(int id, bool enable);

  // Opens the help file beside the program at its default topic, or at a
  // numbered topic. From any thread.
  void display_help();
  void display_help(int topic);
  // The help file: find_help_file(tk_module_path()) unless set.
  QString help_file() const { return help_file_; }
  void set_help_file(const QString& path) { help_file_ = path; }
  help_viewer* help_window() const { return help_; }

  // The progress timer (progress_timer_id): every tick goes to the current
  // page's on_timer. Starting it while it runs is an internal error. GUI
  // thread only.
  void set_timer(int period_ms);
  void kill_timer();
  bool timer_active() const { return timer_active_; }

  // Once per frame, at the first page activation: caption, icon, centring.
  void init_frame();

  const std::string& title() const { return title_; }
  const QPixmap& watermark() const { return watermark_; }
  const QPixmap& header_image() const { return header_; }

  // The error handler's reports for the finish page: the first max_errors
  // are kept. Appended by the conversion worker, read once the run has
  // ended.
  void add_error(const std::string& report);
  std::vector<std::string> error_list() const;

  // From now on page changes no longer activate pages: the pages are being
  // taken down.
  void begin_shutdown() { shutting_down_ = true; }

  // True while the Cancel question is on screen.
  bool is_asking_cancel() const { return asking_cancel_; }

 public slots:
  // Cancel, Escape and the close box: asks the current page (on_cancel);
  // on the last page, where Cancel is disabled, they act as Finish.
  void reject() override;

 private slots:
  void on_back_clicked();
  void on_help_requested();
  void on_page_changed(int id);
  void on_timer_tick();

 private:
  static QString caption(const char* suffix);
  static QWidget* box_owner();

  std::string title_;
  int icon_id_;
  QPixmap watermark_;
  QPixmap header_;
  QString help_file_;
  help_viewer* help_ = nullptr;
  QTimer progress_timer_;
  bool timer_active_ = false;
  bool initialized_ = false;
  bool asking_cancel_ = false;
  bool shutting_down_ = false;
  mutable std::mutex errors_lock_;
  std::vector<std::string> errors_;
};
