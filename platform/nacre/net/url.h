// An absolute http or https address for the network manager.
#ifndef PLATFORM_NACRE_NET_URL_H_
#define PLATFORM_NACRE_NET_URL_H_

#include <string>

namespace nacre {

// A parsed absolute URL with the scheme "http" or "https" and a host; any
// other text gives an invalid Url, which the network manager answers with a
// failure.
// Thread safety: immutable; may be read from any thread.
class Url {
 public:
  // An invalid Url.
  Url() = default;

  // Parses `encoded`, an absolute URL whose special characters are already
  // percent-encoded, such as "https://log.example.test/log".
  static Url FromEncoded(const std::string& encoded);

  bool IsValid() const { return valid_; }
  // The URL as given; empty when invalid.
  const std::string& GetEncoded() const { return encoded_; }
  // The lower-case scheme, "http" or "https"; empty when invalid.
  const std::string& GetScheme() const { return scheme_; }
  // The host name or address as written (IPv6 addresses in brackets); empty
  // when invalid.
  const std::string& GetHost() const { return host_; }

 private:
  bool valid_ = false;
  std::string encoded_;
  std::string scheme_;
  std::string host_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_NET_URL_H_
