// The Oracle catalog: the logged-on user's tables, read once from the data
// dictionary, and a table reader for any of them.
#ifndef TARNWELL_ORA_CATALOG_H
#define TARNWELL_ORA_CATALOG_H

#include <memory>
#include <string>

#include "udb/database.h"

class ora_database : public udb_database {
 public:
  // Lists the user's tables (needs a logged-on ora_engine). Names are kept
  // exactly as the dictionary spells them and compared byte for byte.
  explicit ora_database(const std::string& service_name);
  ~ora_database() override;

  // Oracle is only ever read: an internal error.
  std::unique_ptr<udb_table> create_table(const std::string& name, const udb_schema& schema,
                                          const udb_indexes& indexes) override;
  // A reader for a listed table (an unlisted name is an internal error).
  // Mode 1 also reads keys, indexes and foreign keys. The reader adds to
  // this database's relationships and must not outlive it.
  std::unique_ptr<udb_table> get_table(const std::string& name, int mode) override;
};

#endif
