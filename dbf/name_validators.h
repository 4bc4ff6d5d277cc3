// Validators of DBF table and field names, and the generation of safe names.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "udb/schema.h"
#include "udb/name_validator.h"

// A name is acceptable when it is not longer than the maximum (0: no
// maximum) and holds only letters, digits, "_" and "-".
class dbf_validator : public udb_validator {
 public:
  explicit dbf_validator(uint32_t max_length);

  bool is_acceptable(const std::string& name) const override;
  // An acceptable name that is not in use, derived from `name`: "A" in
  // front when it does not start with a letter, cut to the maximum, other
  // characters replaced by "_", and when that is still refused or taken, a
  // three-digit suffix 000 to 999 on a stem cut to leave room for it. Does
  // not add the answer to the names in use; the caller does.
  std::string get_safe_name(const std::string& name) const override;

  uint32_t max_length() const { return max_length_; }

 private:
  uint32_t max_length_;
};

// Field names: at most 10 characters, not empty, not starting with a digit.
// The schema's field names are in use from the start.
class dbf_fn_validator : public dbf_validator {
 public:
  explicit dbf_fn_validator(const udb_schema& schema);
  bool is_acceptable(const std::string& name) const override;
};

// Table names: no maximum. The names of the tables to convert, then those
// of the tables already in the destination, are in use from the start.
// It also keeps the destination names taken during the run.
class dbf_tn_validator : public dbf_validator {
 public:
  dbf_tn_validator(const std::vector<std::string>& tables_to_convert,
                   const std::vector<std::string>& existing_tables);

  // A device name of Windows (CON, NUL, COM1, ...) is never a table's file
  // name, on any system: such a file cannot be made there, and a folder
  // must convert the same wherever it is read.
  bool is_acceptable(const std::string& name) const override;

  void add_recorded_name(const std::string& name) { recorded_.push_back(name); }
  const std::vector<std::string>& recorded_names() const { return recorded_; }

 private:
  std::vector<std::string> recorded_;
};

// The file name (without ".dbf") of every table of a source, decided over
// the source's table names alone and in a fixed order, so that the same
// source gives each table the same file name on every run, whatever the
// folder holds and whichever of its tables a run lists; a later run in
// modes 1 to 3 thus finds the table an earlier one made.
//
// In byte order, every acceptable name keeps itself unless a name equal to
// it ignoring case came before ("EMP" keeps EMP, then "emp" is refused: on
// a file system that ignores case they would be one file); then, in byte
// order, every other name gets the validator's safe name.
class dbf_table_names {
 public:
  // `source_tables`: every table name of the source. `others`: names a run
  // may be asked for that the source did not list; they are decided after
  // the source's, so they never move a source table's file name.
  dbf_table_names(const std::vector<std::string>& source_tables,
                  const std::vector<std::string>& others);

  // The file name of `table` (one of the names given).
  const std::string& of(const std::string& table) const;

 private:
  void decide(std::vector<std::string> names);

  dbf_tn_validator used_;
  std::map<std::string, std::string> file_names_;
};
