// The error-message map: error code -> friendlier message. Oracle errors have
// the code 0x100000 plus the Oracle error number.
#ifndef TARNWELL_TK_ERROR_MESSAGES_H
#define TARNWELL_TK_ERROR_MESSAGES_H

#include <cstdint>
#include <map>
#include <string>

struct tk_error_entry {
  int32_t code;
  const char* message;
};

class tk_error_converter {
 public:
  // Loads count pairs from table; a null table is an internal error
  // (tk_errco line 43).
  tk_error_converter(int count, const tk_error_entry* table);

  // Adds the pairs in table order; when a code occurs twice the first
  // message stays.
  void load_map(int count, const tk_error_entry* table);

  // The message for the code, or an empty text when the code is not mapped.
  std::string convert(int32_t code) const;

 private:
  std::map<int32_t, std::string> m_map;
};

#endif
