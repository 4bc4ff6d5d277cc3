// The destination folder as a database: each table is a ".dbf" file in it,
// with an optional memo file beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tk/single_instance.h"
#include "udb/database.h"

class dbf_database : public tk_singleton<dbf_database>, public udb_database {
 public:
  // Open flags (the udb_database flags).
  static constexpr uint32_t flag_read_only = 1;  // create_table is refused
  static constexpr uint32_t flag_create = 4;     // tables are only created
  static constexpr uint32_t flag_merge = 8;      // create_table of an existing table opens it

  // Lists the folder's tables (files whose extension is ".dbf" in any case,
  // names without the extension). One live instance per process; an
  // unreachable folder is an internal assertion.
  dbf_database(const std::string& folder, uint32_t flags);
  ~dbf_database() override;

  // Builds the table file from `schema` (field names made safe) and its
  // memo file when a field needs one, and returns it opened for appending.
  // With the merge flag an existing table is opened as it is. `indexes` is
  // not used. The new name is not added to table_names().
  std::unique_ptr<udb_table> create_table(const std::string& name, const udb_schema& schema,
                                          const udb_indexes& indexes) override;
  // Deletes the table file and its memo files (".dbt", ".fpt", ".smt",
  // ".dct"), and forgets the name.
  bool delete_tab(const std::string& name) override;
  // Deletes the files of a table this database created (create_table does
  // not list it), with its memo files; a missing file is no error.
  void discard_new_table(const std::string& name);
  // Opens an existing table as a dbf_recordset (dbf_recordset::open_read or
  // open_append).
  std::unique_ptr<udb_table> get_table(const std::string& name, int mode) override;

  void delete_all_tables();

  // The table's file: the existing one whose name matches ignoring case,
  // else folder/name.dbf (".dbf" not repeated when the name has it).
  std::string get_full_table_name(const std::string& name) const;
  // Creates (or empties) the table's dBASE III memo file.
  void create_memo_file(const std::string& name);

  const std::string& folder() const { return name_; }

 private:
  void check_table_name(const std::string& name) const;
  void remove_memo_files(const std::string& full_table_name);
};
