// Wire form and message behaviour of the VR event payload: VREvent and its
// nested messages.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "logging/ledgerform.h"
#include "logging/message_testing.h"

namespace vesperlog {
namespace {

using Capture = VREvent_Trilobe_Capture;
using GyroscopeStats = VREvent_SensorStats_GyroscopeStats;
using Vector3 = VREvent_SensorStats_Vector3;
using message_testing::FromHex;
using message_testing::Hex;
using message_testing::HexWith;
using message_testing::Parsed;
using message_testing::Reserialized;
using message_testing::ToHex;

// Touches fields 1, 2, 3 and 5, so the encoding is 2 + 5 + 2 + 3 = 12 bytes. Two cases of the
// first test spell those bytes out, and one of them relies on the total as its length prefix 0C; a
// change here must be carried into both.
Capture SuccessfulCapture() {
  Capture capture;
  capture.set_outcome(Capture::SUCCESS);
  capture.set_angle_degrees(360.0f);
  capture.set_with_sound(true);
  capture.set_composition_time_ms(300);
  return capture;
}

// A tag byte is the field number times 8 plus the wire type: 0 for varints, 2 for length-prefixed
// data, 5 for four-byte floats. Field 2 as a float is thus 2 * 8 + 5 = 0x15. The expected strings
// follow from this and from ascending field numbers, whatever order the setters ran in.
TEST(VrPayload, SerializesSetFieldsInFieldNumberOrder) {
  struct Case {
    const char* name;
    // Deferred until the loop runs, so that a failure inside the call is reported under the case's
    // trace name.
    std::function<std::string()> serialize;
    const char* want;
  };
  // Presence is explicit: a field set to 0.0, -0.0 or false is still written, while a new message
  // gives no bytes. A negative int32 is sign-extended to 64 bits before encoding, which is why -1
  // takes ten varint bytes after its tag.
  const Case kCases[] = {
      {"new event", [] { return Hex(VREvent()); }, ""},
      {"empty head mount",
       [] {
         VREvent event;
         // Calling the mutable accessor is enough to mark the sub-message present. With nothing
         // inside, it is written as its tag and a zero length.
         event.mutable_head_mount();
         return Hex(event);
       },
       "0A 00"},
      {"event set in scrambled order",
       [] {
         // Fields 8, 4, 2, 3 and 1 are set in that order and come out as 1, 2, 3, 4, 8. The
         // duration 1500 is 11 * 128 + 92, so its varint is 92 with the continuation bit (DC) and
         // then 11 (0B). Inside the head mount, vendor (field 1) likewise precedes model (field
         // 2).
         VREvent event;
         event.set_lifetime_count_bucket(VREvent::ONE);
         event.add_installed_vr_applications()->set_package_name("p");
         event.mutable_application()->set_name("A");
         event.set_duration_ms(1500);
         event.mutable_head_mount()->set_model("M");
         event.mutable_head_mount()->set_vendor("V");
         return Hex(event);
       },
       "0A 06 0A 01 56 12 01 4D 12 03 12 01 41 18 DC 0B 22 03 0A 01 70 40 "
       "01"},
      {"new trilobe", [] { return Hex(VREvent_Trilobe()); }, ""},
      {"empty capture",
       [] {
         VREvent_Trilobe trilobe;
         trilobe.mutable_capture();
         return Hex(trilobe);
       },
       "0A 00"},
      {"capture", [] { return Hex(SuccessfulCapture()); },
       "08 01 15 00 00 B4 43 18 01 28 AC 02"},
      {"trilobe holding the capture",
       [] {
         VREvent_Trilobe trilobe;
         *trilobe.mutable_capture() = SuccessfulCapture();
         return Hex(trilobe);
       },
       "0A 0C 08 01 15 00 00 B4 43 18 01 28 AC 02"},
      {"share, view, capture set in that order",
       [] {
         VREvent_Trilobe trilobe;
         trilobe.mutable_share();
         trilobe.mutable_view();
         trilobe.mutable_capture();
         return Hex(trilobe);
       },
       "0A 00 12 00 1A 00"},
      {"angle 0.0", [] { return HexWith(&Capture::set_angle_degrees, 0.0f); },
       "15 00 00 00 00"},
      {"angle -0.0", [] { return HexWith(&Capture::set_angle_degrees, -0.0f); },
       "15 00 00 00 80"},
      {"with_sound false",
       [] { return HexWith(&Capture::set_with_sound, false); }, "18 00"},
      {"capture_time_ms -1",
       [] { return HexWith(&Capture::set_capture_time_ms, -1); },
       "30 FF FF FF FF FF FF FF FF FF 01"},
      {"num_panos -1",
       [] { return HexWith(&VREvent_Trilobe_View::set_num_panos, -1); },
       "20 FF FF FF FF FF FF FF FF FF 01"},
      {"new sensor stats", [] { return Hex(VREvent_SensorStats()); }, ""},
      {"empty gyroscope stats",
       [] {
         VREvent_SensorStats stats;
         stats.mutable_gyroscope_stats();
         return Hex(stats);
       },
       "0A 00"},
      {"bias with only x",
       [] {
         VREvent_SensorStats stats;
         // Each mutable call in the chain creates its level. The float with its tag is 5 bytes,
         // bias adds tag and length to make 7, and those two sizes are the nested prefixes 0A 07
         // and 0A 05.
         stats.mutable_gyroscope_stats()->mutable_bias()->set_x(1.0f);
         return Hex(stats);
       },
       "0A 07 0A 05 0D 00 00 80 3F"},
      {"vector with three components",
       [] {
         Vector3 vector;
         // Components are set backwards and still leave as x, y, z. Floats are little-endian:
         // -2.5f is 0xC0200000 and appears as 00 00 20 C0.
         vector.set_z(0.5f);
         vector.set_y(-2.5f);
         vector.set_x(1.0f);
         return Hex(vector);
       },
       "0D 00 00 80 3F 15 00 00 20 C0 1D 00 00 00 3F"},
      {"vector with only z", [] { return HexWith(&Vector3::set_z, 0.5f); },
       "1D 00 00 00 3F"},
      {"x NaN",
       [] {
         // Comparing bytes works here where comparing values would not, since NaN is unequal to
         // itself.
         return HexWith(&Vector3::set_x,
                        std::numeric_limits<float>::quiet_NaN());
       },
       "0D 00 00 C0 7F"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.serialize(), c.want);
  }
}

// On output the known fields come first in number order, and whatever the parser could not assign
// to a field follows them. For "08 09 18 01", outcome 9 is undeclared, so with_sound is written
// first and 08 09 moves to the end.
TEST(VrPayload, ParsesAndWritesBack) {
  struct Case {
    const char* name;
    // A plain signature without the message type lets instantiations for different messages share
    // one table.
    std::function<std::string(const char*)> reserialize;
    const char* input;
    const char* want;
  };
  // A known field number with the wrong wire type is treated as unknown: 10 05 is field 2 as a
  // varint, while the angle needs tag 15. Repeated occurrences differ by kind: a scalar keeps the
  // last value, a singular sub-message merges (two 5-byte bias chunks become one of 0A, ten
  // bytes), and a repeated field appends.
  const Case kCases[] = {
      {"undeclared bucket goes after every known field", Reserialized<VREvent>,
       "40 07 18 01 0A 00", "0A 00 18 01 40 07"},
      // The runtime keeps the undeclared value with the width it arrived in.
      {"undeclared status -1 kept as ten bytes",
       Reserialized<VREvent_QrCodeScan>, "08 FF FF FF FF FF FF FF FF FF 01",
       "08 FF FF FF FF FF FF FF FF FF 01"},
      {"undeclared outcome", Reserialized<Capture>, "08 09 18 01",
       "18 01 08 09"},
      {"angle as a varint", Reserialized<Capture>, "10 05", "10 05"},
      {"x as a varint, after the set components", Reserialized<Vector3>,
       "08 01 15 00 00 80 3F", "15 00 00 80 3F 08 01"},
      {"x 0.0", Reserialized<Vector3>, "0D 00 00 00 00", "0D 00 00 00 00"},
      {"x -0.0", Reserialized<Vector3>, "0D 00 00 00 80", "0D 00 00 00 80"},
      {"x twice: the last wins", Reserialized<Vector3>,
       "0D 00 00 80 3F 0D 00 00 00 40", "0D 00 00 00 40"},
      {"bias twice: merged", Reserialized<GyroscopeStats>,
       "0A 05 0D 00 00 80 3F 0A 05 15 00 00 80 3F",
       "0A 0A 0D 00 00 80 3F 15 00 00 80 3F"},
      {"capture twice: merged", Reserialized<VREvent_Trilobe>,
       "0A 02 08 01 0A 02 18 01", "0A 04 08 01 18 01"},
      {"installed applications keep their order", Reserialized<VREvent>,
       "22 03 0A 01 61 18 01 22 03 0A 01 62",
       "18 01 22 03 0A 01 61 22 03 0A 01 62"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reserialize(c.input), c.want);
  }
}

TEST(VrPayload, UndeclaredEnumValuesLeaveTheFieldUnset) {
  // Tag 40 is field 8, and 7 falls in a gap between declared buckets. The getter therefore reports
  // the default instead of the number that arrived.
  const VREvent event = Parsed<VREvent>("40 07");
  EXPECT_FALSE(event.has_lifetime_count_bucket());
  EXPECT_EQ(event.lifetime_count_bucket(), VREvent::UNKNOWN_BUCKET);

  const Capture capture = Parsed<Capture>("08 09 18 01");
  EXPECT_FALSE(capture.has_outcome());
  // An undeclared value does not stop parsing; the field after it is still read.
  EXPECT_TRUE(capture.with_sound());

  // Here the wire type is at fault, not the value: a varint arrives where a float is declared, and
  // the field stays unset in the same way.
  const Capture angle = Parsed<Capture>("10 05");
  EXPECT_FALSE(angle.has_angle_degrees());

  const Vector3 vector = Parsed<Vector3>("08 01");
  EXPECT_FALSE(vector.has_x());
  // The unknown data is kept with its tag, which is what lets it be written back unchanged.
  EXPECT_EQ(ToHex(vector.unknown_fields()), "08 01");
}

TEST(VrPayload, ParsedValuesReadBack) {
  // The capture arrives in two pieces, the first with only the outcome and the second with only
  // with_sound. Both must be readable afterwards, so the second piece may not replace the first.
  const VREvent_Trilobe trilobe =
      Parsed<VREvent_Trilobe>("0A 02 08 01 0A 02 18 01");
  EXPECT_EQ(trilobe.capture().outcome(), Capture::SUCCESS);
  EXPECT_TRUE(trilobe.capture().with_sound());

  const GyroscopeStats stats =
      Parsed<GyroscopeStats>("0A 05 0D 00 00 80 3F 0A 05 15 00 00 80 3F");
  EXPECT_EQ(stats.bias().x(), 1.0f);
  EXPECT_EQ(stats.bias().y(), 1.0f);

  EXPECT_EQ(Parsed<Vector3>("0D 00 00 80 3F 0D 00 00 00 40").x(), 2.0f);
}

TEST(VrPayload, RejectsMalformedInput) {
  Vector3 vector;
  // Tag 0D promises four bytes of float and just two follow.
  EXPECT_FALSE(vector.ParseFromString(FromHex("0D 00 00")));
  VREvent event;
  // The head mount claims a length of 5, but the input ends after 2 bytes.
  EXPECT_FALSE(event.ParseFromString(FromHex("0A 05 0A 01")));
}

TEST(VrPayload, EnumValidityIsExactlyTheDeclaredValues) {
  struct Case {
    const char* name;
    bool (*is_valid)(int);
    // Samples sit at the edges of each run of declared values, and `invalid` holds neighbours just
    // outside them. A new enum value usually means moving an edge here.
    std::vector<int> valid;
    std::vector<int> invalid;
  };
  const Case kCases[] = {
      {"EventType",
       VREvent_EventType_IsValid,
       {0, 7, 10, 23, 1000, 1012, 2000, 2004, 3000},
       {-1, 24, 999, 1013, 1999, 2005, 2999, 3001}},
      {"Bucket",
       VREvent_Bucket_IsValid,
       {0, 1, 5, 6, 11, 21},
       {-1, 7, 10, 12, 20, 22}},
      {"QrCodeScan.Status", VREvent_QrCodeScan_Status_IsValid, {0, 3}, {-1, 4}},
      {"Capture.Outcome",
       VREvent_Trilobe_Capture_Outcome_IsValid,
       {0, 4},
       {-1, 5}},
      {"View.Orientation",
       VREvent_Trilobe_View_Orientation_IsValid,
       {0, 2},
       {-1, 3}},
      {"Share.Type", VREvent_Trilobe_Share_Type_IsValid, {0, 6}, {-1, 7}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const int value : c.valid) EXPECT_TRUE(c.is_valid(value)) << value;
    for (const int value : c.invalid) EXPECT_FALSE(c.is_valid(value)) << value;
  }
  int declared_event_types = 0;
  // Scans from one below zero to one above the maximum, so the count also covers gaps that the
  // samples above miss. With the maximum at 3000 the last value tried is 3001.
  for (int value = -1; value <= VREvent::EventType_MAX + 1; ++value) {
    declared_event_types += VREvent_EventType_IsValid(value) ? 1 : 0;
  }
  EXPECT_EQ(declared_event_types, 43);
  EXPECT_EQ(VREvent::EventType_ARRAYSIZE, 3001);
  EXPECT_EQ(VREvent::Bucket_MAX, 21);
  EXPECT_EQ(VREvent_Trilobe_Share::SOCIAL_VOXEN, 6);
}

TEST(VrPayload, TypeNames) {
  struct Case {
    // Owns its text, because the message that produced it is a temporary that is gone once the
    // table is built.
    std::string got;
    const char* want;
  };
  // Type names separate nesting levels with dots where the C++ class names use underscores:
  // VREvent_Trilobe_Capture reports vesperlog.VREvent.Trilobe.Capture.
  const Case kCases[] = {
      {VREvent().GetTypeName(), "vesperlog.VREvent"},
      {VREvent_HeadMount().GetTypeName(), "vesperlog.VREvent.HeadMount"},
      {VREvent_Application().GetTypeName(), "vesperlog.VREvent.Application"},
      {VREvent_Trilobe().GetTypeName(), "vesperlog.VREvent.Trilobe"},
      {Capture().GetTypeName(), "vesperlog.VREvent.Trilobe.Capture"},
      {VREvent_Trilobe_View().GetTypeName(), "vesperlog.VREvent.Trilobe.View"},
      {VREvent_Trilobe_Share().GetTypeName(),
       "vesperlog.VREvent.Trilobe.Share"},
      {VREvent_QrCodeScan().GetTypeName(), "vesperlog.VREvent.QrCodeScan"},
      {VREvent_PerformanceStats().GetTypeName(),
       "vesperlog.VREvent.PerformanceStats"},
      {VREvent_SensorStats().GetTypeName(), "vesperlog.VREvent.SensorStats"},
      {Vector3().GetTypeName(), "vesperlog.VREvent.SensorStats.Vector3"},
      {GyroscopeStats().GetTypeName(),
       "vesperlog.VREvent.SensorStats.GyroscopeStats"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.got, c.want);
}

TEST(VrPayload, UnsetSubMessagesReadAsDefaultInstances) {
  // Addresses are compared, not contents: reading an unset sub-message must return the shared
  // default instance of its type, not an equal copy.
  const VREvent& event = VREvent::default_instance();
  EXPECT_EQ(&event.head_mount(), &VREvent_HeadMount::default_instance());
  EXPECT_EQ(&event.application(), &VREvent_Application::default_instance());
  EXPECT_EQ(&event.trilobe(), &VREvent_Trilobe::default_instance());
  EXPECT_EQ(&event.qr_code_scan(), &VREvent_QrCodeScan::default_instance());
  EXPECT_EQ(&event.performance_stats(),
            &VREvent_PerformanceStats::default_instance());
  EXPECT_EQ(&event.sensor_stats(), &VREvent_SensorStats::default_instance());

  const VREvent_Trilobe trilobe;
  EXPECT_FALSE(trilobe.has_capture());
  EXPECT_EQ(trilobe.capture().outcome(), Capture::UNKNOWN);
  EXPECT_EQ(&trilobe.share(), &VREvent_Trilobe_Share::default_instance());

  const VREvent_SensorStats stats;
  // Reads through two unset levels; each getter falls back to a default instance, so no null check
  // is needed along the chain.
  EXPECT_FALSE(stats.gyroscope_stats().bias().has_x());
  EXPECT_EQ(stats.gyroscope_stats().bias().x(), 0.0f);
  EXPECT_FALSE(stats.has_gyroscope_stats());  // Reading created nothing.

  GyroscopeStats gyroscope;
  // Both fields have type Vector3 and are unset, so they refer to the same shared object.
  EXPECT_EQ(&gyroscope.bias(), &gyroscope.standard_deviation());
  EXPECT_EQ(&gyroscope.bias(), &Vector3::default_instance());
  // Gives bias an object of its own while standard_deviation stays on the shared default, hence
  // the differing addresses below.
  gyroscope.mutable_bias();
  EXPECT_NE(&gyroscope.bias(), &gyroscope.standard_deviation());
  EXPECT_EQ(Hex(Vector3::default_instance()), "");
}

TEST(VrPayload, MergeFromAppendsAndMergesRecursively) {
  VREvent into;
  for (const char* name : {"a", "b", "c"}) {
    into.add_installed_vr_applications()->set_name(name);
  }
  // The target holds x = 1 and y = 2, the source only y = 3. A recursive merge must give (1, 3);
  // replacing the whole bias would lose x.
  into.mutable_sensor_stats()->mutable_gyroscope_stats()->mutable_bias()->set_x(
      1.0f);
  into.mutable_sensor_stats()->mutable_gyroscope_stats()->mutable_bias()->set_y(
      2.0f);
  VREvent from;
  for (const char* name : {"d", "e"}) {
    from.add_installed_vr_applications()->set_name(name);
  }
  from.mutable_sensor_stats()->mutable_gyroscope_stats()->mutable_bias()->set_y(
      3.0f);
  // An empty sub-message still counts as present, and the merge has to carry that presence over.
  from.mutable_trilobe()->mutable_share();

  into.MergeFrom(from);
  std::string names;
  for (const VREvent_Application& application :
       into.installed_vr_applications()) {
    names += application.name();
  }
  EXPECT_EQ(names, "abcde");
  const Vector3& bias = into.sensor_stats().gyroscope_stats().bias();
  EXPECT_EQ(bias.x(), 1.0f);
  EXPECT_EQ(bias.y(), 3.0f);
  EXPECT_TRUE(into.trilobe().has_share());
  // Field 3 with length zero, and nothing else: the merge must not create a capture or a view
  // along the way.
  EXPECT_EQ(Hex(into.trilobe()), "1A 00");
}

TEST(VrPayload, ClearKeepsSubMessagesForReuse) {
  VREvent event;
  // This pointer and `installed` are kept across Clear() to show that the objects are emptied and
  // handed out again, not freed.
  VREvent_HeadMount* head_mount = event.mutable_head_mount();
  head_mount->set_vendor("V");
  VREvent_Application* installed = event.add_installed_vr_applications();
  installed->set_name("a");
  event.set_cohort("c");

  event.Clear();
  EXPECT_EQ(Hex(event), "");
  // The presence and size checks must come before the mutable and add calls below, since those
  // calls mark the head mount present and add an element.
  EXPECT_FALSE(event.has_head_mount());
  EXPECT_EQ(event.installed_vr_applications_size(), 0);
  EXPECT_EQ(event.mutable_head_mount(), head_mount);
  EXPECT_FALSE(head_mount->has_vendor());
  EXPECT_EQ(event.add_installed_vr_applications(), installed);
  EXPECT_FALSE(installed->has_name());
}

// The enumeration setters assert that the value is declared; the assertion
// is compiled in only where NDEBUG is not defined.
TEST(VrPayloadDeathTest, EnumSettersRejectUndeclaredValues) {
#ifdef NDEBUG
  // Reports the test as skipped, so that a build without the assertion does not show it as passed.
  GTEST_SKIP() << "the assertion is compiled out";
#else
  // This style runs the test binary afresh for each death check instead of continuing in a bare
  // fork, which is more reliable when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    // The setter has to run inside EXPECT_DEATH, in the child process; calling it while the table
    // is built would end the test itself.
    std::function<void()> call;
    // A regular expression matched against the child's error output: the setter's name, then the
    // failed condition, with its parentheses escaped.
    const char* want;
  };
  const Case kCases[] = {
      {[] {
         // 7 lies in a gap of the bucket values. The other cases use the first number past their
         // enum's last value, matching the invalid samples of the validity test.
         VREvent().set_lifetime_count_bucket(static_cast<VREvent_Bucket>(7));
       },
       "set_lifetime_count_bucket.*::vesperlog::VREvent_Bucket_IsValid\\("
       "value\\)"},
      {[] {
         VREvent_QrCodeScan().set_status(
             static_cast<VREvent_QrCodeScan_Status>(4));
       },
       "set_status.*::vesperlog::VREvent_QrCodeScan_Status_IsValid\\(value\\)"},
      {[] {
         Capture().set_outcome(static_cast<VREvent_Trilobe_Capture_Outcome>(5));
       },
       "set_outcome.*::vesperlog::VREvent_Trilobe_Capture_Outcome_IsValid\\("
       "value\\)"},
      {[] {
         VREvent_Trilobe_View().set_orientation(
             static_cast<VREvent_Trilobe_View_Orientation>(3));
       },
       "set_orientation.*::vesperlog::VREvent_Trilobe_View_Orientation_"
       "IsValid\\(value\\)"},
      {[] {
         VREvent_Trilobe_Share().set_type(
             static_cast<VREvent_Trilobe_Share_Type>(7));
       },
       "set_type.*::vesperlog::VREvent_Trilobe_Share_Type_IsValid\\(value\\)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_DEATH(c.call(), c.want);
  }
#endif
}

// Merging a message into itself stops the process in every build, nested
// messages included.
TEST(VrPayloadDeathTest, MergingIntoItselfStopsTheProcess) {
  VREvent event;
  // Puts elements in the repeated field, so the self-merge is tried on a message that has content.
  for (int i = 0; i < 3; ++i) event.add_installed_vr_applications();
  // The dots in the file name are escaped so that the pattern matches them literally.
  message_testing::ExpectMergeIntoItselfStopsTheProcess(event, "vr\\.pb\\.cc");
  Capture capture;
  capture.set_outcome(Capture::SUCCESS);
  message_testing::ExpectMergeIntoItselfStopsTheProcess(capture,
                                                        "vr\\.pb\\.cc");
}

}  // namespace
}  // namespace vesperlog
