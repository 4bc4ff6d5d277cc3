// Validators of DBF table and field names, and the generation of safe names.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dbf/text_encoding.h"
#include "udb/schema.h"
#include "udb/name_validator.h"

// A name is acceptable when it is not longer than the maximum (0: no
// maximum) and holds only letters, digits, "_" and "-".
//
// Without an encoding, letters are ASCII only and a byte counts one (file
// names: every file system and reader takes them). With one, a name is
// UTF-8 text and a letter may be any letter that encoding holds; the
// maximum then counts the name's bytes in that encoding and names differing
// only in the case of such letters are the same name.
class dbf_validator : public udb_validator {
 public:
  explicit dbf_validator(uint32_t max_length, std::optional<dbf_encoding> encoding = std::nullopt);

  bool is_acceptable(const std::string& name) const override;
  // An acceptable name that is not in use, derived from `name`: "A" in
  // front when it does not start with a letter, cut to the maximum, other
  // characters replaced by "_", and when that is still refused or taken, a
  // three-digit suffix 000 to 999 on a stem cut to leave room for it. Does
  // not add the answer to the names in use; the caller does.
  std::string get_safe_name(const std::string& name) const override;

  uint32_t max_length() const { return max_length_; }

  bool is_duplicated(const std::string& name) const override;
  void add_name(const std::string& name);

 protected:
  // Bytes of the character starting at `at` (1 without an encoding), and
  // whether it is a letter / a character names may hold.
  std::size_t char_length(const std::string& name, std::size_t at) const;
  bool is_letter_at(const std::string& name, std::size_t at) const;
  bool is_name_char_at(const std::string& name, std::size_t at) const;
  // Bytes of the name in the target encoding.
  std::size_t target_length(const std::string& name) const;
  // The longest prefix whose target bytes fit `bytes`, whole characters only.
  std::string cut_to(const std::string& name, std::size_t bytes) const;

 private:
  // The name with its non-ASCII letters in lower case (ASCII case is left
  // to the look-up, which ignores it).
  std::string folded(const std::string& name) const;

  uint32_t max_length_;
  std::optional<dbf_encoding> encoding_;
  std::shared_ptr<dbf_text_encoder> encoder_;  // code pages only
};

// Field names: at most 10 bytes, not empty, not starting with a digit.
// The schema's field names are in use from the start. Given the table's
// encoding, a name keeps its letters that encoding holds (see above).
class dbf_fn_validator : public dbf_validator {
 public:
  explicit dbf_fn_validator(const udb_schema& schema, std::optional<dbf_encoding> encoding = std::nullopt);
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
