#include "ora/tests/test_support.h"

namespace ora_test {

std::vector<std::vector<std::string>> read_rows(udb_table& table) {
  std::vector<std::vector<std::string>> rows;
  table.first();
  while (table.fetch_row()) {
    udb_record* record = table.get_item();
    if (!record) break;
    std::vector<std::string> row;
    for (std::size_t i = 0; i < record->size(); ++i) {
      const udb_field& f = (*record)[i];
      row.push_back(f.vt() == ole_variant::vt_empty ? "<null>" : f.to_string());
    }
    rows.push_back(std::move(row));
    table.next();
  }
  return rows;
}

}  // namespace ora_test
