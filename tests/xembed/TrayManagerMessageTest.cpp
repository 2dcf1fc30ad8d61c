#include <gtest/gtest.h>

#include <string>

#include "platform/xembed/TrayIcon.h"

namespace velmora::xembed {
namespace {

constexpr xcb_atom_t manager = 300, selection = 301, otherSelection = 302, otherType = 303;
constexpr xcb_window_t trayWindow = 0x600005;

struct Message {
  std::string name;
  uint8_t responseType;
  uint8_t format;
  xcb_atom_t type;
  xcb_atom_t selection;
  xcb_window_t announced;  // what announcedTrayManager gives
};

void PrintTo(const Message& message, std::ostream* out) { *out << message.name; }

class TrayManagerMessage : public ::testing::TestWithParam<Message> {};

TEST_P(TrayManagerMessage, TellsTheNewManagerOfThisScreensTrayAlone) {
  const Message& m = GetParam();
  xcb_client_message_event_t message{};
  message.response_type = m.responseType;
  message.format = m.format;
  message.window = 0x100;  // the root
  message.type = m.type;
  message.data.data32[0] = 0;  // the time
  message.data.data32[1] = m.selection;
  message.data.data32[2] = trayWindow;
  EXPECT_EQ(announcedTrayManager(reinterpret_cast<const xcb_generic_event_t&>(message), manager, selection),
            m.announced);
}

// A manager sends its MANAGER message with SendEvent, which sets the event's top bit.
INSTANTIATE_TEST_SUITE_P(
    Messages, TrayManagerMessage,
    ::testing::Values(Message{"Sent", XCB_CLIENT_MESSAGE | 0x80, 32, manager, selection, trayWindow},
                      Message{"FromTheServer", XCB_CLIENT_MESSAGE, 32, manager, selection, trayWindow},
                      Message{"AnotherSelection", XCB_CLIENT_MESSAGE | 0x80, 32, manager, otherSelection,
                              XCB_WINDOW_NONE},
                      Message{"AnotherMessage", XCB_CLIENT_MESSAGE | 0x80, 32, otherType, selection, XCB_WINDOW_NONE},
                      Message{"BytesNotLongs", XCB_CLIENT_MESSAGE | 0x80, 8, manager, selection, XCB_WINDOW_NONE},
                      Message{"NotAClientMessage", XCB_PROPERTY_NOTIFY, 32, manager, selection, XCB_WINDOW_NONE}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::xembed
