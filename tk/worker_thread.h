// Worker threads of the wizard: a task and the holder that runs it.
//
// tk_task is the unit of work; tk_thread owns one std::thread that runs one
// task at a time. The wizard runs two kinds of task on it: the logon of the
// connection page and the conversion driver (tk_converter derives from
// tk_task).
//
// A std::thread cannot be ended from outside, so stop_and_wait() stops a running
// task by asking it (request_stop) and then waits for it. A task that can be
// interrupted overrides request_stop; one that cannot simply runs to its end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class tk_task {
public:
  virtual ~tk_task() = default;

  // The work itself, executed on the worker thread. It must not let an
  // exception escape: a task reports its own failures.
  virtual void run() = 0;

  // The three hooks below exist for tasks that run in steps; the wizard's
  // tasks leave them alone.
  virtual bool is_finished() { return false; }
  virtual void idle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
  virtual void on_complete() {}

  // Asks a running task to end as soon as it can. Called from another
  // thread while run() is going on; must be safe to call more than once.
  virtual void request_stop() {}
};

class tk_thread {
public:
  // owns_task: delete the task when it is released (both users pass false).
  explicit tk_thread(bool owns_task = false);
  virtual ~tk_thread();

  tk_thread(const tk_thread&) = delete;
  tk_thread& operator=(const tk_thread&) = delete;

  // True while a thread is held and has not finished within a 10 ms wait.
  bool is_running() const;

  // Releases the previous run, asks create_task() for the task and starts
  // it on a new thread. Starting while running, a task still held, or no
  // task given is an internal error.
  void start();

  // Joins a finished thread and forgets its task (deleting it when owned).
  // Releasing while running is an internal error.
  void release();

  // Asks the running task to stop, waits for its thread without a time
  // limit and releases it. Answers 0. Stopping an idle holder is an
  // internal error. Traced as tk_thread::terminate, its earlier name.
  int stop_and_wait();

  // The task of the current or last run; nullptr when idle.
  tk_task* task() const { return task_; }

protected:
  // Supplies the task for start(); ownership follows owns_task.
  virtual tk_task* create_task() = 0;

private:
  void routine();

  std::thread thread_;
  bool owns_task_;
  tk_task* task_ = nullptr;

  mutable std::mutex mutex_;
  mutable std::condition_variable done_cv_;
  bool running_ = false;  // guarded by mutex_
};
