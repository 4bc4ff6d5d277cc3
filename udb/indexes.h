// Index descriptions of a table, filled by the source reader and handed to
// create_table (destinations may ignore them).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct udb_index {
  std::string name;
  bool unique = false;
  bool primary = false;                  // set only for the primary key
  std::vector<std::string> field_names;  // in key order
};

// Indexes in the order they were added. Names compare ignoring case.
class udb_indexes {
 public:
  // True when no index of that name exists yet.
  bool is_acceptable_name(const std::string& name) const;
  // The index of that name; a missing name is an internal assertion.
  udb_index& get_index(const std::string& name);
  const udb_index& get_index(const std::string& name) const;
  void add(udb_index index);

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  udb_index& operator[](std::size_t i) { return items_[i]; }
  const udb_index& operator[](std::size_t i) const { return items_[i]; }
  std::vector<udb_index>::const_iterator begin() const { return items_.begin(); }
  std::vector<udb_index>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<udb_index> items_;
};
