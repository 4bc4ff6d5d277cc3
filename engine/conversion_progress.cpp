#include "engine/conversion_progress.h"

int conversion_progress_view::percent() const {
  if (tables <= 0) return 0;
  // In 64 bits: record × 100 passes 2^31 once a table holds more than
  // about 21 million rows.
  int64_t p = int64_t{table_index} * 100 / tables;
  if (records != 0) p += int64_t{record} * 100 / records / tables;
  // The counters are read one at a time while the driver writes them: just
  // after a table ends, the index may already count it while the record
  // counters still show it complete. Never show more than the whole run.
  return static_cast<int>(p < 100 ? p : 100);
}

std::string conversion_progress::table_name() const {
  std::lock_guard<std::mutex> lock(name_lock_);
  return table_name_;
}

void conversion_progress::set_table_name(const std::string& name) {
  std::lock_guard<std::mutex> lock(name_lock_);
  table_name_ = name;
}

conversion_progress_view conversion_progress::view() const {
  conversion_progress_view v;
  v.finished = finished();
  v.table = table_name();
  v.records = records();
  v.record = record();
  v.tables = tables();
  v.table_index = table_index();
  v.converted = converted();
  v.skipped = skipped();
  v.failed = failed();
  v.records_written = records_written();
  return v;
}
