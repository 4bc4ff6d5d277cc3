// Step 4: the conversion itself. Entering the page starts the driver on a
// worker thread; the frame's 200 ms timer refreshes the bar and the status
// line from the driver's progress, and when the run has ended the page
// moves the wizard to the finish page by itself.
#pragma once

#include "gui2/wizard_page.h"
#include "tk/worker_thread.h"

class wizard_presenter;

class progress_page : public wizard_page {
  Q_OBJECT
 public:
  // How often the frame's timer refreshes the page during a run.
  static constexpr int refresh_period_ms = 200;

  explicit progress_page(wizard_presenter& presenter);
  ~progress_page() override;

  bool page_init() override;
  void on_timer(int timer_id) override;
  bool on_cancel() override;
  // Next stays disabled: the page leaves by itself.
  bool isComplete() const override { return false; }

  // Ends a run that is still going: asks the driver to stop and waits for
  // the worker while the GUI thread keeps serving the worker's requests.
  void stop_worker();
  bool worker_running() const { return worker_.is_running(); }

 private:
  class worker : public tk_thread {
   protected:
    tk_task* create_task() override;
  };

  wizard_presenter& presenter_;
  worker worker_;
};
