#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/TerminalInput.h"
#include "tests/support/CaseName.h"

using velmora::terminal::InputEvent;
using velmora::terminal::TerminalInput;
using Kind = InputEvent::Kind;

namespace {

struct Case {
  const char* name;
  std::vector<std::string> reads;  // each one read from the terminal
  std::vector<InputEvent> events;
  std::uint64_t settleDelayUsec = 0;  // 0: nothing waits for more
};

const Case cases[] = {
    {"Keys", {"\r \n"}, {{Kind::Confirm}, {Kind::Confirm}, {Kind::Confirm}}},
    {"ArrowsInBothCursorModes", {"\x1b[A\x1bOB\x1b[1;2A"}, {{Kind::Up}, {Kind::Down}, {Kind::Up}}},
    {"KeypadEnter", {"\x1bOM"}, {{Kind::Confirm}}},
    {"SGRPressReleaseApart", {"\x1b[<0;12;3M", "\x1b[<0;12;3m"}, {{Kind::Press, 2, 11}}},
    {"UrxvtPressAndRelease", {"\x1b[32;12;3M\x1b[35;12;3M"}, {{Kind::Press, 2, 11}}},
    {"X10PressAndRelease", {"\x1b[M ,#", "\x1b[M#,#"}, {{Kind::Press, 2, 11}}},
    {"X10ReportOfBytesThatLookLikeKeys", {"\x1b[M \r "}, {}},
    {"MotionWheelAndOtherButtons", {"\x1b[<35;1;1M\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<2;1;1M\x1b[M`!!"}, {}},
    {"AShiftedClickIsAClick", {"\x1b[<4;2;2M"}, {{Kind::Press, 1, 1}}},
    {"FocusReports", {"\x1b[I\x1b[O"}, {}},
    {"BracketedPasteAndWhatItHolds", {"\x1b[200~a \r\x1b[B\x1b[<0;1;1M\x1b[201~\r"}, {{Kind::Confirm}}},
    {"UnknownCSIAndSS3PrivateForms", {"\x1b[99;99x\x1b[?1;2c\x1b[?25A\x1bOz\x1b[5~"}, {}},
    {"AltAndAKeyText", {"\x1bxqk~"}, {}},
    {"APressFedAByteAtATime", {"\x1b", "[", "<", "0", ";", "5", ";", "2", "M"}, {{Kind::Press, 1, 4}}},
    {"AnX10PressFedAByteAtATime", {"\x1b[", "M", " ", "%", "\""}, {{Kind::Press, 1, 4}}},
    {"ASequenceBrokenOffByEnterIsDroppedEnterCounts", {"\x1b[<0;5", "\r"}, {{Kind::Confirm}}},
    {"ASequenceBrokenOffByEscIsDropped", {"\x1b[<0;5\x1b[B"}, {{Kind::Down}}},
    {"EscEscTheFirstStoodAlone", {"\x1b\x1b"}, {{Kind::Escape}}, 100'000},
    {"ALoneEscWaitsToBeSettled", {"\x1b"}, {}, 100'000},
    {"APasteNotYetEndedWaitsLonger", {"\x1b[200~ab\r"}, {}, 1'000'000},
    {"OverlongParametersAreNoise", {"\x1b[" + std::string(200, '1') + "A"}, {}},
    {"BytesPastASCII",
     {"\xc3\xa9\x1b[\xc3"
      "A"},
     {}},
};

class TerminalInputTest : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalInputTest, TakesApartWhatTerminalsSend) {
  const Case& c = GetParam();
  TerminalInput input;
  std::vector<InputEvent> events;
  for (const auto& read : c.reads)
    for (const auto& event : input.feed(read)) events.push_back(event);
  EXPECT_EQ(events, c.events);
  EXPECT_EQ(input.settleDelayUsec(), c.settleDelayUsec);
}

INSTANTIATE_TEST_SUITE_P(Reads, TerminalInputTest, ::testing::ValuesIn(cases), velmora::testing::caseName);

TEST(TerminalInput, AnEscNothingFollowedIsTheEscKeyOnceSettled) {
  TerminalInput input;
  EXPECT_TRUE(input.feed("\x1b").empty());
  EXPECT_EQ(input.settle(), std::vector<InputEvent>{{Kind::Escape}});
  EXPECT_EQ(input.settleDelayUsec(), 0u);
  EXPECT_TRUE(input.settle().empty());
  // A sequence under way is not an Esc: settling leaves it to be completed.
  EXPECT_TRUE(input.feed("\x1b[").empty());
  EXPECT_TRUE(input.settle().empty());
  EXPECT_EQ(input.feed("B"), std::vector<InputEvent>{{Kind::Down}});
}

TEST(TerminalInput, APasteThatNeverEndsIsOverOnceSettled) {
  TerminalInput input;
  EXPECT_TRUE(input.feed("\x1b[200~pasted \r\x1b").empty());
  EXPECT_TRUE(input.settle().empty()) << "an Esc inside the paste is its text";
  EXPECT_EQ(input.settleDelayUsec(), 0u);
  EXPECT_EQ(input.feed("\r"), std::vector<InputEvent>{{Kind::Confirm}});
}

}  // namespace
