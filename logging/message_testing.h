// Helpers for tests of the usage-log messages: wire bytes spelt as
// hexadecimal text ("0A 00"), so that expected encodings read like a dump and
// failures show the exact bytes, and short ways to serialise, parse and merge
// messages.
#ifndef LOGGING_MESSAGE_TESTING_H_
#define LOGGING_MESSAGE_TESTING_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace message_testing {

// Returns the bytes that `hex` spells: pairs of hexadecimal digits separated
// by single spaces ("08 E8 07"); "" gives no bytes.
inline std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 3) {
    bytes.push_back(static_cast<char>(
        std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Returns `bytes` spelt as FromHex reads them, upper-case digits.
inline std::string ToHex(std::string_view bytes) {
  std::string hex;
  for (const char byte : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof(pair), "%02X", static_cast<unsigned char>(byte));
    if (!hex.empty()) hex.push_back(' ');
    hex.append(pair);
  }
  return hex;
}

// Returns `message` serialised, spelt as ToHex does.
template <typename Message>
std::string Hex(const Message& message) {
  return ToHex(message.SerializeAsString());
}

// Returns a new Message on which only `setter` ran, with `value`, serialised
// and spelt as ToHex does.
template <typename Message, typename Value, typename Arg>
std::string HexWith(void (Message::*setter)(Value), Arg value) {
  Message message;
  (message.*setter)(static_cast<Value>(value));
  return Hex(message);
}

// Returns a new Message parsed from `hex`; a failed parse fails the test.
template <typename Message>
Message Parsed(const char* hex) {
  Message message;
  EXPECT_TRUE(message.ParseFromString(FromHex(hex))) << hex;
  return message;
}

// Returns a new Message parsed from `hex`, serialised again.
template <typename Message>
std::string Reserialized(const char* hex) {
  return Hex(Parsed<Message>(hex));
}

// Expects that merging `message` into itself stops the process through the
// runtime's fatal check, in every build, with the generated file and line of
// the check in the message.
template <typename Message>
void ExpectMergeIntoItselfStopsTheProcess(Message& message,
                                          const char* generated_file) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      message.MergeFrom(message),
      std::string("CHECK failed: false: .*") + generated_file + ":[0-9]+");
}

}  // namespace message_testing

#endif  // LOGGING_MESSAGE_TESTING_H_
