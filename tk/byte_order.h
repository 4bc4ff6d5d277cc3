// Fixed-size numbers in byte buffers: little-endian for the DBF headers,
// the memo files' block numbers and a record's binary fields, big-endian
// for the few FoxPro memo header fields.
//
// Written byte by byte with shifts, spelled out rather than looped, so the
// bytes never depend on the host's byte order or on the buffer's alignment
// and the optimizer still turns each helper into a single load or store
// (with a byte swap for the big-endian ones). They sit on the per-record
// path, hence inline.
#ifndef TARNWELL_TK_BYTE_ORDER_H
#define TARNWELL_TK_BYTE_ORDER_H

#include <cstdint>

inline void tk_put_le16(void* dst, uint16_t value) {
  auto* p = static_cast<uint8_t*>(dst);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

inline void tk_put_le32(void* dst, uint32_t value) {
  auto* p = static_cast<uint8_t*>(dst);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

inline void tk_put_le64(void* dst, uint64_t value) {
  auto* p = static_cast<uint8_t*>(dst);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
  p[4] = static_cast<uint8_t>(value >> 32);
  p[5] = static_cast<uint8_t>(value >> 40);
  p[6] = static_cast<uint8_t>(value >> 48);
  p[7] = static_cast<uint8_t>(value >> 56);
}

inline uint16_t tk_get_le16(const void* src) {
  const auto* p = static_cast<const uint8_t*>(src);
  return static_cast<uint16_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8);
}

inline uint32_t tk_get_le32(const void* src) {
  const auto* p = static_cast<const uint8_t*>(src);
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint64_t tk_get_le64(const void* src) {
  const auto* p = static_cast<const uint8_t*>(src);
  return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24 |
         uint64_t{p[4]} << 32 | uint64_t{p[5]} << 40 | uint64_t{p[6]} << 48 | uint64_t{p[7]} << 56;
}

inline uint16_t tk_get_be16(const void* src) {
  const auto* p = static_cast<const uint8_t*>(src);
  return static_cast<uint16_t>(uint32_t{p[0]} << 8 | uint32_t{p[1]});
}

inline uint32_t tk_get_be32(const void* src) {
  const auto* p = static_cast<const uint8_t*>(src);
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

#endif
