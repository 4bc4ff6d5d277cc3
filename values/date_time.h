// Dates and times: reading the many text forms a source may deliver, and
// printing one canonical form ("2024-01-31 10:30:00", "2024-01-31",
// "0000-00-00 10:30:00").
#ifndef TARNWELL_VALUES_DATE_TIME_H
#define TARNWELL_VALUES_DATE_TIME_H

#include <cstdint>
#include <string>
#include <string_view>

// A broken-down date and time. Parts are kept as read, without range checks:
// a text may give month 13 or hour 99, and whoever uses the parts must cope.
// day_of_week counts from 0 = Sunday and is only filled by the date-text
// reader (step 4 below) and by ole_parts_from_serial.
struct ole_date_parts {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day_of_week = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;
  bool operator==(const ole_date_parts&) const = default;
};

class ole_date {
 public:
  enum type : int32_t { invalid = 0, date_time = 1, date_only = 2, time_only = 3 };

  // Kind date_time, then refine_type().
  explicit ole_date(const ole_date_parts& parts);

  // Reads a text; kind() is invalid when nothing matched. In order:
  // surrounding spaces are dropped; an "AM"/"PM"/"am"/"pm" marker and what
  // follows it are cut off; texts of 4 characters or fewer are invalid; then
  //   1. 14 digits YYYYMMDDhhmmss (date and time),
  //   2. 8 digits YYYYMMDD (date only),
  //   3. "%hd:%hd:%s" hour, minute and seconds with an optional fraction
  //      (time only),
  //   4. the numeric US English forms M/D/YYYY and M/D/YY, ISO YYYY-M-D and
  //      YYYY/M/D, and DD-MON-YY / DD-MON-YYYY with English month
  //      abbreviations in any case, each with an optional time H:MM[:SS[.f]];
  //      the date must exist (years 100 to 9999; a two-digit year is 2000-2029
  //      for 00-29 and 1930-1999 above in M/D/YY, 2000-2049 for 00-49 and
  //      1950-1999 above in DD-MON-YY),
  //   5. "Y-M-D h:m:s", "Y/M/D h:m:s", "Y.M.D h:m:s" (date, or date and time
  //      when all six fields are there),
  // then a day above 100 with a year below 100 are swapped (31.01.2024), and
  // a "PM" marker adds 12 to an hour below 12. Seconds with a fraction of
  // 500 ms or more count as the next second (process_milliseconds).
  explicit ole_date(std::string_view text);

  // Time only when year, month and day are all 0; date only when hour,
  // minute and second are all 0 and year, month and day all are not.
  void refine_type();

  // Canonical text by kind; milliseconds are never printed; invalid gives "".
  std::string to_string() const;
  // The same text written into out (its storage reused).
  void write_string(std::string& out) const;

  int32_t kind() const noexcept { return m_kind; }
  bool is_valid() const noexcept { return m_kind != invalid; }
  const ole_date_parts& parts() const noexcept { return m_parts; }

  // Sets second and millisecond from a seconds text such as "59.6" (read by
  // atof rules): a fraction of 500 ms or more adds one second; a second above
  // 59 carries into the minute, a minute above 59 into the hour, and an hour
  // above 23 wraps without changing the date. A null text is an internal
  // error (ole_date line 266).
  void process_milliseconds(const char* seconds);
  void process_milliseconds(std::string_view seconds);

 private:
  void import_from_string(std::string_view text);
  bool try_fixed_digits(std::string_view text);
  bool try_pure_time(std::string_view text);
  bool try_platform_forms(std::string_view text);
  bool try_separator_forms(std::string_view text);

  int32_t m_kind = invalid;
  ole_date_parts m_parts;
};

// The OLE date of the parts: days since 1899-12-30 plus the time as a
// fraction of a day (before that date the fraction counts toward the past
// day: -1.25 is 1899-12-29 06:00). Milliseconds are included. False, and
// serial untouched, when the parts are not a date of years 100 to 9999 with
// a valid time.
bool ole_serial_from_parts(const ole_date_parts& parts, double& serial);

// The parts of an OLE date, rounded to the nearest millisecond, with the day
// of the week. False outside years 100 to 9999 or for a NaN.
bool ole_parts_from_serial(double serial, ole_date_parts& parts);

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the
// well-known era algorithm, exact for every year). Months outside 1 to 12
// roll into the neighbouring years, as the arithmetic gives.
int64_t ole_days_from_civil(int64_t year, int64_t month, int64_t day);
void ole_civil_from_days(int64_t days, int64_t& year, int64_t& month, int64_t& day);

#endif
