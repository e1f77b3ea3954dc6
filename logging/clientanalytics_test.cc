// Wire form and message behaviour of the upload envelope: LogEvent,
// VrClientInfo, ClientInfo, LogRequest and LogResponse.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "logging/ledgerform.h"
#include "logging/message_testing.h"

namespace vesperlog {
namespace {

using message_testing::FromHex;
using message_testing::Hex;
using message_testing::HexWith;
using message_testing::Reserialized;
using message_testing::ToHex;

// The wanted strings are exact wire bytes. A tag is the field number times 8 plus the wire type,
// so field 1 as a varint is 08 and field 7 as a length-delimited record is 7 * 8 + 2 = 58, spelt
// 3A.
TEST(Envelope, SerializesSetFieldsInFieldNumberOrder) {
  struct Case {
    const char* name;
    std::function<std::string()> serialize;
    const char* want;
  };
  const Case kCases[] = {
      {"nothing set", [] { return Hex(LogEvent()); }, ""},
      {"response with a wait of 1000 ms",
       [] { return HexWith(&LogResponse::set_next_request_wait_millis, 1000); },
       "08 E8 07"},
      {"empty cookie still written",
       [] {
         // Presence is tracked apart from the value: a cookie set to "" is written as its tag and
         // a zero length.
         LogRequest request;
         request.set_quarnel_cookie("");
         return Hex(request);
       },
       "3A 00"},
      {"default value still written",
       [] {
         // 180000 is this field's default, yet setting it makes the field present. Zigzag doubles
         // it to 360000, whose seven-bit groups, lowest first, are 64, 124 and 21; with the
         // continuation bit on the first two they read C0 FC 15.
         LogEvent event;
         event.set_timezone_offset_seconds(180000);  // sint64: zigzag 360000.
         return Hex(event);
       },
       "78 C0 FC 15"},
      {"negative int32 takes ten bytes",
       [] { return HexWith(&LogEvent::set_event_code, -1); },
       "58 FF FF FF FF FF FF FF FF FF 01"},
      {"repeated int32 written unpacked",
       [] {
         // Each element carries its own tag. Field 20 gives 20 * 8 = 160, which is past 127 and so
         // takes the two bytes A0 01.
         LogEvent event;
         event.add_test_code(1);
         event.add_test_code(2);
         event.add_test_code(3);
         return Hex(event);
       },
       "A0 01 01 A0 01 02 A0 01 03"},
      {"fields set in reverse order",
       [] {
         // Set from field 22 down to field 1 and written from 1 up to 22, so the order of the
         // calls must not show in the bytes.
         LogEvent event;
         event.set_boot_count(1);
         event.set_event_code(2);
         event.set_source_extension("x");
         event.set_tag("t");
         event.set_event_time_ms(3);
         return Hex(event);
       },
       "08 03 12 01 74 32 01 78 58 02 B0 01 01"},
      {"log source VR",
       [] { return HexWith(&LogRequest::set_log_source, LogRequest::VR); },
       "10 55"},
      {"empty sub-message made present",
       [] {
         // Asking for the mutable sub-message is enough to make it present, even with no field set
         // inside it.
         LogRequest request;
         request.mutable_client_info();
         return Hex(request);
       },
       "0A 00"},
      {"cleared field no longer written",
       [] {
         // Clearing must remove the presence as well as the value, or a zero time would still be
         // written before or after the source.
         LogRequest request;
         request.set_request_time_ms(5);
         request.set_log_source(LogRequest::VR);
         request.clear_request_time_ms();
         return Hex(request);
       },
       "10 55"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.serialize(), c.want);
  }
}

TEST(LogRequest, UploadRequestSerializesInFieldOrder) {
  // Built in the order the uploader builds it.
  LogRequest request;
  // The setters run out of field order here, with the source and time before the client info,
  // while the bytes come out as fields 1, 2, 3, 4 and 7. The lengths nest: the eight VR client
  // fields take 26 bytes (1A), and their own tag and length make the client info 28 (1C).
  request.set_log_source(LogRequest::VR);
  request.set_request_time_ms(5);
  VrClientInfo* vr = request.mutable_client_info()->mutable_vr_client_info();
  vr->set_lumo_version("1.0");
  vr->set_vr_client_type(VrClientInfo::IOS_CORVALA_SDK);
  vr->set_manufacturer("A");
  vr->set_model("B");
  vr->set_fingerprint("F");
  vr->set_country("C");
  vr->set_language("en");
  vr->set_sdk_version("S");
  LogEvent event;
  event.set_event_code(1);
  event.set_event_time_ms(7);
  // The payload holds a zero byte, so it must be carried by its length and not end at a
  // terminator.
  event.set_source_extension(FromHex("0A 00"));
  *request.add_log_event() = event;
  request.set_quarnel_cookie("");

  EXPECT_EQ(Hex(request),
            // client_info { vr_client_info { 1 to 8 } }
            "0A 1C 42 1A 08 02 12 01 53 1A 01 46 22 03 31 2E 30 2A 01 41 "
            "32 01 42 3A 02 65 6E 42 01 43 "
            // log_source, log_event { 1, 6, 11 }
            "10 55 1A 08 08 07 32 02 0A 00 58 01 "
            // request_time_ms, quarnel_cookie
            "20 05 3A 00");
}

TEST(Envelope, ParsesKnownFields) {
  // Empty input is a valid message with nothing set. The unset wait then reads as -1, which
  // ServerLogger's callback clamps to no wait.
  LogResponse empty;
  ASSERT_TRUE(empty.ParseFromString(""));
  EXPECT_FALSE(empty.has_next_request_wait_millis());
  EXPECT_EQ(empty.next_request_wait_millis(), -1);

  LogResponse response;
  // E8 07 is 104 + 7 * 128 = 1000.
  ASSERT_TRUE(response.ParseFromString(FromHex("08 E8 07")));
  EXPECT_EQ(response.next_request_wait_millis(), 1000);

  // The fields arrive as 11, 6, 1 and 1 again, since a parser has to accept them in whatever order
  // they come. The ten-byte varint narrows back to the int32 -1.
  LogEvent event;
  ASSERT_TRUE(
      event.ParseFromString(FromHex("58 FF FF FF FF FF FF FF FF FF 01 "
                                    "32 02 0A 00 08 07 08 09")));
  EXPECT_EQ(event.event_code(), -1);
  EXPECT_EQ(event.source_extension(), FromHex("0A 00"));
  EXPECT_EQ(event.event_time_ms(), 9);  // The last value wins.
}

// What a message cannot interpret must survive a parse and a write: it is kept byte for byte, in
// order of arrival, and written after the known fields.
TEST(Envelope, KeepsUnknownFieldsAndExtensionsAfterKnownFields) {
  struct Case {
    const char* name;
    std::function<std::string(const char*)> reserialize;
    const char* input;
    const char* want;
  };
  // In the first row C0 3E is 64 + 62 * 128 = 8000, the varint tag of number 1000. 0D is field 1
  // with wire type 5, which does not match the declared varint, so that record is kept as unknown
  // beside the properly typed 08 07.
  const Case kCases[] = {
      {"event: extension 1000, undeclared number 3, known 1 as fixed32",
       Reserialized<LogEvent>, "C0 3E 01 18 05 08 07 0D 01 02 03 04 58 02",
       "08 07 58 02 C0 3E 01 18 05 0D 01 02 03 04"},
      {"request: undeclared log source, extension 1000",
       Reserialized<LogRequest>, "10 07 C2 3E 02 AB CD 3A 01 63",
       "3A 01 63 10 07 C2 3E 02 AB CD"},
      {"client info: numbers 1 to 5 are not declared", Reserialized<ClientInfo>,
       "08 01 3A 00 12 00", "3A 00 08 01 12 00"},
      {"response: known number as a length-delimited record",
       Reserialized<LogResponse>, "0A 01 00 08 01", "08 01 0A 01 00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reserialize(c.input), c.want);
  }
}

// A number outside the enumeration must not reach code that switches on the declared values. The
// record goes to the unknown fields instead, and the getter falls back to the default.
TEST(LogRequest, UndeclaredLogSourceStaysUnset) {
  LogRequest request;
  ASSERT_TRUE(request.ParseFromString(FromHex("10 07")));
  EXPECT_FALSE(request.has_log_source());
  EXPECT_EQ(request.log_source(), LogRequest::UNKNOWN);
  EXPECT_EQ(ToHex(request.unknown_fields()), "10 07");
}

// A2 01 is field 20 as a length-delimited record, here a packed run of two bytes holding 2 and 3.
// Both forms append to the same list in order of arrival, and writing gives the unpacked form
// whichever was read.
TEST(LogEvent, TestCodeAcceptsPackedAndUnpackedElements) {
  LogEvent event;
  ASSERT_TRUE(
      event.ParseFromString(FromHex("A0 01 01 A2 01 02 02 03 A0 01 04")));
  EXPECT_EQ(
      std::vector<int>(event.test_code().begin(), event.test_code().end()),
      (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Hex(event), "A0 01 01 A0 01 02 A0 01 03 A0 01 04");
}

TEST(Envelope, RejectsMalformedInput) {
  // In the last two rows the records around the bad tag are well formed, so the tag alone must
  // cause the refusal.
  const char* const kInputs[] = {
      "08",                                   // Varint cut off.
      "08 FF FF FF FF FF FF FF FF FF FF 01",  // Varint longer than ten bytes.
      "32 05 01 02",                          // Length runs past the input.
      "08 01 00 58 01",                       // Tag 0 before the end.
      "08 01 0C 58 01",                       // End-group tag before the end.
  };
  for (const char* input : kInputs) {
    SCOPED_TRACE(input);
    LogEvent event;
    EXPECT_FALSE(event.ParseFromString(FromHex(input)));
  }
}

// The rows probe both sides of each limit. For the log source, 0 and 84 lie between the declared
// values -1 and 85, so a plain range check would wrongly accept them.
TEST(Envelope, EnumValidityIsExactlyTheDeclaredValues) {
  struct Case {
    bool (*is_valid)(int);
    int value;
    bool want;
  };
  const Case kCases[] = {
      {VrClientInfo_VrClientType_IsValid, -1, false},
      {VrClientInfo_VrClientType_IsValid, 0, true},
      {VrClientInfo_VrClientType_IsValid, 4, true},
      {VrClientInfo_VrClientType_IsValid, 5, false},
      {LogRequest_LogSource_IsValid, -2, false},
      {LogRequest_LogSource_IsValid, -1, true},
      {LogRequest_LogSource_IsValid, 0, false},
      {LogRequest_LogSource_IsValid, 84, false},
      {LogRequest_LogSource_IsValid, 85, true},
      {LogRequest_LogSource_IsValid, 86, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.is_valid(c.value), c.want);
  }
  EXPECT_EQ(VrClientInfo::VrClientType_MIN, 0);
  EXPECT_EQ(VrClientInfo::VrClientType_MAX, 4);
  // The array size is the largest value plus one, so that an array indexed by the enumeration has
  // a slot for 4.
  EXPECT_EQ(VrClientInfo::VrClientType_ARRAYSIZE, 5);
}

// The lite runtime has no descriptors to take these names from; they are part of the generated
// classes.
TEST(Envelope, TypeNames) {
  EXPECT_EQ(LogEvent().GetTypeName(), "vesperlog.LogEvent");
  EXPECT_EQ(VrClientInfo().GetTypeName(), "vesperlog.VrClientInfo");
  EXPECT_EQ(ClientInfo().GetTypeName(), "vesperlog.ClientInfo");
  EXPECT_EQ(LogRequest().GetTypeName(), "vesperlog.LogRequest");
  EXPECT_EQ(LogResponse().GetTypeName(), "vesperlog.LogResponse");
}

// Addresses are compared, not contents: reading an unset sub-message must hand out the shared
// default instance and create nothing. The empty encoding at the end shows that the reads made no
// field present.
TEST(Envelope, UnsetSubMessagesReadAsDefaultInstances) {
  const LogRequest request;
  EXPECT_FALSE(request.has_client_info());
  EXPECT_EQ(&request.client_info(), &ClientInfo::default_instance());
  EXPECT_EQ(&ClientInfo::default_instance().vr_client_info(),
            &VrClientInfo::default_instance());
  EXPECT_EQ(request.log_source(), LogRequest::UNKNOWN);
  EXPECT_EQ(request.client_info().vr_client_info().vr_client_type(),
            VrClientInfo::UNKNOWN);
  EXPECT_EQ(Hex(request), "");
}

// Zeroing the fields would not be enough for Clear, as the default here is 180000.
TEST(LogEvent, ClearRestoresNonZeroDefault) {
  LogEvent event;
  EXPECT_EQ(event.timezone_offset_seconds(), 180000);
  event.set_timezone_offset_seconds(-3600);
  event.add_test_code(1);
  // Leaves an unknown field 3 in the message, so the empty encoding below also proves that Clear
  // drops unknown bytes.
  ASSERT_TRUE(event.MergeFromString(FromHex("18 05")));
  event.Clear();
  EXPECT_FALSE(event.has_timezone_offset_seconds());
  EXPECT_EQ(event.timezone_offset_seconds(), 180000);
  EXPECT_EQ(event.test_code_size(), 0);
  EXPECT_EQ(Hex(event), "");
}

TEST(LogRequest, MergeFromOverwritesScalarsAndAppendsRepeatedFields) {
  LogRequest into;
  into.set_request_time_ms(1);
  into.add_log_event()->set_event_code(1);
  into.add_log_event()->set_event_code(2);
  into.mutable_client_info()->mutable_vr_client_info()->set_model("M");
  // Gives each side its own record of the undeclared number 1000, to show below that merging joins
  // the unknown bytes, target first.
  ASSERT_TRUE(into.MergeFromString(FromHex("C0 3E 01")));

  LogRequest from;
  from.set_request_time_ms(2);
  from.add_log_event()->set_event_code(3);
  from.add_serialized_log_events("s");
  from.mutable_client_info()->mutable_vr_client_info()->set_country("C");
  ASSERT_TRUE(from.MergeFromString(FromHex("C0 3E 02")));

  into.MergeFrom(from);
  EXPECT_EQ(into.request_time_ms(), 2);
  ASSERT_EQ(into.log_event_size(), 3);
  // Codes 1 and 2 were there before and 3 was appended, so element i holds i + 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(into.log_event(i).event_code(), i + 1);
  // Sub-messages merge field by field: the model set on one side and the country set on the other
  // are both present.
  EXPECT_EQ(into.client_info().vr_client_info().model(), "M");
  EXPECT_EQ(into.client_info().vr_client_info().country(), "C");
  EXPECT_EQ(into.serialized_log_events_size(), 1);
  EXPECT_EQ(ToHex(into.unknown_fields()), "C0 3E 01 C0 3E 02");
}

TEST(LogEvent, CopyAssignmentReplacesEverything) {
  LogEvent source;
  source.set_event_code(4);
  ASSERT_TRUE(source.MergeFromString(FromHex("18 05")));
  LogEvent copy;
  // These two fields are unset in the source, so a copy that merely merged would keep them.
  copy.set_event_time_ms(9);
  copy.add_test_code(1);

  copy = source;
  EXPECT_FALSE(copy.has_event_time_ms());
  EXPECT_EQ(copy.test_code_size(), 0);
  // The unknown record 18 05 is copied too, and follows the known event code.
  EXPECT_EQ(Hex(copy), "58 04 18 05");
  copy.CopyFrom(copy);  // Copying from itself changes nothing.
  EXPECT_EQ(Hex(copy), "58 04 18 05");
}

// The enumeration setters assert that the value is declared; the assertion
// is compiled in only where NDEBUG is not defined.
TEST(EnvelopeDeathTest, EnumSettersRejectUndeclaredValues) {
#ifdef NDEBUG
  GTEST_SKIP() << "the assertion is compiled out";
#else
  // The threadsafe style runs the test binary afresh for the child process, which does not depend
  // on threads already started in this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  LogRequest request;
  EXPECT_DEATH(
      request.set_log_source(static_cast<LogRequest_LogSource>(0)),
      "set_log_source.*::vesperlog::LogRequest_LogSource_IsValid\\(value\\)");
  VrClientInfo info;
  // 5 is one past the largest declared client type.
  EXPECT_DEATH(
      info.set_vr_client_type(static_cast<VrClientInfo_VrClientType>(5)),
      "set_vr_client_type.*::vesperlog::VrClientInfo_VrClientType_IsValid"
      "\\(value\\)");
#endif
}

// Merging a message into itself stops the process in every build, also
// through the type-checked merge of the message interface.
TEST(EnvelopeDeathTest, MergingIntoItselfStopsTheProcess) {
  LogRequest request;
  // The message needs repeated elements, since those are what a merge into itself would read while
  // appending.
  for (int i = 0; i < 3; ++i) request.add_log_event()->set_event_code(i);
  message_testing::ExpectMergeIntoItselfStopsTheProcess(
      request, "clientanalytics\\.pb\\.cc");
  LogEvent event;
  event.add_test_code(1);
  // Called through the base class, the merge still ends in the generated MergeFrom, so the same
  // check has to stop it.
  google::protobuf::MessageLite& lite = event;
  EXPECT_DEATH(lite.CheckTypeAndMergeFrom(event),
               "CHECK failed: false: .*clientanalytics\\.pb\\.cc:[0-9]+");
}

}  // namespace
}  // namespace vesperlog
