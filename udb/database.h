// The database interface both ends of a conversion implement: a database
// hands out tables; a table is a forward cursor over its records and a sink
// for appended records; a record is an owned list of named field values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "udb/indexes.h"
#include "udb/relationships.h"
#include "udb/schema.h"
#include "values/variant.h"

// One field value of a record: the value itself, plus the column's name and
// its size from the schema.
class udb_field : public ole_variant {
 public:
  udb_field(std::string name, uint32_t size, const ole_variant& value = ole_variant());
  ~udb_field() override;

  // The VARTYPE of the value held now (not necessarily the column's).
  virtual uint16_t get_vartype() const;

  // Replaces the value, keeping name and size (lets a reader reuse fields).
  void set_value(const ole_variant& value);

  uint32_t size;
  std::string name;
};

// The fields of one record, in schema order. Destroying the record
// destroys its fields.
class udb_record {
 public:
  udb_record() = default;
  virtual ~udb_record();
  udb_record(const udb_record&) = delete;
  udb_record& operator=(const udb_record&) = delete;

  void add(std::unique_ptr<udb_field> field);
  // Convenience: appends a new field and returns it.
  udb_field& add(std::string name, uint32_t size, const ole_variant& value = ole_variant());
  void clear() { fields_.clear(); }

  std::size_t size() const { return fields_.size(); }
  udb_field& operator[](std::size_t i) { return *fields_[i]; }
  const udb_field& operator[](std::size_t i) const { return *fields_[i]; }

 private:
  std::vector<std::unique_ptr<udb_field>> fields_;
};

// Base of every table. The default cursor is an empty one.
class udb_table {
 public:
  explicit udb_table(std::string name);
  virtual ~udb_table();
  udb_table(const udb_table&) = delete;
  udb_table& operator=(const udb_table&) = delete;

  // Writes one record whose fields are in this table's schema order.
  virtual void append_record(const udb_record& record) = 0;
  // The record under the cursor, or nullptr. The table keeps ownership: the
  // record lives until the next get_item or the table's destruction.
  virtual udb_record* get_item();
  // Brings in the row under the cursor and answers whether there is one;
  // false past the last row. A source table fetches it from the server, so
  // each call moves on by a row: call it once per row. A DBF table has its
  // rows at hand and only checks the cursor. The walk of any table:
  //   for (t.first(); t.fetch_row(); t.next()) use(t.get_item());
  virtual bool fetch_row();
  virtual void next();
  virtual void prev();
  virtual void first();

  const std::string& name() const { return name_; }
  // For a source table: rows known when it was opened; for a DBF table: the
  // header's record count.
  uint32_t record_count() const { return record_count_; }
  const udb_schema& schema() const { return schema_; }
  udb_schema& schema() { return schema_; }
  const udb_indexes& indexes() const { return indexes_; }
  udb_indexes& indexes() { return indexes_; }

 protected:
  std::string name_;
  uint32_t record_count_ = 0;
  udb_schema schema_{true};
  udb_indexes indexes_;
};

// Base of every database.
class udb_database {
 public:
  udb_database(std::string name, uint32_t flags, bool case_sensitive_names);
  virtual ~udb_database();
  udb_database(const udb_database&) = delete;
  udb_database& operator=(const udb_database&) = delete;

  // Creates a table and returns it opened for appending; owned by the caller.
  virtual std::unique_ptr<udb_table> create_table(const std::string& name,
                                                  const udb_schema& schema,
                                                  const udb_indexes& indexes) = 0;
  // Forgets the table's name (back ends also delete its data). A name that
  // is not listed is an internal assertion.
  virtual bool delete_tab(const std::string& name);
  // The get_table mode every back end knows; a back end may add its own.
  // A source opened this way also reads its keys and indexes.
  static constexpr int open_read = 1;

  // Opens an existing table; may return nullptr (the caller then skips it).
  virtual std::unique_ptr<udb_table> get_table(const std::string& name, int mode) = 0;
  // Runs a statement; back ends without one raise an internal assertion.
  virtual std::unique_ptr<udb_table> query(const std::string& text);
  // Recreates the foreign keys of a source database; nothing by default.
  virtual void create_relationships(udb_database& source);

  // Byte comparison when names are case-sensitive, else ignoring case.
  bool is_table_exist(const std::string& name) const;

  const std::string& name() const { return name_; }
  uint32_t flags() const { return flags_; }
  bool case_sensitive_names() const { return case_sensitive_names_; }
  const std::vector<std::string>& table_names() const { return table_names_; }
  std::vector<std::string>& table_names() { return table_names_; }
  const udb_relationships& relationships() const { return relationships_; }
  udb_relationships& relationships() { return relationships_; }

 protected:
  // Position of `name` in table_names_ by the database's comparison, or
  // npos. Does not trace.
  std::size_t find_table(const std::string& name) const;

  std::string name_;
  uint32_t flags_;
  bool case_sensitive_names_;
  std::vector<std::string> table_names_;
  udb_relationships relationships_;
};
