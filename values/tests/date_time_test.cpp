// Reading dates and times from text, the canonical printing, the
// milliseconds rule and the OLE date serial.
#include "values/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tk/exceptions.h"

namespace {

ole_date_parts make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  ole_date_parts p;
  p.year = static_cast<uint16_t>(y);
  p.month = static_cast<uint16_t>(mo);
  p.day = static_cast<uint16_t>(d);
  p.hour = static_cast<uint16_t>(h);
  p.minute = static_cast<uint16_t>(mi);
  p.second = static_cast<uint16_t>(s);
  p.millisecond = static_cast<uint16_t>(ms);
  return p;
}

struct text_case {
  const char* text;
  int kind;
  const char* printed;
  int millisecond;
};

TEST(OleDate, ReadsEveryForm) {
  const text_case cases[] = {
      // The fixed digit forms.
      {"20240131103000", ole_date::date_time, "2024-01-31 10:30:00", 0},
      {"20240131000000", ole_date::date_time, "2024-01-31", 0},
      {"20240131", ole_date::date_only, "2024-01-31", 0},
      {"  20240131  ", ole_date::date_only, "2024-01-31", 0},
      {"20241301", ole_date::date_only, "2024-13-01", 0},  // parts are kept as read
      // The pure time form and its milliseconds rule.
      {"10:30:59.6", ole_date::time_only, "0000-00-00 10:31:00", 600},
      {"10:30:00", ole_date::time_only, "0000-00-00 10:30:00", 0},
      {"1:2:3", ole_date::time_only, "0000-00-00 01:02:03", 0},
      {"23:59:59.7", ole_date::time_only, "0000-00-00 00:00:00", 700},
      {"10:30:00 trailing", ole_date::time_only, "0000-00-00 10:30:00", 0},
      // The numeric US English forms.
      {"1/31/2024", ole_date::date_only, "2024-01-31", 0},
      {"01/31/2024 10:30", ole_date::date_time, "2024-01-31 10:30:00", 0},
      {"2/29/2024 23:59:58", ole_date::date_time, "2024-02-29 23:59:58", 0},
      {"12/31/99", ole_date::date_only, "1999-12-31", 0},
      {"1/1/29", ole_date::date_only, "2029-01-01", 0},
      {"1/1/30", ole_date::date_only, "1930-01-01", 0},
      {"1/31/2024 10:00:00.7", ole_date::date_time, "2024-01-31 10:00:01", 700},
      {"01/02/2024 10:00:00.2", ole_date::date_time, "2024-01-02 10:00:00", 200},
      {"2024-01-31 10:30", ole_date::date_time, "2024-01-31 10:30:00", 0},
      {"2024/1/5", ole_date::date_only, "2024-01-05", 0},
      {"2024-1-5", ole_date::date_only, "2024-01-05", 0},
      // The database's default date text.
      {"31-JAN-24", ole_date::date_only, "2024-01-31", 0},
      {"31-jan-2024", ole_date::date_only, "2024-01-31", 0},
      {"5-Sep-1999", ole_date::date_only, "1999-09-05", 0},
      {"15-MAR-49", ole_date::date_only, "2049-03-15", 0},
      {"15-MAR-50", ole_date::date_only, "1950-03-15", 0},
      {"30-NOV-1992 15:17:00", ole_date::date_time, "1992-11-30 15:17:00", 0},
      // The three separator forms, read year first; day-first texts are
      // repaired by the swap.
      {"2024-01-31 00:00:00", ole_date::date_only, "2024-01-31", 0},
      {"2024-01-31 10:20:30", ole_date::date_time, "2024-01-31 10:20:30", 0},
      {"2024-01-31 10:20:30.5", ole_date::date_time, "2024-01-31 10:20:31", 500},
      {"2024.01.31", ole_date::date_only, "2024-01-31", 0},
      {"31.01.2024", ole_date::date_only, "2024-01-31", 0},
      {"31-01-2024", ole_date::date_only, "2024-01-31", 0},
      {"01-02-2024", ole_date::date_only, "2024-02-01", 0},
      {"2024-13-45", ole_date::date_only, "2024-13-45", 0},
      {"2024.1.31 7:08:09", ole_date::date_time, "2024-01-31 07:08:09", 0},
      // AM and PM.
      {"10:30:00 PM", ole_date::time_only, "0000-00-00 22:30:00", 0},
      {"10:30:00pm", ole_date::time_only, "0000-00-00 22:30:00", 0},
      {"12:15:00 AM", ole_date::time_only, "0000-00-00 12:15:00", 0},
      {"12:15:00 PM", ole_date::time_only, "0000-00-00 12:15:00", 0},
      {"1/31/2024 10:30:15 PM", ole_date::date_time, "2024-01-31 22:30:15", 0},
      {"2024-01-31 01:00:00 AM", ole_date::date_time, "2024-01-31 01:00:00", 0},
      // Invalid.
      {"2024", ole_date::invalid, "", 0},
      {"   2024   ", ole_date::invalid, "", 0},
      {"12:30 PM", ole_date::invalid, "", 0},
      {"10:30", ole_date::invalid, "", 0},
      {"hello world", ole_date::invalid, "", 0},
      {"", ole_date::invalid, "", 0},
      {"2024-01", ole_date::invalid, "", 0},
  };
  for (const auto& c : cases) {
    const ole_date d{std::string_view(c.text)};
    EXPECT_EQ(d.kind(), c.kind) << c.text;
    EXPECT_EQ(d.to_string(), c.printed) << c.text;
    EXPECT_EQ(d.parts().millisecond, c.millisecond) << c.text;
    EXPECT_EQ(d.is_valid(), c.kind != ole_date::invalid) << c.text;
  }
}

TEST(OleDate, PlatformFormsFillTheWeekdayAndCheckTheDate) {
  // 2024-01-31 was a Wednesday, 1992-11-30 a Monday.
  EXPECT_EQ(ole_date(std::string_view("1/31/2024")).parts().day_of_week, 3);
  EXPECT_EQ(ole_date(std::string_view("30-NOV-1992")).parts().day_of_week, 1);
  // Impossible dates are not taken by the platform forms; the fixed
  // separator forms then read them year first.
  EXPECT_EQ(ole_date(std::string_view("2/30/2024")).to_string(), "2024-30-02");
  EXPECT_FALSE(ole_date(std::string_view("31-FOO-2024")).is_valid());
  EXPECT_FALSE(ole_date(std::string_view("1/31/2024 24:00")).is_valid());
}

TEST(OleDate, TextEndsAtZeroByte) {
  const std::string text("20240131\0" "103000", 15);
  const ole_date d{std::string_view(text)};
  EXPECT_EQ(d.kind(), ole_date::date_only);
  EXPECT_EQ(d.to_string(), "2024-01-31");
}

TEST(OleDate, PartsAreRefined) {
  struct {
    ole_date_parts parts;
    int kind;
    const char* printed;
  } cases[] = {
      {make(2024, 1, 31, 10, 30, 0), ole_date::date_time, "2024-01-31 10:30:00"},
      {make(2024, 1, 31, 0, 0, 5), ole_date::date_time, "2024-01-31 00:00:05"},
      {make(2024, 1, 31), ole_date::date_only, "2024-01-31"},
      {make(2024, 1, 31, 0, 0, 0, 500), ole_date::date_only, "2024-01-31"},
      {make(0, 0, 0, 10, 30, 0), ole_date::time_only, "0000-00-00 10:30:00"},
      {make(0, 0, 0), ole_date::time_only, "0000-00-00 00:00:00"},
      // A zero month is neither a date only nor a time only.
      {make(2024, 0, 31), ole_date::date_time, "2024-00-31"},
      {make(65535, 99, 99, 99, 99, 99), ole_date::date_time, "65535-99-99 99:99:99"},
  };
  for (const auto& c : cases) {
    const ole_date d(c.parts);
    EXPECT_EQ(d.kind(), c.kind) << c.printed;
    EXPECT_EQ(d.to_string(), c.printed);
    std::string reused = "previous text that is long enough to be on the heap";
    d.write_string(reused);
    EXPECT_EQ(reused, c.printed);
  }
}

TEST(OleDate, MillisecondsRoundAndCarry) {
  struct {
    int hour, minute;
    const char* seconds;
    int h, m, s, ms;
  } cases[] = {
      {10, 30, "59.6", 10, 31, 0, 600},
      {10, 30, "59.5", 10, 31, 0, 500},
      {10, 30, "30.25", 10, 30, 30, 250},
      // 59.4 - 59 is just below 0.4 in binary: the millisecond is truncated.
      {10, 30, "59.4", 10, 30, 59, 399},
      {10, 59, "59.75", 11, 0, 0, 750},
      {23, 59, "59.5", 0, 0, 0, 500},
      {10, 30, "75", 10, 31, 15, 0},
      {10, 30, "abc", 10, 30, 0, 0},
      {10, 30, "", 10, 30, 0, 0},
  };
  for (const auto& c : cases) {
    ole_date d(make(2024, 1, 31, c.hour, c.minute));
    d.process_milliseconds(std::string_view(c.seconds));
    const ole_date_parts& p = d.parts();
    EXPECT_EQ(p.hour, c.h) << c.seconds;
    EXPECT_EQ(p.minute, c.m) << c.seconds;
    EXPECT_EQ(p.second, c.s) << c.seconds;
    EXPECT_EQ(p.millisecond, c.ms) << c.seconds;
    EXPECT_EQ(p.day, 31) << "the date never changes";
  }
}

TEST(OleDate, MissingSecondsTextIsAnInternalError) {
  ole_date d(make(2024, 1, 31));
  try {
    d.process_milliseconds(static_cast<const char*>(nullptr));
    FAIL() << "no internal error";
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), "Internal error: \ncode=" + tk_mail_assertion::location_code("ole_date", 266));
    EXPECT_EQ(e.level(), el_internal);
  }
}

TEST(OleDate, SerialOfParts) {
  struct {
    ole_date_parts parts;
    double serial;
  } cases[] = {
      {make(1899, 12, 30), 0.0},
      {make(1899, 12, 31), 1.0},
      {make(1900, 1, 1), 2.0},
      {make(2024, 1, 31, 10, 30), 45322.4375},
      {make(2024, 1, 31, 18, 0, 0, 0), 45322.75},
      {make(1899, 12, 29, 6, 0), -1.25},
      {make(1800, 1, 1), -36522.0},
      {make(100, 1, 1), -657434.0},
      {make(9999, 12, 31), 2958465.0},
  };
  for (const auto& c : cases) {
    double serial = 123.0;
    ASSERT_TRUE(ole_serial_from_parts(c.parts, serial));
    EXPECT_EQ(serial, c.serial);
    ole_date_parts back;
    ASSERT_TRUE(ole_parts_from_serial(serial, back));
    ole_date_parts expected = c.parts;
    expected.day_of_week = back.day_of_week;
    EXPECT_EQ(back, expected) << c.serial;
  }
  // A millisecond survives the round trip.
  double serial = 0;
  ASSERT_TRUE(ole_serial_from_parts(make(2024, 1, 31, 10, 30, 15, 123), serial));
  ole_date_parts back;
  ASSERT_TRUE(ole_parts_from_serial(serial, back));
  EXPECT_EQ(back, (ole_date_parts{2024, 1, 3, 31, 10, 30, 15, 123}));

  const ole_date_parts not_dates[] = {
      make(2024, 13, 1), make(2024, 0, 1), make(2023, 2, 29), make(2024, 4, 31),
      make(99, 1, 1),    make(0, 0, 0, 10), make(2024, 1, 1, 24), make(2024, 1, 1, 0, 60),
      make(2024, 1, 1, 0, 0, 60), make(2024, 1, 1, 0, 0, 0, 1000), make(10000, 1, 1),
  };
  for (const auto& p : not_dates) {
    double s = 123.0;
    EXPECT_FALSE(ole_serial_from_parts(p, s));
    EXPECT_EQ(s, 123.0);
  }
  for (double s : {-657435.0, 2958466.0, std::nan(""), 1e300}) {
    ole_date_parts p;
    EXPECT_FALSE(ole_parts_from_serial(s, p)) << s;
  }
}

TEST(OleDate, OddTextsGiveAValueOrNothing) {
  const std::string odd[] = {
      "AMPM",           "PM",           "-32768:-1:x",  "99999:99999:99999", "1:1:1e308",
      "1:1:-1e308",     "1:1:nan",      "--1--1--1",    "9-9-9 9:9:9.99999",
      "1/1/1 1:1:1",    "0-0-0",        "/////",        "12345678901234", "-2024013",
      std::string(5000, '9'),           std::string(3000, '1') + "/1/2024",
      "31-DEC-9999 23:59:59.999",       "1/1/0099",     "\t\t\t\t\t\t",
  };
  for (const auto& text : odd) {
    const ole_date d{std::string_view(text)};
    EXPECT_EQ(d.to_string().empty(), !d.is_valid()) << text;
  }
  // A time past the end of the last day wraps without changing the date.
  EXPECT_EQ(ole_date(std::string_view("31-DEC-9999 23:59:59.999")).to_string(),
            "9999-12-31");
}

}  // namespace
