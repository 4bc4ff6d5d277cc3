// The conversion driver: walks the selected tables of the Oracle source and
// copies each into a DBF table of the destination folder.
//
// One driver exists per process (a single instance). A program builds it at
// start, fills its settings, connects (connect_oracle_server), then calls
// run() once: on its only thread (the agent) or on a worker thread held by a
// tk_thread (the wizard). The error handler (engine/error_handler.h) must exist
// for the whole run.
//
// Where the two programs differ, the driver asks:
//   - program_kind: the agent converts every source table when the list is
//     empty and reports listed tables the source lacks; the wizard does not;
//   - conversion_events (engine/conversion_events.h): what the run reports;
//   - tk_settings_store (tk/settings_key.h): given to the constructor, the six
//     kept settings are loaded at construction and saved at destruction
//     (the wizard); without one nothing is kept (the agent).
//
// Another thread may read progress() and call request_stop() while run()
// is going on; everything else belongs to the thread that owns the driver.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/conversion_events.h"
#include "engine/conversion_progress.h"
#include "engine/conversion_settings.h"
#include "engine/oracle_connection.h"
#include "tk/settings_key.h"
#include "tk/single_instance.h"
#include "tk/worker_thread.h"

class udb_table;
class udb_database;
class dbf_database;
class dbf_table_names;

// The base converter: the task the wizard's worker runs, with the settings
// every converter has.
class tk_converter : public tk_task {
 public:
  tk_converter();
  ~tk_converter() override;

  virtual void set_silent(bool silent) { silent_ = silent; }
  bool silent() const { return silent_; }

  const std::string& destination() const { return destination_; }
  void set_destination(const std::string& path) { destination_ = path; }

  // Agent only: checks the log file's path and switches the trace log on
  // to it. Raises a level-1 error for an existing read-only file and for a
  // folder that does not exist (see tk_set_logfile).
  void set_logfile(const std::string& path);
  const std::string& logfile() const { return logfile_; }

  // Read from any thread while a run goes on.
  const conversion_progress& progress() const { return progress_; }

  // Asks the running conversion to end after the record it is copying. The
  // run then ends quietly, as after the user's "Abort", and undoes the
  // table it was copying (undo_attempt): every table left is complete.
  // Safe from any thread, and more than once.
  void request_stop() override { stop_.store(true, std::memory_order_relaxed); }
  bool stop_requested() const { return stop_.load(std::memory_order_relaxed); }

 protected:
  conversion_progress progress_;
  bool silent_ = false;
  std::string destination_;
  std::string logfile_;
  std::atomic<bool> stop_{false};
};

// Adds the destination mode, the table list and the run's counters.
class udb_converter : public tk_converter {
 public:
  udb_converter();

  // Callers validate the value (0 to 3) and trace the call themselves.
  void set_mode(int32_t mode) { mode_ = mode; }
  int32_t mode() const { return mode_; }

  void set_tables(std::vector<std::string> tables) { tables_ = std::move(tables); }
  const std::vector<std::string>& tables() const { return tables_; }

  void set_definitions_only(bool only) { definitions_only_ = only; }
  bool definitions_only() const { return definitions_only_; }

 protected:
  int32_t mode_ = mode_overwrite_all;
  std::vector<std::string> tables_;
  bool definitions_only_ = false;
};

enum class program_kind { agent, wizard };

// A single instance (tk_singleton): tarnwell_convertor::instance() reaches
// it, an internal error when there is none.
class tarnwell_convertor : public udb_converter,
                           public oracle_connection,
                           public tk_singleton<tarnwell_convertor> {
 public:
  // Registers the single instance. With a store, loads the kept settings
  // now and saves them at destruction; `store` must outlive the driver.
  explicit tarnwell_convertor(program_kind kind, tk_settings_store* store = nullptr);
  ~tarnwell_convertor() override;

  void set_events(conversion_events* events) { events_ = events; }

  void set_blob_to_memo(bool on) { blob_to_memo_ = on; }
  bool blob_to_memo() const { return blob_to_memo_; }

  // Copies the table names of the connected source; an internal error when
  // not connected.
  void get_all_tables(std::vector<std::string>& out) const;

  // Exchanges the six kept settings with the store: loads them (saving
  // false) or saves them. False when there is no store, the key cannot be
  // opened, or a value could not be exchanged; every value is tried.
  bool serialize(bool saving);

  conversion_settings settings() const;
  void apply_settings(const conversion_settings& s);

  // One conversion run. Returns in every case except the errors that end
  // the process (see error_handler).
  void run() override;

  // Whether the last run ended before its last table for a failure (a
  // lost connection that could not be made again, an error outside the
  // toolkit such as running out of memory, a failure before the first
  // table). The user's "Abort" and a stop request are not failures.
  bool ended_early() const { return ended_early_; }

  // When the connection to Oracle is lost, the driver logs on again after
  // each of these waits in turn (1, 2 and 4 seconds) until a logon
  // succeeds; tests shorten them.
  void set_reconnect_waits(std::vector<std::chrono::milliseconds> waits) {
    reconnect_waits_ = std::move(waits);
  }

 private:
  // What one attempt at a table did to the destination, so that it can be
  // undone before the table is converted again.
  struct table_attempt {
    bool created = false;         // a new table file was made
    bool appended = false;        // an existing table was opened to append to
    uint32_t records_before = 0;  // the records it held then
  };
  enum class table_outcome { done, connection_lost };

  void convert_tables(dbf_database& dest);
  table_outcome convert_table(udb_database& source, dbf_database& dest, const dbf_table_names& names,
                              const std::string& listed, table_attempt& attempt);
  void copy_records(udb_table& source, udb_table& dest, const std::string& listed);
  void undo_attempt(dbf_database& dest, const std::string& dest_name, const table_attempt& attempt);
  bool reconnect();
  void end_early(const std::vector<std::string>& not_converted);

  program_kind kind_;
  tk_settings_store* store_;
  tk_reg_key key_;
  bool blob_to_memo_ = false;
  conversion_events* events_ = nullptr;
  conversion_events no_events_;
  bool ended_early_ = false;
  std::vector<std::chrono::milliseconds> reconnect_waits_{
      std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4)};
};
