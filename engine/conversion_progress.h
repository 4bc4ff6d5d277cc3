// The destination modes and the counters a conversion run publishes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// How a destination folder that already holds tables is treated. The same
// numbering is used by the agent's "--mode=", the wizard's dialog and the
// driver.
enum destination_mode : int32_t {
  mode_overwrite_all = 0,       // empty the folder first
  mode_overwrite_existing = 1,  // replace the tables being converted
  mode_skip_existing = 2,       // leave existing tables alone
  mode_merge = 3,               // append to existing tables
};

inline bool is_valid_destination_mode(int32_t mode) { return mode >= 0 && mode <= 3; }

// A consistent copy of the progress, as the wizard's progress page shows it.
struct conversion_progress_view {
  bool finished = false;
  std::string table;       // current table name
  int32_t records = 0;     // records in the current table
  int32_t record = 0;      // index of the current record, from 0
  int32_t tables = 0;      // tables in the run
  int32_t table_index = 0; // index of the current table, from 0
  // What the run has done so far.
  int32_t converted = 0;        // tables written whole
  int32_t skipped = 0;          // tables left out (existing in mode 2, system tables)
  int32_t failed = 0;           // tables abandoned on an error
  int64_t records_written = 0;  // records appended to the destination

  // The progress bar's value: whole tables done plus the share of the
  // current one, in integer arithmetic; 0 when the run has no tables.
  int percent() const;
};

// Progress of the current run. The driver's thread writes it; any other
// thread may read it at any time. Numbers are atomics read without a lock;
// the table name is guarded by a mutex that the writer takes once per
// table, never per record. `finished` is written last with release order,
// so a reader that sees it set also sees the final counters.
class conversion_progress {
 public:
  bool finished() const { return finished_.load(std::memory_order_acquire); }
  std::string table_name() const;
  int32_t records() const { return records_.load(std::memory_order_relaxed); }
  int32_t record() const { return record_.load(std::memory_order_relaxed); }
  int32_t tables() const { return tables_.load(std::memory_order_relaxed); }
  int32_t table_index() const { return table_index_.load(std::memory_order_relaxed); }
  conversion_progress_view view() const;
  int32_t converted() const { return converted_.load(std::memory_order_relaxed); }
  int32_t skipped() const { return skipped_.load(std::memory_order_relaxed); }
  int32_t failed() const { return failed_.load(std::memory_order_relaxed); }
  int64_t records_written() const { return records_written_.load(std::memory_order_relaxed); }

  // Writer side (the driver).
  void set_finished(bool f) { finished_.store(f, std::memory_order_release); }
  void set_table_name(const std::string& name);
  void set_records(int32_t n) { records_.store(n, std::memory_order_relaxed); }
  void set_record(int32_t n) { record_.store(n, std::memory_order_relaxed); }
  void set_tables(int32_t n) { tables_.store(n, std::memory_order_relaxed); }
  void set_table_index(int32_t n) { table_index_.store(n, std::memory_order_relaxed); }
  std::atomic<bool>& finished_flag() { return finished_; }
  void count_converted() { converted_.fetch_add(1, std::memory_order_relaxed); }
  void count_skipped() { skipped_.fetch_add(1, std::memory_order_relaxed); }
  void count_failed() { failed_.fetch_add(1, std::memory_order_relaxed); }
  void count_record_written() { records_written_.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<bool> finished_{false};
  mutable std::mutex name_lock_;
  std::string table_name_;
  std::atomic<int32_t> records_{0};
  std::atomic<int32_t> record_{0};
  std::atomic<int32_t> tables_{0};
  std::atomic<int32_t> table_index_{0};
  std::atomic<int32_t> converted_{0};
  std::atomic<int32_t> skipped_{0};
  std::atomic<int32_t> failed_{0};
  std::atomic<int64_t> records_written_{0};
};
