// Helpers of the DBF tests: little-endian numbers inside a byte string. The
// temporary folder and whole-file I/O come from the helpers every layer
// shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "testing/files.h"

uint32_t le16_at(const std::string& bytes, std::size_t offset);
uint32_t le32_at(const std::string& bytes, std::size_t offset);
std::string le16_bytes(uint32_t v);
std::string le32_bytes(uint32_t v);
