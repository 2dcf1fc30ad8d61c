#include "platform/linux/session/DesktopEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"

namespace velmora::linux_platform {
namespace {

// How a session reads Exec back: string-value escapes first, then the quoting
// rules, then field codes (%% is a literal %).
std::string unescapeValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char c = value[++i];
    out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::optional<std::vector<std::string>> execArguments(const std::string& exec) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false, inArgument = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted && c == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
      current += exec[++i];
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (c == '%') {
      if (i + 1 == exec.size() || exec[i + 1] != '%') return std::nullopt;  // a field code
      current += exec[++i];
    } else if (!quoted && c == ' ') {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
    } else if (quoted || std::string("\"`$\\'").find(c) == std::string::npos) {
      current += c;
      inArgument = true;
    } else {
      return std::nullopt;  // a reserved character outside quotes
    }
  }
  if (quoted) return std::nullopt;
  if (inArgument) args.push_back(current);
  return args;
}

std::string execLine(const std::string& text) {
  const auto at = text.find("\nExec=") + 6;
  return text.substr(at, text.find('\n', at) - at);
}

TEST(DesktopEntryTest, WritesAnAutostartEntryThatRunsTheProgram) {
  const DesktopEntry entry{"Velmora Launcher",
                           "/opt/Velmora.app/Contents/Library/LoginItems/launcher.app/Contents/MacOS/launcher"};
  EXPECT_EQ(entry.text(),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.4\n"
            "Name=Velmora Launcher\n"
            "Exec=\"/opt/Velmora.app/Contents/Library/LoginItems/launcher.app/Contents/MacOS/launcher\"\n"
            "TryExec=/opt/Velmora.app/Contents/Library/LoginItems/launcher.app/Contents/MacOS/launcher\n"
            "NoDisplay=true\n");
}

struct QuotingCase {
  const char* name;
  std::string path;
  std::string execValue;  // as it stands in the file
  friend void PrintTo(const QuotingCase& c, std::ostream* out) { *out << c.name; }
};

class ExecQuotingTest : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(ExecQuotingTest, QuotesThePathAsOneArgument) {
  const auto& [name, path, execValue] = GetParam();
  const std::string text = DesktopEntry{"X", path}.text();
  EXPECT_EQ(execLine(text), execValue);
  EXPECT_EQ(execArguments(unescapeValue(execLine(text))), std::vector<std::string>{path});
}

INSTANTIATE_TEST_SUITE_P(Paths, ExecQuotingTest,
                         ::testing::Values(QuotingCase{"Space", "/home/u/My Apps/launcher",
                                                       "\"/home/u/My Apps/launcher\""},
                                           QuotingCase{"DoubleQuote", "/a\"b/launcher", "\"/a\\\\\"b/launcher\""},
                                           QuotingCase{"Backtick", "/a`id`/launcher", "\"/a\\\\`id\\\\`/launcher\""},
                                           QuotingCase{"Dollar", "/$HOME/launcher", "\"/\\\\$HOME/launcher\""},
                                           QuotingCase{"Backslash", "/a\\b/launcher", "\"/a\\\\\\\\b/launcher\""},
                                           QuotingCase{"Percent", "/100%u/launcher", "\"/100%%u/launcher\""},
                                           QuotingCase{"Apostrophe", "/it's/launcher", "\"/it's/launcher\""},
                                           QuotingCase{"Newline", "/a\nb/launcher", "\"/a\\nb/launcher\""},
                                           QuotingCase{"SemicolonAndHash", "/a;b#c/launcher", "\"/a;b#c/launcher\""}),
                         testing::caseName);

TEST(DesktopEntryTest, TryExecNamesTheProgramAsAPlainValue) {
  const std::string text = DesktopEntry{"X", "/a b/100%/it's \\ \"q\"/launcher"}.text();
  EXPECT_NE(text.find("\nTryExec=/a b/100%/it's \\\\ \"q\"/launcher\n"), std::string::npos) << text;
}

// What a session or the user left in an entry that Velmora registers again,
// here from a bundle that moved to /new.
struct UpdateCase {
  const char* name;
  std::string existing;
  std::string expected;
  friend void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }
};

const std::string oldOwnLines =
    "Type=Application\nVersion=1.4\nName=Velmora Launcher\nExec=\"/old/launcher\"\nTryExec=/old/launcher\n"
    "NoDisplay=true\n";
const std::string newOwnLines =
    "Type=Application\nVersion=1.4\nName=Velmora Launcher\nExec=\"/new/launcher\"\nTryExec=/new/launcher\n"
    "NoDisplay=true\n";

class DesktopEntryUpdateTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(DesktopEntryUpdateTest, BringsOnlyItsOwnKeysUpToDate) {
  const DesktopEntry entry{"Velmora Launcher", "/new/launcher"};
  const std::string updated = entry.updated(GetParam().existing);
  EXPECT_EQ(updated, GetParam().expected);
  EXPECT_EQ(entry.updated(updated), updated) << "a second registration changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DesktopEntryUpdateTest,
    ::testing::Values(
        UpdateCase{"Unchanged", "[Desktop Entry]\n" + newOwnLines, "[Desktop Entry]\n" + newOwnLines},
        // Xfce, LXQt and KDE turn an entry off with Hidden=true at its end.
        UpdateCase{"HiddenByTheDesktop", "[Desktop Entry]\n" + oldOwnLines + "Hidden=true\n",
                   "[Desktop Entry]\n" + newOwnLines + "Hidden=true\n"},
        // GNOME's startup applications flip its own key in place.
        UpdateCase{"DisabledByGnome",
                   "[Desktop Entry]\nType=Application\nName=Velmora Launcher\nExec=\"/old/launcher\"\n"
                   "NoDisplay=true\nX-GNOME-Autostart-enabled=false\n",
                   "[Desktop Entry]\nType=Application\nName=Velmora Launcher\nExec=\"/new/launcher\"\n"
                   "NoDisplay=true\nX-GNOME-Autostart-enabled=false\nVersion=1.4\nTryExec=/new/launcher\n"},
        UpdateCase{"CommentsTranslationsAndOtherGroups",
                   "# mine\n[Desktop Entry]\nName[de]=Velmora-Starter\n  Exec = /old/launcher\n# keep me\n"
                   "X-KDE-autostart-phase=2\n\n[Desktop Action x]\nName=X\nExec=/bin/x\n",
                   "# mine\n[Desktop Entry]\nName[de]=Velmora-Starter\nExec=\"/new/launcher\"\n# keep me\n"
                   "X-KDE-autostart-phase=2\nType=Application\nVersion=1.4\nName=Velmora Launcher\n"
                   "TryExec=/new/launcher\nNoDisplay=true\n\n[Desktop Action x]\nName=X\nExec=/bin/x\n"},
        UpdateCase{"KeyGivenTwice", "[Desktop Entry]\n" + oldOwnLines + "Exec=/older/launcher\nHidden=true\n",
                   "[Desktop Entry]\n" + newOwnLines + "Hidden=true\n"},
        UpdateCase{"NoFinalNewline", "[Desktop Entry]\n" + oldOwnLines + "Hidden=true",
                   "[Desktop Entry]\n" + newOwnLines + "Hidden=true\n"},
        UpdateCase{"Empty", "", "[Desktop Entry]\n" + newOwnLines},
        UpdateCase{"NoMainGroup", "# notes\n[Other]\nExec=/bin/other\n",
                   "# notes\n[Desktop Entry]\n" + newOwnLines + "[Other]\nExec=/bin/other\n"},
        // Lines keep their "\r\n" ends, and our new lines end as the file's do.
        UpdateCase{"WindowsLineEnds",
                   "[Desktop Entry]\r\nType=Application\r\nExec=\"/old/launcher\"\r\nHidden=true\r\n",
                   "[Desktop Entry]\r\nType=Application\r\nExec=\"/new/launcher\"\r\nHidden=true\r\n"
                   "Version=1.4\r\nName=Velmora Launcher\r\nTryExec=/new/launcher\r\nNoDisplay=true\r\n"},
        // The mark opens the file, not the group's line: the group is found and kept one.
        UpdateCase{"ByteOrderMark", "\xEF\xBB\xBF[Desktop Entry]\n" + oldOwnLines + "Hidden=true\n",
                   "\xEF\xBB\xBF[Desktop Entry]\n" + newOwnLines + "Hidden=true\n"}),
    testing::caseName);

struct ProgramCase {
  const char* name;
  std::string text;
  std::optional<std::string> program;
  friend void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }
};

class DesktopEntryProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(DesktopEntryProgramTest, ReadsTheProgramAsASessionDoes) {
  EXPECT_EQ(DesktopEntry::programOf(GetParam().text), GetParam().program);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DesktopEntryProgramTest,
    ::testing::Values(
        ProgramCase{"Plain", "[Desktop Entry]\nExec=/opt/launcher --flag\n", "/opt/launcher"},
        ProgramCase{"SpacesAroundTheEquals", "[Desktop Entry]\n  Exec = /opt/launcher\n", "/opt/launcher"},
        ProgramCase{"Quoted", "[Desktop Entry]\nExec=\"/opt/My Apps/launcher\" %U\n", "/opt/My Apps/launcher"},
        ProgramCase{"EscapesOfBothKinds", "[Desktop Entry]\nExec=\"/a\\\\\"b/100%%/\\\\$x/l\"\n", "/a\"b/100%/$x/l"},
        ProgramCase{"WrittenByUs", DesktopEntry{"X", "/a b/100%/it's \\ \"q\"/launcher"}.text(),
                    "/a b/100%/it's \\ \"q\"/launcher"},
        ProgramCase{"OnlyTheMainGroupCounts", "[Other]\nExec=/wrong\n[Desktop Entry]\nExec=/right\n[After]\nExec=/no\n",
                    "/right"},
        ProgramCase{"AfterAByteOrderMark", "\xEF\xBB\xBF[Desktop Entry]\nExec=/opt/launcher\n", "/opt/launcher"},
        ProgramCase{"NoExec", "[Desktop Entry]\nName=x\nHidden=true\n", std::nullopt},
        ProgramCase{"NoMainGroup", "export PATH=/bin\nExec=/bin/sh\n", std::nullopt},
        ProgramCase{"UnterminatedQuote", "[Desktop Entry]\nExec=\"/opt/launcher\n", std::nullopt}),
    testing::caseName);

TEST(DesktopEntryTest, EscapesTheName) { EXPECT_EQ(DesktopEntry::escapedValue("a\\b\nc\td\re"), "a\\\\b\\nc\\td\\re"); }

}  // namespace
}  // namespace velmora::linux_platform
