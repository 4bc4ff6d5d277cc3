// The destination folder as a database: each table is a ".dbf" file in it,
// with an optional memo file beside it.
//
// A table name denotes one file: "<name>.dbf" spelled exactly when it exists,
// else the closest case variant (see dbf/file_lookup.h). What is done to a
// table is done to that file and its own memo files, never to another case
// variant's. A new table never replaces a file: its final rename refuses an
// existing name, so a table file that appeared meanwhile, or that the running
// user cannot read, is left as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tk/single_instance.h"
#include "udb/database.h"

class dbf_database : public tk_singleton<dbf_database>, public udb_database {
 public:
  // Open flags (the udb_database flags).
  static constexpr uint32_t flag_read_only = 1;  // create_table is refused
  static constexpr uint32_t flag_create = 4;     // tables are only created
  static constexpr uint32_t flag_merge = 8;      // create_table of an existing table opens it

  // Lists the folder's tables (files whose extension is ".dbf" in any case,
  // names without the extension), readable or not: a table the running user
  // cannot read still exists. One live instance per process; an unreachable
  // folder is an internal assertion.
  dbf_database(const std::string& folder, uint32_t flags);
  ~dbf_database() override;

  // With the merge flag an existing table is opened as it is
  // (open_for_append); otherwise the table is made new (create_new_table).
  // `indexes` is not used. The new name is not added to table_names().
  std::unique_ptr<udb_table> create_table(const std::string& name, const udb_schema& schema,
                                          const udb_indexes& indexes) override;
  // Builds the table file "<name>.dbf" from `schema` (field names made safe)
  // and its memo file when a field needs one, and returns it opened for
  // appending. Never opens or replaces an existing table file: one of that
  // name raises tk_exception_ex (EEXIST, "File exists").
  std::unique_ptr<udb_table> create_new_table(const std::string& name, const udb_schema& schema);
  // Opens the existing table for appending; one the running user cannot
  // read and write fails to open ("Error opening file", level 1).
  std::unique_ptr<udb_table> open_for_append(const std::string& name);
  // Deletes the table file and its own memo files (".dbt", ".fpt", ".smt",
  // ".dct"), and forgets the name. A table file the running user cannot read
  // is not this run's to replace: tk_exception_ex (EACCES), nothing deleted.
  bool delete_tab(const std::string& name) override;
  // Opens an existing table as a dbf_recordset (dbf_recordset::open_read or
  // open_append); one that cannot be opened so fails as any file does.
  std::unique_ptr<udb_table> get_table(const std::string& name, int mode) override;

  // Deletes every listed table file with its memo files. Tries them all;
  // then, when some could not be deleted, raises one level-1 tk_exception
  // (dbf_msg_cannot_delete) naming each with the system's reason.
  void delete_all_tables();

  // The table's file: "<name>.dbf" when it exists, else the existing one
  // whose name matches ignoring case (see dbf_resolve_file), else
  // folder/name.dbf (".dbf" not repeated when the name has it).
  std::string get_full_table_name(const std::string& name) const;
  // Creates (or empties) the table's dBASE III memo file "<name>.dbt". An
  // existing one the running user cannot read and write is left as it is:
  // tk_exception_ex (EACCES).
  void create_memo_file(const std::string& name);

  const std::string& folder() const { return name_; }

 private:
  void check_table_name(const std::string& name) const;

  std::vector<std::string> table_files_;  // the listed tables' file names
};
