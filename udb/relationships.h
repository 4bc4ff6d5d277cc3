// Foreign-key descriptions of a database, filled by the source reader.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct udb_relationship {
  std::string name;                      // foreign-key constraint name
  std::string referenced_key_name;       // primary-key constraint it refers to
  std::string foreign_table;             // table that holds the foreign key
  std::string primary_table;             // referenced table
  std::string delete_rule;               // "ON DELETE ..." or empty
  std::vector<std::string> foreign_columns;
  std::vector<std::string> primary_columns;  // the referenced key's columns
};

// Relationships in the order they were added. Names compare ignoring case.
class udb_relationships {
 public:
  bool is_acceptable_name(const std::string& name) const;
  // The relationship of that name; a missing name is an internal assertion.
  udb_relationship& get_index(const std::string& name);
  const udb_relationship& get_index(const std::string& name) const;
  void add(udb_relationship relationship);

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  udb_relationship& operator[](std::size_t i) { return items_[i]; }
  const udb_relationship& operator[](std::size_t i) const { return items_[i]; }
  std::vector<udb_relationship>::const_iterator begin() const { return items_.begin(); }
  std::vector<udb_relationship>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<udb_relationship> items_;
};
