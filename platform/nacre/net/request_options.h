// What the network manager sends besides the address.
#ifndef PLATFORM_NACRE_NET_REQUEST_OPTIONS_H_
#define PLATFORM_NACRE_NET_REQUEST_OPTIONS_H_

#include <map>
#include <string>

namespace nacre {

// The method, extra header fields and body of one request. The manager adds
// only what HTTP itself needs (Host, Content-Length and the like); it sends no
// Content-Type unless `headers` has one. The manager copies the options, so
// they need not outlive Request.
// Thread safety: a plain value.
struct RequestOptions {
  enum Method : int {
    kGet = 0,
    kHead = 1,
    kPost = 2,  // Carries `body`.
  };

  Method method = kGet;
  // Header names to values. A name must be an HTTP token and a value must
  // hold no line break or NUL, or the request fails without being sent.
  std::map<std::string, std::string> headers;
  // Sent with kPost only.
  std::string body;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_NET_REQUEST_OPTIONS_H_
