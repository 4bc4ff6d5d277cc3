// The exception family, internal-error codes, the single-instance rule and
// the error-message map.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <type_traits>

#include "tk/error_messages.h"
#include "tk/exceptions.h"
#include "tk/single_instance.h"
#include "tk/trace_log.h"
#include "test_support.h"

namespace {

TEST(Exceptions, MessageCodeAndLevel) {
  struct {
    tk_exception e;
    std::string message;
    int level;
  } cases[] = {
      {tk_exception(0), "Unknown exception", 0},
      {tk_exception(2), "Unknown exception", 2},
      {tk_exception("", 1), "Unknown exception", 1},
      {tk_exception("Error opening file", 1), "Error opening file", 1},
      {tk_exception("The structure of data source does not conform to the destination table.", 0),
       "The structure of data source does not conform to the destination table.", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.e.message(), c.message);
    EXPECT_STREQ(c.e.what(), c.message.c_str());
    EXPECT_EQ(c.e.code(), 0);
    EXPECT_EQ(c.e.level(), c.level);
  }
  const tk_exception coded("ORA-01017: invalid username/password; logon denied", 0x1003F9, 0);
  EXPECT_EQ(coded.code(), 0x1003F9);
  EXPECT_EQ(tk_exception("", 7, 0).message(), "Unknown exception");
}

TEST(Exceptions, SystemErrorTakesErrnoAndItsText) {
  struct {
    int error;
    std::string message;
  } cases[] = {
      {ENOENT, "No such file or directory"},
      {EACCES, "Permission denied"},
      {ENOSPC, "No space left on device"},
      {0, "Unknown exception"},  // no error recorded
  };
  for (const auto& c : cases) {
    const tk_exception_ex e(c.error);
    EXPECT_EQ(e.code(), c.error);
    EXPECT_EQ(e.level(), 1);
    EXPECT_EQ(e.message(), c.message);
  }

  // The default reads errno where the exception is made, after a real
  // failing call, and traces the text.
  trace_capture trace(2);
  temp_dir dir;
  ASSERT_EQ(open((dir / "missing").c_str(), O_RDONLY), -1);
  const tk_exception_ex e;
  EXPECT_EQ(e.code(), ENOENT);
  EXPECT_EQ(e.message(), "No such file or directory");
  EXPECT_TRUE(trace.contains("tk_exception_ex::ctor"));
  EXPECT_TRUE(trace.contains("GetLastError: No such file or directory"));
}

TEST(Exceptions, InternalErrorCodesSpellTheLocationInHex) {
  struct {
    const char* source;
    int line;
    const char* digits;
  } cases[] = {
      {"tk_cmdli", 52, "746b5f636d646c695c3532"},  {"tk_singl", 35, "746b5f73696e676c5c3335"},
      {"tk_singl", 46, "746b5f73696e676c5c3436"},  {"tk_singl", 59, "746b5f73696e676c5c3539"},
      {"tk_singl", 66, "746b5f73696e676c5c3636"},  {"tk_errco", 43, "746b5f657272636f5c3433"},
      {"tk_fname", 28, "746b5f666e616d655c3238"},  {"tk_fname", 36, "746b5f666e616d655c3336"},
      {"tk_utils", 82, "746b5f7574696c735c3832"},  {"tk_utils", 440, "746b5f7574696c735c343430"},
      {"tk_file", 20, "746b5f66696c655c3230"},     {"tk_file", 63, "746b5f66696c655c3633"},
  };
  trace_capture trace(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const tk_mail_assertion e(c.source, c.line);
    EXPECT_EQ(e.message(), std::string("Internal error: \ncode=") + c.digits);
    EXPECT_EQ(e.level(), 2);
    EXPECT_EQ(e.code(), 0);
    EXPECT_TRUE(trace.contains(std::string("tk_mail_assertion::ctor(") + c.source + ")"));
  }
}

TEST(Exceptions, AssertMacrosRaiseOnlyWhenTheConditionFails) {
  EXPECT_EQ(internal_code_of([] { TK_ASSERT_AT(1 + 1 == 3, "udb_sche", 244); }),
            "7564625f736368655c323434");
  EXPECT_EQ(internal_code_of([] { TK_ASSERT_AT(true, "udb_sche", 244); }), "<no internal error>");
}

TEST(Exceptions, FinalExceptionIsOutsideTheFamily) {
  trace_capture trace(2);
  bool caught_as_tk = false;
  bool caught_as_final = false;
  try {
    try {
      throw tk_final_exception();
    } catch (const tk_exception&) {
      caught_as_tk = true;
    }
  } catch (const tk_final_exception&) {
    caught_as_final = true;
  }
  EXPECT_FALSE(caught_as_tk);
  EXPECT_TRUE(caught_as_final);
  EXPECT_TRUE(trace.contains("tk_final_exception::ctor"));
}

// --- single instances ------------------------------------------------------

class probe : public tk_singleton<probe> {
 public:
  explicit probe(int v) : value(v) {}
  int value;
  using tk_singleton<probe>::register_instance;
  using tk_singleton<probe>::unregister_instance;
};

TEST(Singleton, OneInstanceAtATimeWithItsInternalErrors) {
  EXPECT_FALSE(probe::exists());
  EXPECT_EQ(probe::find(), nullptr);
  EXPECT_EQ(internal_code_of([] { probe::instance(); }), "746b5f73696e676c5c3539");
  EXPECT_EQ(internal_code_of([] { probe::get_instance(); }), "746b5f73696e676c5c3636");
  EXPECT_EQ(internal_code_of([] { probe::unregister_instance(); }), "746b5f73696e676c5c3436");
  {
    probe first(1);
    EXPECT_EQ(&probe::instance(), &first);
    EXPECT_EQ(probe::get_instance().value, 1);
    EXPECT_EQ(internal_code_of([] { probe second(2); }), "746b5f73696e676c5c3335");
    EXPECT_EQ(probe::instance().value, 1) << "a refused instance leaves the first registered";
  }
  EXPECT_EQ(probe::find(), nullptr);
  {
    probe again(3);  // the registration ended with the first instance
    EXPECT_EQ(probe::instance().value, 3);
    probe::unregister_instance();  // explicit form, as some owners use
    EXPECT_FALSE(probe::exists());
  }
}

TEST(Singleton, SecondTraceSinkIsInternalError35) {
  temp_dir dir;
  tk_trace_log sink(dir / "a.log", false, 3, false);
  EXPECT_EQ(internal_code_of([&] { tk_trace_log other(dir / "b.log", true, 3, false); }),
            "746b5f73696e676c5c3335");
  EXPECT_EQ(&tk_trace_log::instance(), &sink);
  EXPECT_FALSE(file_exists(dir / "b.log"));
}

// --- error-message map -----------------------------------------------------

TEST(ErrorConverter, MapsKnownCodesAndAnswersEmptyOtherwise) {
  const tk_error_entry table[] = {
      {0x100000 + 1017, "Invalid user name or password."},
      {0x100000 + 12545, "Connect failed because target host or object does not exist."},
      {0x100000 + 1017, "a second text for the same code"},
      {-5, "negative codes are codes too"},
  };
  trace_capture trace(1);
  const tk_error_converter map(4, table);
  struct {
    int32_t code;
    std::string message;
  } cases[] = {
      {0x1003F9, "Invalid user name or password."},  // the first text stays
      {0x103101, "Connect failed because target host or object does not exist."},
      {-5, "negative codes are codes too"},
      {0, ""},
      {1017, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(map.convert(c.code), c.message) << c.code;
  EXPECT_TRUE(trace.contains("tk_error_converter::ctor (map size=4)"));
  EXPECT_TRUE(trace.contains("tk_error_converter::load_map (map size=4)"));
  EXPECT_TRUE(trace.contains("tk_error_converter::convert(1049593)"));
  EXPECT_TRUE(trace.contains("Error message has been found: Invalid user name or password."));
  EXPECT_TRUE(trace.contains("Error message not found!"));
}

TEST(ErrorConverter, MissingTableIsInternalError43) {
  EXPECT_EQ(internal_code_of([] { tk_error_converter map(3, nullptr); }), "746b5f657272636f5c3433");
  EXPECT_EQ(internal_code_of([] { tk_error_converter map(0, nullptr); }), "746b5f657272636f5c3433");
}

}  // namespace
