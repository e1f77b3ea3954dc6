// Test helpers that spell wire bytes as hexadecimal text ("0A 00"), so that
// expected encodings read like a dump and failures show the exact bytes.
#ifndef LOGGING_WIRE_BYTES_FOR_TEST_H_
#define LOGGING_WIRE_BYTES_FOR_TEST_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace wire_bytes {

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

}  // namespace wire_bytes

#endif  // LOGGING_WIRE_BYTES_FOR_TEST_H_
