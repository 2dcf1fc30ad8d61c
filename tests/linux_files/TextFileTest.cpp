// Each way reading or writing a kept file fails gives the negative errno that
// names it, and the words the settings' and autostart entry's lines are made of.
#include "platform/linux/files/TextFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/files/TextFileFailure.h"
#include "tests/linux_settings/WithoutPermissionOverride.h"
#include "tests/support/CaseName.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A kept file in a folder of its own in a temporary home.
struct Tree {
  testing::TempHome home;
  fs::path folder = home.configHome() / "velmora";
  fs::path file = folder / "settings.conf";

  Tree() { fs::create_directory(folder); }
  // Lets the temporary home be removed whatever a case did to it.
  ~Tree() { fs::permissions(folder, fs::perms::owner_all); }
};

enum class Operation { read, write, update };

struct Expected {
  int error;
  std::string words;  // as describeTextFileFailure gives them
};

struct Fault {
  const char* name;
  Operation operation;
  // Without root's power over permissions, as a user runs it.
  bool asAUser;
  // Makes the fault; gives what the operation must return.
  Expected (*make)(Tree&);
};

void PrintTo(const Fault& row, std::ostream* os) { *os << row.name; }

TextFileResult run(Operation operation, const fs::path& file) {
  switch (operation) {
    case Operation::read: return {readTextFile(file).error, TextFileStep::read, file, {}, {}};
    case Operation::write: return writeTextFileAtomically(file, "colors=true\n", 0600);
    case Operation::update:
      return updateTextFile(
          file, [](const TextFileContent&) { return std::string("colors=true\n"); }, 0600);
  }
  return {};
}

class TextFileFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(TextFileFaultTest, GivesTheErrnoThatNamesItAndTheWordsForIt) {
  Tree tree;
  const Expected expected = GetParam().make(tree);
  TextFileResult result;
  if (GetParam().asAUser) {
    const testing::WithoutPermissionOverride asAUser;
    result = run(GetParam().operation, tree.file);
  } else {
    result = run(GetParam().operation, tree.file);
  }
  EXPECT_EQ(result.error, expected.error) << std::strerror(-result.error);
  EXPECT_EQ(describeTextFileFailure(result), expected.words);
}

void makeReadOnly(const fs::path& folder) { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); }

Expected readOnlyFolder(Tree& t) {
  makeReadOnly(t.folder);
  return {-EACCES, "cannot create a temp file in " + t.folder.string() + ": Permission denied"};
}

Expected unreadableFile(Tree& t) {
  put(t.file, "colors=false\n");
  fs::permissions(t.file, fs::perms::none);
  return {-EACCES, "cannot read " + t.file.string() + ": Permission denied"};
}

Expected overOneMebibyte(Tree& t) {
  put(t.file, std::string(textFileSizeLimit + 1, 'x'));
  return {-EFBIG, "cannot read " + t.file.string() + ": larger than 1 MiB"};
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TextFileFaultTest,
    ::testing::Values(
        Fault{"MissingFile", Operation::read, false,
              [](Tree& t) {
                return Expected{-ENOENT, "cannot read " + t.file.string() + ": No such file or directory"};
              }},
        Fault{"UnreadableFile", Operation::read, true, unreadableFile},
        Fault{"UnreadableFileIsNotUpdated", Operation::update, true, unreadableFile},
        Fault{"OverOneMebibyte", Operation::read, false, overOneMebibyte},
        Fault{"OverOneMebibyteIsNotUpdated", Operation::update, false, overOneMebibyte},
        Fault{"AFolderInTheFilesPlace", Operation::read, false,
              [](Tree& t) {
                fs::create_directory(t.file);
                return Expected{-EINVAL, "cannot read " + t.file.string() + ": not a regular file"};
              }},
        Fault{"FolderWritableByOthers", Operation::write, false,
              [](Tree& t) {
                fs::permissions(t.folder, fs::perms::all);
                return Expected{
                    -EPERM, "will not write " + t.file.string() + ": " + t.folder.string() + " is writable by others"};
              }},
        Fault{"ALoopOfLinks", Operation::write, false,
              [](Tree& t) {
                fs::create_symlink("other.conf", t.file);
                fs::create_symlink("settings.conf", t.folder / "other.conf");
                return Expected{
                    -ELOOP, "cannot follow the links of " + t.file.string() + ": Too many levels of symbolic links"};
              }},
        Fault{"AFileWhereAFolderShouldBe", Operation::write, false,
              [](Tree& t) {
                put(t.folder / "plain", "");
                const fs::path folder = t.folder / "plain" / "sub";
                t.file = folder / "settings.conf";
                return Expected{-ENOTDIR, "cannot reach " + folder.string() + ": Not a directory"};
              }},
        Fault{
            "AFolderThatCannotBeMade", Operation::write, true,
            [](Tree& t) {
              t.file = t.folder / "new" / "settings.conf";
              makeReadOnly(t.folder);
              return Expected{-EACCES, "cannot make the folder " + (t.folder / "new").string() + ": Permission denied"};
            }},
        Fault{"WriteIntoAReadOnlyFolder", Operation::write, true, readOnlyFolder},
        Fault{"UpdateInAReadOnlyFolder", Operation::update, true, readOnlyFolder},
        Fault{"AFolderInTheFilesPlaceIsNotReplaced", Operation::write, false,
              [](Tree& t) {
                fs::create_directories(t.file / "kept");
                return Expected{-EISDIR, "cannot replace " + t.file.string() + ": Is a directory"};
              }}),
    testing::caseName);

// Root runs the tests; another user's link stands for one an attacker left.
TEST(TextFileRefusalTest, ALinkOfAnotherUserIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give files to another user";
  Tree tree;
  const fs::path elsewhere = tree.home.home() / "elsewhere";
  put(elsewhere, "kept\n");
  fs::create_symlink(elsewhere, tree.file);
  ASSERT_EQ(::lchown(tree.file.c_str(), 65534, 65534), 0);
  const TextFileResult result = writeTextFileAtomically(tree.file, "colors=true\n", 0600);
  EXPECT_EQ(result.error, -EPERM);
  EXPECT_EQ(describeTextFileFailure(result), "will not write " + tree.file.string() + ": the link " +
                                                 tree.file.string() +
                                                 " belongs to uid 65534, not to this user (uid 0)");
  EXPECT_EQ(velmora::testing::fileText(elsewhere), "kept\n");
}

}  // namespace
}  // namespace velmora::linux_platform
