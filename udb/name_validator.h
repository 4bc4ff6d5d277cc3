// Name validators: decide whether a name suits a back end and, when it does
// not, produce one that does and is not yet in use.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tk/strings.h"

class udb_validator {
 public:
  udb_validator() = default;
  virtual ~udb_validator();

  // The base accepts every name.
  virtual bool is_acceptable(const std::string& name) const;
  // Whether the name is already in use, ignoring case. A look-up in a set:
  // a table of a thousand columns asks this for each candidate name.
  virtual bool is_duplicated(const std::string& name) const;
  // The base answers the name itself.
  virtual std::string get_safe_name(const std::string& name) const;

  // A caller that takes a generated name adds it here.
  void add_name(const std::string& name);
  const std::vector<std::string>& names() const { return names_; }

 protected:
  // The first numbered suffix of `stem` that may still be free. Names in use
  // are never given up, so a suffix found taken stays taken and the next
  // search for the same stem can start where the last one ended: generating
  // n names over one stem costs n look-ups, not n squared.
  int first_free_suffix(const std::string& stem) const;
  void note_suffix_taken_below(const std::string& stem, int suffix) const;

 private:
  std::vector<std::string> names_;                     // in the order they were added
  std::set<std::string, tk_iless> in_use_;             // the same names, for look-ups
  mutable std::map<std::string, int, tk_iless> next_suffix_;  // per stem, see above
};
