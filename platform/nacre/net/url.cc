/*
 * Turns text into a Url by letting libcurl's URL parser take it apart, and fills the result in
 * only when the scheme is http or https and a host is present. The handle and the strings libcurl
 * allocates have owners that release them on return.
 */
#include "platform/nacre/net/url.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace nacre {
namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

struct CurlStringDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// Returns `part` of `handle`, or empty when it is absent.
std::string GetPart(CURLU* handle, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(handle, part, &raw, 0) != CURLUE_OK) return std::string();
  const std::unique_ptr<char, CurlStringDeleter> text(raw);
  return text.get();
}

}  // namespace

Url Url::FromEncoded(const std::string& encoded) {
  Url url;
  const std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
  // With flags 0 libcurl guesses no scheme, so a relative address such as "/log" is refused here.
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, encoded.c_str(),
                              0) != CURLUE_OK) {
    return url;
  }
  const std::string scheme = GetPart(handle.get(), CURLUPART_SCHEME);
  const std::string host = GetPart(handle.get(), CURLUPART_HOST);
  if ((scheme != "http" && scheme != "https") || host.empty()) return url;
  url.valid_ = true;
  url.encoded_ = encoded;
  url.scheme_ = scheme;
  url.host_ = host;
  return url;
}

}  // namespace nacre
