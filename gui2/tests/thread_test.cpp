// The worker-thread holder: a task runs once per start, misuse is an
// internal error naming tk_threa, and stop_and_wait() ends a task that can be
// asked to stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tk/exceptions.h"
#include "tk/worker_thread.h"

namespace {

// Runs until asked to stop, or for `steps` steps of 5 ms.
class counting_task : public tk_task {
 public:
  explicit counting_task(int steps) : steps_(steps) {}
  void run() override {
    runs++;
    for (int i = 0; i < steps_ && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stopped_early = stop_.load();
  }
  void request_stop() override { stop_ = true; }

  std::atomic<int> runs{0};
  std::atomic<bool> stopped_early{false};

 private:
  int steps_;
  std::atomic<bool> stop_{false};
};

class holder : public tk_thread {
 public:
  explicit holder(tk_task* task) : task_(task) {}
  tk_task* create_task() override { return task_; }
  tk_task* task_;
};

std::string location_code(int line) { return tk_mail_assertion::location_code("tk_threa", line); }

void expect_internal_error(const std::function<void()>& fn, int line) {
  try {
    fn();
    ADD_FAILURE() << "no internal error";
  } catch (const tk_mail_assertion& e) {
    EXPECT_NE(std::string(e.what()).find(location_code(line)), std::string::npos) << e.what();
  }
}

TEST(ThreadHolder, RunsTheTaskOncePerStartAndCanStartAgain) {
  counting_task task(2);
  holder h(&task);
  EXPECT_FALSE(h.is_running());
  for (int round = 1; round <= 3; ++round) {
    h.start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (h.is_running() && std::chrono::steady_clock::now() < until) {
    }
    EXPECT_FALSE(h.is_running());
    EXPECT_EQ(task.runs, round);
  }
  h.release();
  EXPECT_EQ(h.task(), nullptr);
}

TEST(ThreadHolder, MisuseIsAnInternalError) {
  counting_task task(1000);
  holder h(&task);
  expect_internal_error([&] { h.stop_and_wait(); }, 110);  // nothing to terminate
  h.start();
  ASSERT_TRUE(h.is_running());
  expect_internal_error([&] { h.start(); }, 60);    // already running
  expect_internal_error([&] { h.release(); }, 95);  // still running
  EXPECT_EQ(h.stop_and_wait(), 0);
  EXPECT_TRUE(task.stopped_early);
  EXPECT_FALSE(h.is_running());

  holder none(nullptr);
  expect_internal_error([&] { none.start(); }, 67);  // no task given
}

TEST(ThreadHolder, DestructionStopsARunningTask) {
  counting_task task(100000);
  {
    holder h(&task);
    h.start();
    ASSERT_TRUE(h.is_running());
  }
  EXPECT_TRUE(task.stopped_early);
  EXPECT_EQ(task.runs, 1);
}

TEST(ThreadHolder, OwnedTaskIsDeletedOnRelease) {
  static std::atomic<int> alive{0};
  struct counted : tk_task {
    counted() { alive++; }
    ~counted() override { alive--; }
    void run() override {}
  };
  struct owning_holder : tk_thread {
    owning_holder() : tk_thread(true) {}
    tk_task* create_task() override { return new counted; }
  };
  {
    owning_holder h;
    h.start();
    h.start();  // releases (and deletes) the first task before the second
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
