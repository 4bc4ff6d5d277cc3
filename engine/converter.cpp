#include "engine/converter.h"

#include <exception>
#include <memory>
#include <set>

#include "dbf/folder_database.h"
#include "dbf/errors.h"
#include "dbf/name_validators.h"
#include "engine/error_handler.h"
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
  set_silent(s.silent);
  logfile_ = s.log_file;
}

void tarnwell_convertor::run() {
  tk_trace(2, "tarnwell_convertor::operator()");
  conversion_events& events = events_ ? *events_ : no_events_;
  error_handler& handler = error_handler::instance();
  init_conversion stamp(progress_.finished_flag(), true, events_);
  try {
    // Overwriting the whole folder only ever creates tables; in the other
    // modes create_table may meet an existing table and open it.
    const uint32_t flags =
        mode_ == mode_overwrite_all ? dbf_database::flag_create : dbf_database::flag_merge;
    dbf_database dest(destination_, flags);
    convert_tables(dest);
  } catch (const tk_final_exception&) {
    // The run was ended on purpose (the user's "Abort", a stop request).
  } catch (const tk_exception& e) {
    handler.handle(e, error_handler::caller_is_ending);
  } catch (const std::exception& e) {
    tk_trace(3, "ERROR:\n%s", e.what());
    events.run_failed(e.what());
  }
}

void tarnwell_convertor::convert_tables(dbf_database& dest) {
  conversion_events& events = events_ ? *events_ : no_events_;
  TK_ASSERT_AT(source_ != nullptr, kLocation, 125);
  udb_database& source = *source_;

  if (kind_ == program_kind::agent && tables_.empty()) tables_ = source.table_names();
  const int32_t total = static_cast<int32_t>(tables_.size());
  progress_.set_tables(total);
  progress_.set_table_index(0);
  tk_trace(3, "Converting database %s (%d tables)", service_.c_str(), total);
  events.run_started(service_, total);

  // Decided over the source's names alone, so that a table keeps its file
  // name from run to run whatever the folder holds.
  const dbf_table_names names(source.table_names(), tables_);
  std::set<std::string> listed_before;
  for (int32_t i = 0; i < total; ++i) {
    if (stop_requested()) throw tk_final_exception();
    const std::string& listed = tables_[static_cast<std::size_t>(i)];
    // A table listed twice is converted once: in merge mode a second pass
    // would append its records again.
    if (listed_before.insert(listed).second)
      convert_table(source, dest, names, listed);
    else
      tk_trace(3, "Skip table '%s' listed again", listed.c_str());
    progress_.set_table_index(i + 1);
  }

  error_handler::instance().set_context(std::string());
  progress_.set_table_index(0);
  progress_.set_tables(0);
}

void tarnwell_convertor::convert_table(udb_database& source, dbf_database& dest,
                                       const dbf_table_names& names, const std::string& listed) {
  conversion_events& events = events_ ? *events_ : no_events_;
  progress_.set_table_name(listed);
  progress_.set_record(0);
  progress_.set_records(0);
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
      return;
    }
    std::unique_ptr<udb_table> src = source.get_table(listed, udb_database::open_read);
    if (!src) {
      tk_trace(3, "Skip system/linked table '%s'", listed.c_str());
      return;
    }

    const std::string& dest_name = names.of(listed);
    // Each mode acts on the one file the name denotes; an overwrite never
    // opens another file in its place, and a new table never replaces one.
    std::unique_ptr<udb_table> dst;
    if (dest.is_table_exist(dest_name)) {
      if (mode_ == mode_skip_existing) return;
      if (mode_ == mode_merge) dst = dest.open_for_append(dest_name);
      if (mode_ == mode_overwrite_existing) dest.delete_tab(dest_name);
    }
    if (!dst) dst = dest.create_new_table(dest_name, src->schema());
    if (mode_ == mode_overwrite_existing && !src->schema().conform_to(dst->schema()))
      throw tk_exception("The structure of data source does not conform to the destination table.",
                         el_recoverable);
    if (dest_name != listed) tk_trace(2, "Store generated table name '%s'", dest_name.c_str());

    const int32_t records = static_cast<int32_t>(src->record_count());
    progress_.set_records(records);
    tk_trace(3, "Converting table %s (%d records)", listed.c_str(), records);
    events.table_started(listed, records);
    if (records == 0 || definitions_only_) return;

    copy_records(*src, *dst, listed);
  } catch (const tk_exception& e) {
    handler.set_context(listed);
    handler.handle(e, error_handler::caller_goes_on);
  }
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
      if (item) dest.append_record(*item);
    } catch (const dbf_exception& e) {
      error_handler& handler = error_handler::instance();
      handler.set_record_context(listed, record + 1);
      handler.handle(e, error_handler::caller_goes_on);
    }
    source.next();
    progress_.set_record(++record);
    if (follower) follower->records_copied(record);
  }
}
