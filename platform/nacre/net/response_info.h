// What the network manager tells a callback besides the body.
#ifndef PLATFORM_NACRE_NET_RESPONSE_INFO_H_
#define PLATFORM_NACRE_NET_RESPONSE_INFO_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nacre {

// The status and header fields of one answer, or why no answer came.
// Thread safety: a plain value.
struct ResponseInfo {
  // Header fields in the order received, names as the server wrote them;
  // a field that repeats (Set-Cookie) appears once per occurrence.
  using Headers = std::vector<std::pair<std::string, std::string>>;

  // The status of a request that got no complete answer: outside 100-599.
  static constexpr uint32_t kNoResponse = 0;

  // The HTTP status code, or kNoResponse.
  uint32_t status_code = kNoResponse;
  // The header fields of the final answer; empty with kNoResponse.
  Headers headers;
  // With kNoResponse: what failed (connection refused, certificate not
  // trusted, timeout, body too large, cancelled ...). Empty otherwise.
  std::string error;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_NET_RESPONSE_INFO_H_
