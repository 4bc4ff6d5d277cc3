#include "tk/worker_thread.h"

#include "tk/exceptions.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "tk_threa";

tk_thread::tk_thread(bool owns_task) : owns_task_(owns_task) {}

tk_thread::~tk_thread() {
  // A destructor must not throw; both branches are legal here, since
  // stop_and_wait() is only taken for a running thread.
  if (is_running())
    stop_and_wait();
  else
    release();
}

bool tk_thread::is_running() const {
  if (!thread_.joinable()) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  return !done_cv_.wait_for(lock, std::chrono::milliseconds(10), [this] { return !running_; });
}

void tk_thread::start() {
  tk_trace(1, "tk_thread::start");
  TK_ASSERT_AT(!is_running(), kLocation, 60);
  release();
  TK_ASSERT_AT(task_ == nullptr, kLocation, 64);
  task_ = create_task();
  TK_ASSERT_AT(task_ != nullptr, kLocation, 67);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
  }
  thread_ = std::thread(&tk_thread::routine, this);
}

void tk_thread::routine() {
  // The task must catch its own failures; one that escapes here ends the
  // process, as it would from any thread without a handler.
  task_->run();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  done_cv_.notify_all();
}

void tk_thread::release() {
  TK_ASSERT_AT(!is_running(), kLocation, 95);
  if (thread_.joinable()) thread_.join();
  if (owns_task_) delete task_;
  task_ = nullptr;
}

int tk_thread::stop_and_wait() {
  tk_trace(1, "tk_thread::terminate");
  TK_ASSERT_AT(thread_.joinable(), kLocation, 110);
  if (task_) task_->request_stop();
  thread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  release();
  return 0;
}
