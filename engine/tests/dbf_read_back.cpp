#include "engine/tests/dbf_read_back.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "dbf/folder_database.h"
#include "dbf/table_file.h"

dbf_rows read_dbf(const std::string& folder, const std::string& table) {
  dbf_rows out;
  dbf_database db(folder, dbf_database::flag_read_only);
  std::unique_ptr<udb_table> t = db.get_table(table, dbf_recordset::open_read);
  for (std::size_t i = 0; i < t->schema().size(); ++i) out.fields.push_back(t->schema()[i].name);
  for (t->first(); t->fetch_row(); t->next()) {
    const udb_record* r = t->get_item();
    std::vector<std::string> row;
    for (std::size_t i = 0; i < r->size(); ++i) row.push_back((*r)[i].to_string());
    out.rows.push_back(std::move(row));
  }
  return out;
}

std::vector<std::string> dbf_files(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".dbf") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}
