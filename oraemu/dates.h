// Dates, timestamps and intervals: the text the stand-in stores them as,
// Oracle's 7-byte DATE, the session's default formats and the format
// models of TO_DATE and TO_CHAR.
//
// Stored forms (TEXT in SQLite, sorting in time order for years 1..9999):
//   DATE       "YYYY-MM-DD HH:MI:SS"           (year may carry a '-' sign)
//   TIMESTAMP  "YYYY-MM-DD HH:MI:SS.fffffffff" (nine fractional digits)
//   WITH TZ    the timestamp followed by " +HH:MM"
//   INTERVAL YEAR TO MONTH  "+YYYYYYYYY-MM"
//   INTERVAL DAY TO SECOND  "+DDDDDDDDD HH:MI:SS.fffffffff"
#ifndef TARNWELL_ORAEMU_DATES_H
#define TARNWELL_ORAEMU_DATES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace oraemu {

struct datetime {
  int year = 1;  // negative before Christ, never 0
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int nanos = 0;
  bool has_tz = false;
  int tz_minutes = 0;
};

// Reads a stored date or timestamp; false when the text is not one.
bool parse_stored(std::string_view s, datetime& out);
// Fast path for the 7 DATE bytes straight from stored text.
bool stored_to_oracle7(std::string_view s, unsigned char out[7]);
void to_oracle7(const datetime& dt, unsigned char out[7]);

std::string store_date(const datetime& dt);                 // fraction and zone dropped
std::string store_timestamp(const datetime& dt, bool tz);   // nine digits

// Rounds the fraction to `digits` (0..9), carrying into the seconds.
void round_fraction(datetime& dt, int digits);

// Checks the ranges Oracle checks; raises the matching ORA error.
void validate(const datetime& dt);
int days_in_month(int year, int month);

// The session's default formats (NLS territory AMERICA):
// DATE 'DD-MON-RR', TIMESTAMP 'DD-MON-RR HH.MI.SSXFF AM' with `frac`
// digits, and ' +HH:MM' after it for WITH TIME ZONE.
std::string format_nls_date(const datetime& dt);
std::string format_nls_timestamp(const datetime& dt, int frac, bool tz);

// TO_DATE / TO_TIMESTAMP with an Oracle format model; an empty model means
// the default one. Raises ORA-01861, ORA-01843 and the like.
datetime parse_with_format(std::string_view text, std::string_view fmt, bool timestamp);
// TO_CHAR(date, format).
std::string format_with(const datetime& dt, std::string_view fmt);

// Lenient reading of a text meant as a date: stored form, ISO date, or the
// default 'DD-MON-RR' form.
datetime parse_any_date(std::string_view text);

// Now, in local time.
datetime now_local();
// The local time zone's distance from UTC now, in minutes east.
int local_utc_offset_minutes();

// Intervals. Literals are read as written in INTERVAL '...' YEAR TO MONTH
// (e.g. "2-3", "-1-6") or DAY TO SECOND (e.g. "4 5:12:10.222").
std::string interval_ym_store(std::string_view literal, int lead_precision);
std::string interval_ds_store(std::string_view literal, int lead_precision, int frac);
// Oracle's text: "+02-03" and "+04 05:12:10.222000".
std::string interval_ym_text(std::string_view stored, int lead_precision);
std::string interval_ds_text(std::string_view stored, int lead_precision, int frac);

}  // namespace oraemu

#endif
