#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/TerminalInput.h"

using velmora::linux_platform::InputEvent;
using velmora::linux_platform::TerminalInput;
using Kind = InputEvent::Kind;

namespace {

struct Case {
  const char* name;
  std::vector<std::string> reads;  // each one read from the terminal
  std::vector<InputEvent> events;
  bool escapePending = false;
};

const Case cases[] = {
    {"keys", {"\r \n"}, {{Kind::Confirm}, {Kind::Confirm}, {Kind::Confirm}}},
    {"arrows in both cursor modes", {"\x1b[A\x1bOB\x1b[1;2A"}, {{Kind::Up}, {Kind::Down}, {Kind::Up}}},
    {"keypad Enter", {"\x1bOM"}, {{Kind::Confirm}}},
    {"SGR press, release apart", {"\x1b[<0;12;3M", "\x1b[<0;12;3m"}, {{Kind::Press, 2, 11}}},
    {"urxvt press and release", {"\x1b[32;12;3M\x1b[35;12;3M"}, {{Kind::Press, 2, 11}}},
    {"X10 press and release", {"\x1b[M ,#", "\x1b[M#,#"}, {{Kind::Press, 2, 11}}},
    {"X10 report of bytes that look like keys", {"\x1b[M \r "}, {}},
    {"motion, wheel and other buttons", {"\x1b[<35;1;1M\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<2;1;1M\x1b[M`!!"}, {}},
    {"a shifted click is a click", {"\x1b[<4;2;2M"}, {{Kind::Press, 1, 1}}},
    {"focus reports", {"\x1b[I\x1b[O"}, {}},
    {"bracketed paste and what it holds", {"\x1b[200~a \r\x1b[B\x1b[<0;1;1M\x1b[201~\r"}, {{Kind::Confirm}}},
    {"unknown CSI and SS3, private forms", {"\x1b[99;99x\x1b[?1;2c\x1b[?25A\x1bOz\x1b[5~"}, {}},
    {"Alt and a key, text", {"\x1bxqk~"}, {}},
    {"a press fed a byte at a time", {"\x1b", "[", "<", "0", ";", "5", ";", "2", "M"}, {{Kind::Press, 1, 4}}},
    {"an X10 press fed a byte at a time", {"\x1b[", "M", " ", "%", "\""}, {{Kind::Press, 1, 4}}},
    {"a sequence broken off by Enter is dropped, Enter counts", {"\x1b[<0;5", "\r"}, {{Kind::Confirm}}},
    {"a sequence broken off by Esc is dropped", {"\x1b[<0;5\x1b[B"}, {{Kind::Down}}},
    {"Esc Esc: the first stood alone", {"\x1b\x1b"}, {{Kind::Escape}}, true},
    {"a lone Esc waits to be settled", {"\x1b"}, {}, true},
    {"overlong parameters are noise", {"\x1b[" + std::string(200, '1') + "A"}, {}},
    {"bytes past ASCII", {"\xc3\xa9\x1b[\xc3" "A"}, {}},
};

class TerminalInputTest : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalInputTest, TakesApartWhatTerminalsSend) {
  const Case& c = GetParam();
  TerminalInput input;
  std::vector<InputEvent> events;
  for (const auto& read : c.reads)
    for (const auto& event : input.feed(read)) events.push_back(event);
  EXPECT_EQ(events, c.events);
  EXPECT_EQ(input.escapePending(), c.escapePending);
}

INSTANTIATE_TEST_SUITE_P(Reads, TerminalInputTest, ::testing::ValuesIn(cases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
  return name;
});

TEST(TerminalInput, AnEscNothingFollowedIsTheEscKeyOnceSettled) {
  TerminalInput input;
  EXPECT_TRUE(input.feed("\x1b").empty());
  EXPECT_EQ(input.settle(), std::vector<InputEvent>{{Kind::Escape}});
  EXPECT_FALSE(input.escapePending());
  EXPECT_TRUE(input.settle().empty());
  // A sequence under way is not an Esc: settling leaves it to be completed.
  EXPECT_TRUE(input.feed("\x1b[").empty());
  EXPECT_TRUE(input.settle().empty());
  EXPECT_EQ(input.feed("B"), std::vector<InputEvent>{{Kind::Down}});
}

}  // namespace
