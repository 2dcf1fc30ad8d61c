#include "platform/linux/settings/KeyFile.h"

#include <gtest/gtest.h>
#include <ini.h>

#include <optional>
#include <string>

#include "platform/linux/files/TextFile.h"
#include "tests/support/CaseName.h"

namespace velmora::linux_platform {
namespace {

struct Reading {
  const char* name;
  std::string text;
  std::optional<bool> cpuStatus;
};

void PrintTo(const Reading& row, std::ostream* os) { *os << row.name; }

class KeyFileReadTest : public ::testing::TestWithParam<Reading> {};

TEST_P(KeyFileReadTest, ReadsBooleansAndNothingElse) {
  EXPECT_EQ(KeyFile::parse(GetParam().text).boolean("cpuStatus"), GetParam().cpuStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Values, KeyFileReadTest,
    ::testing::Values(
        Reading{"True", "cpuStatus=true\n", true}, Reading{"False", "cpuStatus=false\n", false},
        Reading{"AnyCase", "cpuStatus=TRUE\n", true}, Reading{"Yes", "cpuStatus=Yes\n", true},
        Reading{"Off", "cpuStatus=off\n", false}, Reading{"One", "cpuStatus=1\n", true},
        Reading{"Zero", "cpuStatus=0\n", false}, Reading{"SpacesAndColon", "  cpuStatus :  false  \n", false},
        Reading{"InlineComment", "cpuStatus=false ; hidden on purpose\n", false},
        Reading{"NoFinalNewline", "cpuStatus=false", false},
        Reading{"LastLineWins", "cpuStatus=false\ncpuStatus=true\n", true},
        Reading{"NotABoolean", "cpuStatus=maybe\n", std::nullopt}, Reading{"Empty", "cpuStatus=\n", std::nullopt},
        Reading{"Two", "cpuStatus=2\n", std::nullopt}, Reading{"Absent", "memoryStatus=false\n", std::nullopt},
        Reading{"InASection", "[elsewhere]\ncpuStatus=false\n", std::nullopt},
        Reading{"Commented", "# cpuStatus=false\n;cpuStatus=false\n", std::nullopt},
        Reading{"Binary", std::string("\x01\xff\0cpuStatus=false\n", 19), std::nullopt},
        // A line longer than the parser's buffer must not be read
        // as a second line starting where the buffer ended.
        Reading{"TailOfALongLine", "#" + std::string(INI_MAX_LINE - 2, 'x') + "cpuStatus=false\n", std::nullopt},
        // Nor as the part that fits: the whole line is no boolean.
        Reading{"HeadOfALongLine", "cpuStatus=false" + std::string(300, ' ') + "and more\n", std::nullopt},
        Reading{"LongestLineThatFits", "\ncpuStatus=false" + std::string(INI_MAX_LINE - 2 - 15, ' ') + "\n", false},
        Reading{"LongestFirstLineThatFits", "cpuStatus=false" + std::string(INI_MAX_LINE - 5 - 15, ' ') + "\n", false},
        Reading{"WindowsLineEnds", "cpuStatus=false\r\n", false},
        Reading{"AfterMalformedLines", "no equals sign here\n[broken\ncpuStatus=false\n", false},
        // Only the file's first byte-order mark is dropped: a second one
        // is text of the first line, which then opens no section.
        Reading{"AfterASecondByteOrderMark", "\xEF\xBB\xBF\xEF\xBB\xBF[other]\ncpuStatus=false\n", false}),
    testing::caseName);

struct Rewrite {
  const char* name;
  std::string before;
  const char* key;
  bool value;
  std::string after;
};

const std::string longTail = std::string(300, ' ') + "and more";

void PrintTo(const Rewrite& row, std::ostream* os) { *os << row.name; }

class KeyFileRewriteTest : public ::testing::TestWithParam<Rewrite> {};

TEST_P(KeyFileRewriteTest, ChangesOnlyTheKeysLine) {
  const Rewrite& row = GetParam();
  KeyFile file = KeyFile::parse(row.before);
  file.setBoolean(row.key, row.value);
  EXPECT_EQ(file.text(), row.after);
  EXPECT_EQ(KeyFile::parse(file.text()).boolean(row.key), row.value);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KeyFileRewriteTest,
    ::testing::Values(
        Rewrite{"EmptyFile", "", "colors", true, "colors=true\n"},
        Rewrite{"ReplacedInPlace", "# Velmora\ncpuStatus=true\nunknown=value\n", "cpuStatus", false,
                "# Velmora\ncpuStatus=false\nunknown=value\n"},
        Rewrite{"AppendedAfterTheLastLineWithoutANewline", "# Velmora\ncpuStatus=true", "diskStatus", false,
                "# Velmora\ncpuStatus=true\ndiskStatus=false"},
        Rewrite{"ReplacedLastLineWithoutANewline", "# Velmora\ncpuStatus=true", "cpuStatus", false,
                "# Velmora\ncpuStatus=false"},
        Rewrite{"AddedBeforeTheFirstSection", "cpuStatus=true\n\n[window]\ncolors=false\n", "colors", true,
                "cpuStatus=true\ncolors=true\n\n[window]\ncolors=false\n"},
        Rewrite{"NonBooleanLineReplaced", "a=1\ncolors=sometimes\nb=2\n", "colors", false, "a=1\ncolors=false\nb=2\n"},
        Rewrite{"LastOfDuplicatesReplaced", "cpuStatus=true\ncpuStatus=true\n", "cpuStatus", false,
                "cpuStatus=true\ncpuStatus=false\n"},
        Rewrite{"MalformedLinesKept", "not a key\n=\n[broken\n", "colors", true,
                "not a key\n=\ncolors=true\n[broken\n"},
        Rewrite{"SecondByteOrderMarkStaysTextOfTheFirstLine", "\xEF\xBB\xBF\xEF\xBB\xBF[other]\ncpuStatus=false\n",
                "cpuStatus", true, "\xEF\xBB\xBF\xEF\xBB\xBF[other]\ncpuStatus=true\n"},
        Rewrite{"ByteOrderMarkStaysFirstBeforeASection", "\xEF\xBB\xBF[other]\ncpuStatus=false\n", "cpuStatus", true,
                "\xEF\xBB\xBF"
                "cpuStatus=true\n[other]\ncpuStatus=false\n"},
        // An indented header after a key continues that key's value; a new choice
        // goes where it reads back and leaves the foreign keys as they were.
        Rewrite{"IndentedHeaderAfterAKey", "colors=true\n  [Window]\nwidth=3\n", "cpuStatus", true,
                "cpuStatus=true\ncolors=true\n  [Window]\nwidth=3\n"},
        Rewrite{"IndentedHeaderAtTheTopLosesItsIndentation", "  [Window]\nwidth=3\n", "cpuStatus", true,
                "cpuStatus=true\n[Window]\nwidth=3\n"},
        // "[Window" opens no section, and the indented key after it is a key of its own.
        Rewrite{"HeaderIndentedByOtherWhiteSpace", "\v\f\r [Window]\nwidth=3\n", "cpuStatus", true,
                "cpuStatus=true\n[Window]\nwidth=3\n"},
        Rewrite{"UnterminatedHeaderOpensNoSection", "[Window\n  indented=1\n", "cpuStatus", true,
                "[Window\n  indented=1\ncpuStatus=true\n"},
        Rewrite{"WindowsLineEndsKept", "cpuStatus=true\r\nother=1\r\n", "cpuStatus", false,
                "cpuStatus=false\r\nother=1\r\n"},
        Rewrite{"NewLineEndsAsAWindowsFilesLines", "other=1\r\n\r\n[Window]\r\n", "colors", true,
                "other=1\r\ncolors=true\r\n\r\n[Window]\r\n"},
        // A new key follows the last key, not the blank lines that end the file.
        Rewrite{"AddedBeforeTrailingBlankLines", "a=1\n\n\n", "colors", true, "a=1\ncolors=true\n\n\n"},
        Rewrite{"AppendedToAWindowsFileWithoutANewline", "a=1\r\nb=2", "colors", true, "a=1\r\nb=2\r\ncolors=true"},
        // A line too long to read whole stays as it is, and the choice gets a line of its own.
        Rewrite{"LongLineKeptAndNotTakenForTheKey", "cpuStatus=false" + longTail + "\n", "cpuStatus", true,
                "cpuStatus=false" + longTail + "\ncpuStatus=true\n"}),
    testing::caseName);

TEST(KeyFileTest, SeveralKeysAddedKeepTheirOrderBeforeASection) {
  KeyFile file = KeyFile::parse("[later]\nx=1\n");
  file.setBoolean("cpuStatus", false);
  file.setBoolean("colors", true);
  file.setBoolean("cpuStatus", true);
  EXPECT_EQ(file.text(), "cpuStatus=true\ncolors=true\n[later]\nx=1\n");
}

// A file whose every place but one would change how its keys read: each
// candidate place costs one reading of the file, so a choice in a settings file
// of the largest size read takes a few readings of it, not one for every line.
TEST(KeyFileTest, AKeyGoesIntoAMebibyteWithAnIndentedHeaderAtTheTop) {
  std::string keys;
  for (int n = 0; keys.size() < textFileSizeLimit - 64; ++n) keys += "k" + std::to_string(n) + "=v\n";
  KeyFile file = KeyFile::parse(" [Other]\n" + keys);
  file.setBoolean("cpuStatus", false);
  file.setBoolean("colors", true);
  EXPECT_EQ(file.text(), "cpuStatus=false\ncolors=true\n[Other]\n" + keys);
}

}  // namespace
}  // namespace velmora::linux_platform
