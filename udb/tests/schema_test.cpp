// Column descriptors: equality and the conformity rules the driver uses to
// decide whether a source table may be written into an existing one.
#include <gtest/gtest.h>

#include "tk/exceptions.h"
#include "udb/schema.h"

namespace {

struct pair_case {
  uint16_t src_vt;
  uint32_t src_size;
  uint16_t dst_vt;
  uint32_t dst_size;
  bool expected;
};

std::string describe(const pair_case& c) {
  return std::to_string(c.src_vt) + "(" + std::to_string(c.src_size) + ") -> " +
         std::to_string(c.dst_vt) + "(" + std::to_string(c.dst_size) + ")";
}

TEST(t_ftd, equality) {
  const pair_case cases[] = {
      {14, 0, 6, 0, true},    // decimal and currency are equal, both ways
      {6, 0, 14, 0, true},
      {4, 0, 5, 0, false},    // float is not double
      {8, 20, 8, 20, true},
      {8, 20, 8, 21, false},  // strings must agree in size
      {3, 4, 3, 99, true},    // other kinds ignore the size
      {7, 0, 8, 19, false},
  };
  for (const pair_case& c : cases) {
    const t_ftd a(c.src_size, "A", c.src_vt);
    const t_ftd b(c.dst_size, "B", c.dst_vt);
    EXPECT_EQ(a == b, c.expected) << describe(c);
  }
}

TEST(t_ftd, conform_to_follows_each_rule) {
  const pair_case cases[] = {
      // equal descriptors
      {8, 20, 8, 20, true},
      {14, 0, 6, 0, true},
      // strings and binary data need a wider or unbounded destination
      {8, 20, 8, 21, true},
      {8, 20, 8, 0, true},
      {8, 20, 8, 15, false},
      {8, 20, 0x2011, 0, true},
      {8, 20, 65, 30, true},
      {8, 20, 70, 20, false},
      {65, 10, 8, 0, true},
      // 8-byte integers live as text in a memo field
      {20, 0, 8, 0, true},
      {21, 0, 8, 0, true},
      {20, 0, 8, 19, false},
      {3, 0, 8, 0, false},
      {0x2011, 10, 8, 5, false},
      // numbers into double and float
      {3, 0, 5, 0, true},
      {14, 0, 5, 0, true},
      {4, 0, 5, 0, true},
      {5, 0, 4, 0, false},
      {3, 0, 4, 0, true},
      {8, 0, 5, 0, false},
      // float and currency/decimal pairs
      {4, 0, 6, 0, true},
      {6, 0, 4, 0, true},
      {4, 0, 14, 0, true},
      {14, 0, 4, 0, true},
      {5, 0, 14, 0, false},
      // widening integers
      {11, 0, 16, 0, true},
      {11, 0, 2, 0, true},
      {16, 0, 2, 0, true},
      {17, 0, 2, 0, true},
      {2, 0, 16, 0, false},
      {18, 0, 3, 0, true},
      {19, 0, 3, 0, false},
      {19, 0, 20, 0, true},
      {21, 0, 20, 0, false},
      {21, 0, 21, 0, true},
      {3, 0, 21, 0, true},
      {14, 0, 20, 0, false},
      // dates and 19-character strings
      {7, 0, 8, 19, true},
      {8, 19, 7, 0, true},
      {7, 0, 8, 18, false},
      {8, 18, 7, 0, false},
  };
  for (const pair_case& c : cases) {
    const t_ftd s(c.src_size, "S", c.src_vt);
    const t_ftd d(c.dst_size, "D", c.dst_vt);
    EXPECT_EQ(s.conform_to(d), c.expected) << describe(c);
  }
}

udb_schema make_schema(std::initializer_list<std::pair<uint16_t, uint32_t>> columns) {
  udb_schema s;
  int i = 0;
  for (auto [vt, size] : columns) s.add(t_ftd(size, "C" + std::to_string(i++), vt));
  return s;
}

TEST(udb_schema, conform_to_needs_same_length_and_every_column) {
  const udb_schema src = make_schema({{3, 0}, {8, 20}, {7, 0}});
  EXPECT_TRUE(src.conform_to(make_schema({{20, 0}, {8, 0}, {7, 0}})));
  EXPECT_FALSE(src.conform_to(make_schema({{20, 0}, {8, 15}, {7, 0}})));
  EXPECT_FALSE(src.conform_to(make_schema({{20, 0}, {8, 0}})));
  EXPECT_FALSE(src.conform_to(make_schema({{20, 0}, {8, 0}, {7, 0}, {3, 0}})));
  EXPECT_TRUE(make_schema({}).conform_to(make_schema({})));
}

TEST(udb_schema, field_lookup_ignores_case) {
  udb_schema s = make_schema({{3, 0}, {8, 20}});
  s[1].name = "Customer";
  EXPECT_TRUE(s.has_field("CUSTOMER"));
  EXPECT_TRUE(s.has_field("customer"));
  EXPECT_FALSE(s.has_field("custom"));
  EXPECT_EQ(&s.find_field("cUsToMeR"), &s[1]);
  try {
    s.find_field("missing");
    FAIL() << "find_field of a missing name must raise";
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), "Internal error: \ncode=" + tk_mail_assertion::location_code("udb_sche", 244));
  }
}

TEST(udb_schema, owning_schema_moves_and_copies_descriptors) {
  udb_schema a;
  a.add(t_ftd(10, "NAME", 8, true, ole_variant(), 0));
  udb_schema b = std::move(a);
  EXPECT_TRUE(a.empty());
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].name, "NAME");
  EXPECT_TRUE(b[0].b_not_null);

  // A non-owning schema only points at descriptors kept elsewhere.
  udb_schema view(false);
  view.add(&b[0]);
  EXPECT_EQ(&view[0], &b[0]);
  EXPECT_THROW(view.add(t_ftd(1, "X", 8)), tk_mail_assertion);
}

// The packed precision and scale of a decimal column is stored in t_ftd and
// compared; its numbers must not move. Each case packs to the stored number
// and unpacks back to the same precision and scale.
TEST(decimal_kind, packs_precision_above_scale_and_back) {
  struct pack_case {
    uint32_t precision;
    uint32_t scale;
    int32_t packed;
  };
  const pack_case cases[] = {
      {0, 0, 0},
      {1, 0, 0x0100},
      {8, 2, 0x0802},     // NUMBER(8,2)
      {10, 2, 0x0A02},
      {12, 2, 0x0C02},
      {38, 37, 0x2625},   // the widest NUMBER with a scale
      {6, 5, 0x0605},     // NUMBER(2,5) widened to one digit above its scale
      {255, 255, 0xFFFF}, // the largest a DBF descriptor can give
  };
  for (const pack_case& c : cases) {
    const std::string what = std::to_string(c.precision) + "," + std::to_string(c.scale);
    EXPECT_EQ((decimal_kind{c.precision, c.scale}.pack()), c.packed) << what;
    const decimal_kind back = decimal_kind::unpack(c.packed);
    EXPECT_EQ(back.precision, c.precision) << what;
    EXPECT_EQ(back.scale, c.scale) << what;
  }
  // Only the two low bytes count when unpacking.
  const decimal_kind high = decimal_kind::unpack(0x7F0A02);
  EXPECT_EQ(high.precision, 10u);
  EXPECT_EQ(high.scale, 2u);
}

}  // namespace
