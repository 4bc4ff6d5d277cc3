// Name validators: decide whether a name suits a back end and, when it does
// not, produce one that does and is not yet in use.
#pragma once

#include <string>
#include <vector>

class udb_validator {
 public:
  udb_validator() = default;
  virtual ~udb_validator();

  // The base accepts every name.
  virtual bool is_acceptable(const std::string& name) const;
  // Whether the name is already in use, ignoring case.
  virtual bool is_duplicated(const std::string& name) const;
  // The base answers the name itself.
  virtual std::string get_safe_name(const std::string& name) const;

  // A caller that takes a generated name adds it here.
  void add_name(const std::string& name) { names_.push_back(name); }
  const std::vector<std::string>& names() const { return names_; }

 protected:
  std::vector<std::string> names_;
};
