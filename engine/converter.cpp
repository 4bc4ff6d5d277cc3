#include "engine/converter.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <thread>

#include "dbf/folder_database.h"
#include "dbf/table_file.h"
#include "dbf/errors.h"
#include "dbf/name_validators.h"
#include "dbf/table_file.h"
#include "engine/error_handler.h"
#include "ora/session.h"
#include "tk/exceptions.h"
#include "tk/trace_log.h"
#include "udb/database.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "tarnwell_conv";

namespace {
// Where the kept settings live in the store.
constexpr const char* settings_path = "Software\\Norvane\\Tarnwell";

// Source line named by the internal error of get_all_tables.
constexpr int line_get_all_tables = 46;

// A wait before a new logon is cut into slices this long, so that a stop
// request is heard during it.
constexpr std::chrono::milliseconds reconnect_wait_slice{100};

// The names of a list joined for a message: "T1, T2, T3".
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}
}  // namespace

// --- tk_converter ------------------------------------------------------------

tk_converter::tk_converter() { tk_trace(2, "tk_converter::ctor"); }

tk_converter::~tk_converter() = default;

void tk_converter::set_logfile(const std::string& path) {
  tk_trace(1, "tk_convertor::set_logfile(%s)", path.c_str());
  tk_set_logfile(path);
  logfile_ = path;
}

udb_converter::udb_converter() = default;

// --- tarnwell_convertor ------------------------------------------------------

tarnwell_convertor::tarnwell_convertor(program_kind kind, tk_settings_store* store)
    : kind_(kind), store_(store), key_(store, settings_path) {
  tk_trace(1, "tarnwell_convertor::ctor");
  if (store_)
    serialize(false);
  else
    blob_to_memo_ = false;
}

tarnwell_convertor::~tarnwell_convertor() {
  if (store_) serialize(true);
  key_.close();
}

void tarnwell_convertor::get_all_tables(std::vector<std::string>& out) const {
  tk_trace(2, "tarnwell_convertor::get_all_tables");
  TK_ASSERT_AT(source_ != nullptr, kLocation, line_get_all_tables);
  out = source_->table_names();
}

bool tarnwell_convertor::serialize(bool saving) {
  tk_trace(1, "serialize( %d )", saving ? 1 : 0);
  if (!store_ || key_.open_key() != tk_reg_key::ok) return false;
  if (!saving) blob_to_memo_ = false;
  // Every value is exchanged even after one failed: hence & and not &&.
  bool ok = key_.exchange_bool("blob2memo", blob_to_memo_, saving);
  ok = key_.exchange_string("dest", destination_, saving) & ok;
  ok = key_.exchange_string("oracleh", service_, saving) & ok;
  ok = key_.exchange_secret("oraclep", password_, saving) & ok;
  ok = key_.exchange_string("oracleu", user_, saving) & ok;
  if (!saving) definitions_only_ = false;
  ok = key_.exchange_bool("tab_def", definitions_only_, saving) & ok;
  // Settings kept before the encoding was chosen have none: auto then.
  if (!saving) encoding_choice_ = tarnwell_encoding_auto;
  const bool encoding_ok = key_.exchange_string("encoding", encoding_choice_, saving);
  if (saving) ok = encoding_ok & ok;
  key_.close();
  return ok;
}

conversion_settings tarnwell_convertor::settings() const {
  conversion_settings s;
  s.service = service_;
  s.user = user_;
  s.password = password_;
  s.destination = destination_;
  s.mode = mode_;
  s.tables = tables_;
  s.definitions_only = definitions_only_;
  s.blob_to_memo = blob_to_memo_;
  s.encoding = encoding_choice_;
  s.silent = silent_;
  s.log_file = logfile_;
  return s;
}

void tarnwell_convertor::apply_settings(const conversion_settings& s) {
  set_oracle_params(s.service, s.user, s.password);
  destination_ = s.destination;
  mode_ = s.mode;
  tables_ = s.tables;
  definitions_only_ = s.definitions_only;
  blob_to_memo_ = s.blob_to_memo;
  encoding_choice_ = s.encoding;
  set_silent(s.silent);
  logfile_ = s.log_file;
}

void tarnwell_convertor::run() {
  tk_trace(2, "tarnwell_convertor::operator()");
  conversion_events& events = events_ ? *events_ : no_events_;
  error_handler& handler = error_handler::instance();
  ended_early_ = false;
  init_conversion stamp(progress_.finished_flag(), true, events_);
  try {
    // Overwriting the whole folder only ever creates tables; in the other
    // modes create_table may meet an existing table and open it.
    const uint32_t flags =
        mode_ == mode_overwrite_all ? dbf_database::flag_create : dbf_database::flag_merge;
    dbf_database dest(destination_, flags);
    dest.set_encoding(chosen_encoding());
    convert_tables(dest);
  } catch (const tk_final_exception&) {
    // The run was ended on purpose (the user's "Abort", a stop request).
  } catch (const tk_exception& e) {
    ended_early_ = true;
    handler.handle(e, error_handler::caller_is_ending);
  } catch (const std::exception& e) {
    // Running out of memory, above all: the tables after this one were
    // never converted, and whoever started the run must be able to tell.
    ended_early_ = true;
    tk_trace(3, "ERROR:\n%s", e.what());
    events.run_failed(e.what());
  }
}

// "auto" takes the encoding that holds every character of the database
// character set; a choice nothing reads (an old settings value) too.
dbf_encoding tarnwell_convertor::chosen_encoding() const {
  std::optional<dbf_encoding> chosen = dbf_encoding::from_option(encoding_choice_);
  if (!chosen) {
    const std::string charset = ora_engine::instance().database_charset();
    chosen = dbf_encoding::for_oracle_charset(charset);
    tk_trace(2, "Database character set %s", charset.empty() ? "unknown" : charset.c_str());
  }
  tk_trace(3, "Text encoding of the DBF files: %s", chosen->name().c_str());
  return *chosen;
}

// One recoverable error per table for the values written with "?" for
// characters the encoding lacks; the log has the count of each field.
void tarnwell_convertor::report_replacements(const udb_table& dest, const std::string& listed) {
  const auto* file = dynamic_cast<const dbf_recordset*>(&dest);
  if (!file) return;
  const auto replaced = file->replacements();
  if (replaced.empty()) return;
  uint64_t values = 0;
  std::string fields;
  for (const auto& [field, count] : replaced) {
    values += count;
    fields += (fields.empty() ? "" : ", ") + field;
    tk_trace(3, "Table %s, field %s: %llu values with characters written as \"?\"", listed.c_str(),
             field.c_str(), static_cast<unsigned long long>(count));
  }
  const std::string encoding = file->declared_encoding() ? file->declared_encoding()->name() : "UTF-8";
  error_handler& handler = error_handler::instance();
  handler.set_context(listed);
  handler.handle(tk_exception("Values written with \"?\" for characters " + encoding + " does not have: " +
                                  std::to_string(values) + " (fields " + fields + ").",
                              el_recoverable),
                 error_handler::caller_goes_on);
}

void tarnwell_convertor::convert_tables(dbf_database& dest) {
  conversion_events& events = events_ ? *events_ : no_events_;
  TK_ASSERT_AT(source_ != nullptr, kLocation, 125);

  if (kind_ == program_kind::agent && tables_.empty()) tables_ = source_->table_names();
  const int32_t total = static_cast<int32_t>(tables_.size());
  progress_.set_tables(total);
  progress_.set_table_index(0);
  tk_trace(3, "Converting database %s (%d tables)", service_.c_str(), total);
  events.run_started(service_, total);

  // Decided over the source's names alone, so that a table keeps its file
  // name from run to run whatever the folder holds.
  const dbf_table_names names(source_->table_names(), tables_);
  std::set<std::string> listed_before;
  for (int32_t i = 0; i < total; ++i) {
    if (stop_requested()) throw tk_final_exception();
    const std::string& listed = tables_[static_cast<std::size_t>(i)];
    // A table listed twice is converted once: in merge mode a second pass
    // would append its records again.
    if (!listed_before.insert(listed).second) {
      tk_trace(3, "Skip table '%s' listed again", listed.c_str());
      progress_.set_table_index(i + 1);
      continue;
    }
    // A table whose connection was lost is converted again from its start
    // once a new logon succeeds, at most once per logon attempt: a table
    // that breaks every connection must not keep the run going forever.
    table_attempt attempt;
    for (std::size_t redone = 0;; ++redone) {
      if (stop_requested()) throw tk_final_exception();
      // The source is read again each time: a new logon replaces it.
      table_outcome outcome;
      try {
        outcome = convert_table(*source_, dest, names, listed, attempt);
      } catch (const tk_final_exception&) {
        // Stopped in the middle of the table (the wizard's Cancel): it is
        // left as it was before the run, so no half table looks complete.
        if (stop_requested()) undo_attempt(dest, names.of(listed), attempt);
        throw;
      }
      if (outcome == table_outcome::done) break;
      undo_attempt(dest, names.of(listed), attempt);
      if (redone == reconnect_waits_.size() || !reconnect()) {
        end_early(std::vector<std::string>(tables_.begin() + i, tables_.end()));
        return;
      }
    }
    progress_.set_table_index(i + 1);
  }

  error_handler::instance().set_context(std::string());
  progress_.set_table_index(0);
  progress_.set_tables(0);
}

tarnwell_convertor::table_outcome tarnwell_convertor::convert_table(
    udb_database& source, dbf_database& dest, const dbf_table_names& names,
    const std::string& listed, table_attempt& attempt) {
  conversion_events& events = events_ ? *events_ : no_events_;
  progress_.set_table_name(listed);
  progress_.set_record(0);
  progress_.set_records(0);
  attempt.created = false;
  attempt.appended = false;
  error_handler& handler = error_handler::instance();
  // Failures the DBF layer reports on its own name the table by this name.
  handler.set_table_in_work(listed);
  struct table_done {
    error_handler& handler;
    ~table_done() { handler.set_table_in_work(std::string()); }
  } done{handler};
  try {
    if (kind_ == program_kind::agent && !source.is_table_exist(listed)) {
      events.table_missing(listed);
      progress_.count_skipped();
      return table_outcome::done;
    }
    std::unique_ptr<udb_table> src = source.get_table(listed, udb_database::open_read);
    if (!src) {
      tk_trace(3, "Skip system/linked table '%s'", listed.c_str());
      progress_.count_skipped();
      return table_outcome::done;
    }

    const std::string& dest_name = names.of(listed);
    // Each mode acts on the one file the name denotes; an overwrite never
    // opens another file in its place, and a new table never replaces one.
    std::unique_ptr<udb_table> dst;
    if (dest.is_table_exist(dest_name)) {
      if (mode_ == mode_skip_existing) {
        progress_.count_skipped();
        return table_outcome::done;
      }
      if (mode_ == mode_merge) dst = dest.open_for_append(dest_name);
      if (mode_ == mode_overwrite_existing) dest.delete_tab(dest_name);
    }
    if (dst) {
      attempt.appended = true;
      attempt.records_before = dst->record_count();
    } else {
      dst = dest.create_new_table(dest_name, src->schema());
      attempt.created = true;
    }
    if (mode_ == mode_overwrite_existing && !src->schema().conform_to(dst->schema()))
      throw tk_exception("The structure of data source does not conform to the destination table.",
                         el_recoverable);
    // File names stay ASCII; the log says which file holds a table whose
    // name could not be one.
    if (dest_name != listed) tk_trace(3, "Table %s is in file %s.dbf", listed.c_str(), dest_name.c_str());

    const int32_t records = static_cast<int32_t>(src->record_count());
    progress_.set_records(records);
    tk_trace(3, "Converting table %s (%d records)", listed.c_str(), records);
    events.table_started(listed, records);
    if (records > 0 && !definitions_only_) {
      copy_records(*src, *dst, listed);
      report_replacements(*dst, listed);
    }
    progress_.count_converted();
  } catch (const tk_exception& e) {
    handler.set_context(listed);
    handler.handle(e, error_handler::caller_goes_on);
    // A table whose connection was lost is converted again.
    if (is_connection_lost(e)) return table_outcome::connection_lost;
    progress_.count_failed();
  }
  return table_outcome::done;
}

void tarnwell_convertor::undo_attempt(dbf_database& dest, const std::string& dest_name,
                                      const table_attempt& attempt) {
  try {
    if (attempt.appended) {
      // Merge mode: the records this attempt added go again; the ones the
      // table held before it stay.
      tk_trace(3, "Cutting table %s back to %d records", dest_name.c_str(),
               static_cast<int>(attempt.records_before));
      std::unique_ptr<udb_table> table = dest.open_for_append(dest_name);
      auto* dbf = dynamic_cast<dbf_recordset*>(table.get());
      TK_ASSERT_AT(dbf != nullptr, kLocation, 262);
      dbf->cut_back(attempt.records_before);
    } else if (attempt.created) {
      // A table made by this attempt goes with its memo file; the next
      // attempt makes it again. The folder's list does not name it yet.
      tk_trace(3, "Deleting table %s to convert it again", dest_name.c_str());
      if (!dest.is_table_exist(dest_name)) dest.table_names().push_back(dest_name);
      dest.delete_tab(dest_name);
    }
  } catch (const tk_exception& e) {
    error_handler& handler = error_handler::instance();
    handler.set_context(dest_name);
    handler.handle(e, error_handler::caller_goes_on);
  }
}

bool tarnwell_convertor::reconnect() {
  conversion_events& events = events_ ? *events_ : no_events_;
  const int attempts = static_cast<int>(reconnect_waits_.size());
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    const std::chrono::milliseconds wait = reconnect_waits_[static_cast<std::size_t>(attempt - 1)];
    const int seconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(wait).count());
    tk_trace(3, "Connection to Oracle lost: logging on again in %d s (attempt %d of %d)", seconds,
             attempt, attempts);
    events.reconnecting(attempt, attempts, seconds);
    for (std::chrono::milliseconds left = wait; left.count() > 0; left -= reconnect_wait_slice) {
      if (stop_requested()) throw tk_final_exception();
      std::this_thread::sleep_for(std::min(left, reconnect_wait_slice));
    }
    try {
      connect_oracle_server();
      tk_trace(3, "Logged on to Oracle again");
      return true;
    } catch (const tk_exception& e) {
      // Oracle's text of the failed logon; it never holds the password.
      tk_trace(3, "Logon failed:\n%s", e.message().c_str());
    }
  }
  return false;
}

void tarnwell_convertor::end_early(const std::vector<std::string>& not_converted) {
  conversion_events& events = events_ ? *events_ : no_events_;
  ended_early_ = true;
  const std::string message =
      "The connection to Oracle could not be made again. Tables not converted: " +
      joined(not_converted);
  tk_trace(3, "ERROR:\n%s", message.c_str());
  error_handler::instance().set_context(std::string());
  events.run_failed(message);
}

void tarnwell_convertor::copy_records(udb_table& source, udb_table& dest, const std::string& listed) {
  int32_t record = 0;
  conversion_events* follower = events_ && events_->follows_records() ? events_ : nullptr;
  source.first();
  while (source.fetch_row()) {
    if (stop_requested()) throw tk_final_exception();
    if (tk_trace_wanted(1)) tk_trace(1, "Converting %d record", record);
    try {
      const udb_record* item = source.get_item();
      if (item) {
        dest.append_record(*item);
        progress_.count_record_written();
      }
    } catch (const dbf_exception& e) {
      error_handler& handler = error_handler::instance();
      handler.set_record_context(listed, record + 1);
      handler.handle(e, error_handler::caller_goes_on);
    } catch (const ora_value_cut_exception& e) {
      // A value the client cut: this record is left out, the table goes on.
      error_handler& handler = error_handler::instance();
      handler.set_record_context(listed, record + 1);
      handler.handle(e, error_handler::caller_goes_on);
    }
    source.next();
    progress_.set_record(++record);
    if (follower) follower->records_copied(record);
  }
}
