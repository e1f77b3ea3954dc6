// Wire form and message behaviour of the VR event payload: VREvent and its
// nested messages.

#include <gtest/gtest.h>

#include <string>

#include "logging/ledgerform.h"
#include "logging/wire_bytes_for_test.h"

namespace vesperlog {
namespace {

using wire_bytes::ToHex;

TEST(VREvent, EmptyHeadMountIsWrittenAsPresent) {
  VREvent event;
  EXPECT_EQ(ToHex(event.SerializeAsString()), "");
  event.mutable_head_mount();
  EXPECT_TRUE(event.has_head_mount());
  EXPECT_EQ(ToHex(event.SerializeAsString()), "0A 00");
}

}  // namespace
}  // namespace vesperlog
