#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <stdexcept>

#include "display/ValueFormat.h"

// glibc 2.36's newlocale(), behind std::locale(name), never frees its copy of
// LOCPATH; that leak is the C library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

namespace {

// The build generates this locale under LOCPATH; its decimal separator is a comma.
constexpr const char* commaLocale = "de_DE.UTF-8";

class UnderCommaLocale : public testing::Test {
 protected:
  void SetUp() override {
    const char* locpath = std::getenv("LOCPATH");
    ASSERT_NE(std::setlocale(LC_ALL, commaLocale), nullptr)
        << commaLocale << " cannot be set (LOCPATH=" << (locpath ? locpath : "unset") << ")";
    try {
      std::locale::global(std::locale(commaLocale));
    } catch (const std::runtime_error& error) {
      FAIL() << commaLocale << " cannot be made the global C++ locale: " << error.what();
    }
    // The locale is really in effect: the C library now writes a comma.
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 0.5);
    ASSERT_STREQ(text, "0,50");
  }
  void TearDown() override {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
};

TEST_F(UnderCommaLocale, NumbersStillUseAPointAndNoGrouping) {
  struct Case {
    float value;
    const char* twoPlaces;
    const char* percent;
  };
  const Case cases[] = {
      {0.5349f, "0.53", "53%"},
      {0.995f, "1.00", "100%"},
      {1234567.0f, "1234567.00", "123456704%"},
      {-0.25f, "-0.25", "-25%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.twoPlaces);
    EXPECT_EQ(velmora::roundedText(c.value, 2), c.twoPlaces);
    // A parse that followed the locale would stop at the point and read 0.
    EXPECT_EQ(velmora::percentText(c.value), c.percent);
  }
}

}  // namespace
