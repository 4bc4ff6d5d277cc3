// Small byte helpers shared by the SQL functions and the fetch path.
#ifndef TARNWELL_ORAEMU_BYTES_H
#define TARNWELL_ORAEMU_BYTES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace oraemu {

// Upper-case hexadecimal, as Oracle prints RAW values.
std::string hex_upper(const unsigned char* p, size_t n);
void hex_upper(const unsigned char* p, size_t n, char* out);  // 2n characters
// Reads hexadecimal digits (either case); an odd count gets a leading 0.
bool hex_decode(std::string_view hex, std::string& out);

}  // namespace oraemu

#endif
