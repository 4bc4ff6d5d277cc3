// Name comparison shared by the database interface and the validators.
#pragma once

#include <string_view>

// Equal ignoring case. Only ASCII letters are folded: names are 8-bit text
// in a code page we do not know, so bytes above 127 must match exactly.
bool udb_same_name(std::string_view a, std::string_view b);
