// Fixed-size numbers in byte buffers: the bytes each helper writes, the
// value it reads back, at any alignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tk/byte_order.h"

namespace {

using bytes = std::vector<uint8_t>;

// The buffer starts one byte off an aligned address, so no helper may rely
// on alignment; the bytes around the number must stay untouched.
struct buffer {
  std::array<uint8_t, 12> raw;
  buffer() { raw.fill(0xEE); }
  uint8_t* at() { return raw.data() + 1; }
  bytes written(std::size_t n) const { return bytes(raw.begin() + 1, raw.begin() + 1 + n); }
  bool guard_intact(std::size_t n) const {
    if (raw[0] != 0xEE) return false;
    for (std::size_t i = 1 + n; i < raw.size(); ++i)
      if (raw[i] != 0xEE) return false;
    return true;
  }
};

TEST(ByteOrder, LittleEndian16And32WriteTheLowByteFirstAndReadBack) {
  struct {
    uint32_t value;
    bytes le16, le32;
  } cases[] = {
      {0, {0, 0}, {0, 0, 0, 0}},
      {0x0D, {0x0D, 0}, {0x0D, 0, 0, 0}},  // a header length of 13
      {0x1234, {0x34, 0x12}, {0x34, 0x12, 0, 0}},
      {0x80FF, {0xFF, 0x80}, {0xFF, 0x80, 0, 0}},
      {0x12345678, {0x78, 0x56}, {0x78, 0x56, 0x34, 0x12}},
      {0xFFFFFFFF, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    buffer b16;
    tk_put_le16(b16.at(), static_cast<uint16_t>(c.value));
    EXPECT_EQ(b16.written(2), c.le16);
    EXPECT_TRUE(b16.guard_intact(2));
    EXPECT_EQ(tk_get_le16(b16.at()), static_cast<uint16_t>(c.value));

    buffer b32;
    tk_put_le32(b32.at(), c.value);
    EXPECT_EQ(b32.written(4), c.le32);
    EXPECT_TRUE(b32.guard_intact(4));
    EXPECT_EQ(tk_get_le32(b32.at()), c.value);
  }
}

TEST(ByteOrder, LittleEndian64WritesTheLowByteFirstAndReadsBack) {
  struct {
    uint64_t value;
    bytes le64;
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0x0102030405060708, {8, 7, 6, 5, 4, 3, 2, 1}},
      {0x8000000000000001, {0x01, 0, 0, 0, 0, 0, 0, 0x80}},
      {0xFFFFFFFFFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    buffer b;
    tk_put_le64(b.at(), c.value);
    EXPECT_EQ(b.written(8), c.le64);
    EXPECT_TRUE(b.guard_intact(8));
    EXPECT_EQ(tk_get_le64(b.at()), c.value);
  }
}

TEST(ByteOrder, BigEndianReadsTheHighByteFirst) {
  struct {
    bytes in;
    uint16_t be16;
    uint32_t be32;
  } cases[] = {
      {{0, 0, 0, 0}, 0, 0},
      {{0x00, 0x40, 0x00, 0x00}, 0x0040, 0x00400000},  // a FoxPro block size of 64
      {{0x12, 0x34, 0x56, 0x78}, 0x1234, 0x12345678},
      {{0xFF, 0x00, 0x00, 0x01}, 0xFF00, 0xFF000001},
  };
  for (const auto& c : cases) {
    buffer b;
    std::copy(c.in.begin(), c.in.end(), b.at());
    EXPECT_EQ(tk_get_be16(b.at()), c.be16);
    EXPECT_EQ(tk_get_be32(b.at()), c.be32);
  }
}

// Records hand the helpers char buffers; bytes of 0x80 and up must not
// sign-extend into the higher bytes.
TEST(ByteOrder, CharBuffersReadAsUnsignedBytes) {
  const char in[8] = {'\x80', '\xFF', '\x01', '\x90', '\xA0', '\x00', '\x00', '\xC0'};
  EXPECT_EQ(tk_get_le16(in), 0xFF80);
  EXPECT_EQ(tk_get_le32(in), 0x9001FF80u);
  EXPECT_EQ(tk_get_le64(in), 0xC00000A09001FF80u);
  EXPECT_EQ(tk_get_be32(in), 0x80FF0190u);
}

}  // namespace
