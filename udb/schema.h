// Column descriptors and the ordered schema of a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "values/variant.h"

// t_ftd::kind of a date column (ole_variant::vt_date). Any other value
// (0 included) stores the date as its text.
constexpr int32_t ftd_date_and_time = 1;
constexpr int32_t ftd_date_only = 2;
constexpr int32_t ftd_date_and_time_too = 3;  // read as date and time, like 1
// The size of a date as text, "YYYY-MM-DD HH:MM:SS": a text column of this
// size and a date column conform to each other.
constexpr uint32_t ftd_date_text_size = 19;

// t_ftd::kind of a decimal column (ole_variant::vt_decimal): its precision
// and scale, packed as precision * 256 + scale (the scale in the low byte,
// the precision in the next). The packed number is what a t_ftd stores and
// compares; pack and unpack are the only places that know its layout.
struct decimal_kind {
  uint32_t precision = 0;
  uint32_t scale = 0;

  static constexpr uint32_t scale_bits = 8;
  static constexpr uint32_t byte_mask = 0xFF;

  constexpr int32_t pack() const { return static_cast<int32_t>((precision << scale_bits) + scale); }
  static constexpr decimal_kind unpack(int32_t kind) {
    const auto bits = static_cast<uint32_t>(kind);
    return decimal_kind{(bits >> scale_bits) & byte_mask, bits & byte_mask};
  }
};

// One column: its width, name, value kind (an ole_variant::vt_* code) and
// default. `kind` refines two value kinds: a date's ftd_date_* kind and a
// decimal's packed decimal_kind. It is 0 otherwise.
struct t_ftd {
  t_ftd(uint32_t size, std::string name, uint16_t vartype, bool b_not_null = false,
        const ole_variant& default_value = ole_variant(), int32_t kind = 0);

  uint32_t size;  // characters or bytes; 0 means unbounded (memo)
  std::string name;
  uint16_t vartype;
  bool b_not_null;
  ole_variant default_value;  // empty when the column has none
  int32_t kind;
  // A text's declared length in characters, when its source says (size
  // then counts the bytes of its longest value in UTF-8); 0 when unknown.
  uint32_t characters = 0;

  bool is_integer() const;  // bool and the signed/unsigned 1, 2, 4, 8-byte integers
  bool is_numeric() const;  // integers, float, double, decimal, currency

  // Decimal and currency count as equal; strings must also agree in size.
  bool operator==(const t_ftd& other) const;

  // Whether values of this (source) column can be stored in column `dest`
  // without loss of meaning.
  bool conform_to(const t_ftd& dest) const;
};

// Ordered list of column descriptors. Field order is column order and
// matters everywhere (record layout, conformity). An owning schema deletes
// its descriptors; a non-owning one only points at descriptors kept alive
// by someone else (for example a view over another table's schema).
class udb_schema {
 public:
  explicit udb_schema(bool owns = true);
  ~udb_schema();
  udb_schema(udb_schema&& other) noexcept;
  udb_schema& operator=(udb_schema&& other) noexcept;
  udb_schema(const udb_schema&) = delete;
  udb_schema& operator=(const udb_schema&) = delete;

  // Appends a descriptor. An owning schema takes ownership of it.
  void add(t_ftd* field);
  // Appends a copy of `field` (owning schemas only).
  void add(const t_ftd& field);
  void clear();

  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  bool owns() const { return owns_; }
  t_ftd& operator[](std::size_t i) { return *fields_[i]; }
  const t_ftd& operator[](std::size_t i) const { return *fields_[i]; }
  const std::vector<t_ftd*>& fields() const { return fields_; }

  // Case-insensitive look-ups. find_field of a missing name is an internal
  // assertion: callers check with has_field first.
  bool has_field(const std::string& name) const;
  t_ftd& find_field(const std::string& name);
  const t_ftd& find_field(const std::string& name) const;

  // This (source) schema against a destination schema: same field count
  // and every column conforms, position by position.
  bool conform_to(const udb_schema& dest) const;

 private:
  const t_ftd* lookup(const std::string& name) const;

  std::vector<t_ftd*> fields_;
  bool owns_;
};
