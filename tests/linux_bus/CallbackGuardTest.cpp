#include "platform/linux/CallbackGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/linux/SdHandles.h"
#include "platform/linux/bus/SessionBus.h"
#include "tests/linux_bus/DefaultLoop.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

constexpr const char* servicePath = "/org/test/Guarded";
constexpr const char* serviceInterface = "org.test.Guarded";

// A method whose work throws, as a handler of ours might, run through the guard.
int throwingMethod(sd_bus_message*, void*, sd_bus_error*) noexcept {
  return guarded("answering Fail", []() -> int { throw std::runtime_error("the answer could not be made"); });
}

int pingMethod(sd_bus_message* call, void*, sd_bus_error*) noexcept {
  return guarded("answering Ping", [call] { return sd_bus_reply_method_return(call, "s", "pong"); });
}

const sd_bus_vtable serviceVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Fail", "", "", &throwingMethod, 0),
    SD_BUS_METHOD("Ping", "", "s", &pingMethod, 0),
    SD_BUS_VTABLE_END,
};

// What came back for one call made to the service.
struct Answer {
  bool came = false;
  std::string error;  // the error's name, when it was one
  std::string text;   // the returned string, when it was not

  static int take(sd_bus_message* reply, void* userdata, sd_bus_error*) noexcept {
    auto& answer = *static_cast<Answer*>(userdata);
    answer.came = true;
    if (const sd_bus_error* error = sd_bus_message_get_error(reply))
      answer.error = error->name;
    else if (const char* text = nullptr; sd_bus_message_read(reply, "s", &text) > 0)
      answer.text = text;
    return 0;
  }
};

TEST(CallbackGuardTest, AMethodThatThrowsAnswersWithAnErrorAndTheServiceGoesOn) {
  testing::TempHome home;
  testing::PrivateSessionBus daemon;
  SessionBus service;
  ASSERT_NE(service.get(), nullptr);
  ASSERT_EQ(service.requestName("org.test.Guarded"), SessionBus::NameRequest::Owned);
  sd_bus_slot* rawSlot = nullptr;
  ASSERT_GE(sd_bus_add_object_vtable(service.get(), &rawSlot, servicePath, serviceInterface, serviceVtable, nullptr),
            0);
  const BusSlot exported(rawSlot);

  SessionBus peer;
  ASSERT_NE(peer.get(), nullptr);
  Answer failed, pinged;
  sd_bus_slot* failCall = nullptr;
  sd_bus_slot* pingCall = nullptr;
  ASSERT_GE(sd_bus_call_method_async(peer.get(), &failCall, "org.test.Guarded", servicePath, serviceInterface, "Fail",
                                     &Answer::take, &failed, ""),
            0);
  const BusSlot failSlot(failCall);
  // Sent after the failing call: answered only if the service went on.
  ASSERT_GE(sd_bus_call_method_async(peer.get(), &pingCall, "org.test.Guarded", servicePath, serviceInterface, "Ping",
                                     &Answer::take, &pinged, ""),
            0);
  const BusSlot pingSlot(pingCall);

  ::testing::internal::CaptureStderr();
  const bool answered = testing::runDefaultLoopUntil([&] { return failed.came && pinged.came; });
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answered);
  // sd-bus answers the handler's -EIO with the bus's own name for it.
  EXPECT_EQ(failed.error, SD_BUS_ERROR_IO_ERROR);
  EXPECT_EQ(pinged.error, "");
  EXPECT_EQ(pinged.text, "pong");
  EXPECT_GT(sd_bus_is_open(service.get()), 0);
  EXPECT_EQ(errors, "velmora: answering Fail failed: the answer could not be made\n");
}

}  // namespace
}  // namespace velmora::linux_platform
