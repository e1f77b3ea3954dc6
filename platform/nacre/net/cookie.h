// One cookie value of a web service, kept in a file across runs.
//
//   nacre::Cookie cookie(cache_dir + "/prefs");  // loads the stored value
//   std::string nid = nacre::Cookie::Find(info.headers, "NID");
//   if (!nid.empty()) cookie.Set(nid);           // memory and file
//   headers["Cookie"] = "NID=" + cookie.Get();
#ifndef PLATFORM_NACRE_NET_COOKIE_H_
#define PLATFORM_NACRE_NET_COOKIE_H_

#include <string>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/net/response_info.h"

namespace nacre {

// A cookie value held in memory and in a file of its own. The value is a
// credential: the file is private to the user (mode 0600), replaced
// atomically (a temporary file renamed over it), and the value is never
// logged. The file holds the value's bytes and nothing else.
// Thread safety: Get and Set may be called from any threads at once.
class Cookie {
 public:
  // The longest value kept.
  static constexpr size_t kMaxValueBytes = 4096;

  // Loads the value stored at `file_path`; empty when the file is missing or
  // does not hold a valid value (a malformed file is logged and ignored).
  explicit Cookie(std::string file_path);
  Cookie(const Cookie&) = delete;
  Cookie& operator=(const Cookie&) = delete;

  // Returns the current value; empty when none is stored.
  std::string Get() const;
  // Makes `value` the current value and writes it to the file. Returns false
  // iff `value` is not a valid cookie value (nothing changes) or the file
  // could not be written (the value is kept in memory; the failure is logged
  // with the file's path).
  bool Set(const std::string& value);

  // Returns the value that `headers` set for the cookie `name`: the
  // "Set-Cookie" fields (the field name in any case) are read in order and the
  // last one for `name` whose value is valid wins. Returns empty when there is
  // none. Attributes such as Path or Max-Age are not looked at.
  static std::string Find(const ResponseInfo::Headers& headers,
                          const std::string& name);

  // Returns true iff `value` is a cookie value that may be sent back as it
  // stands: at most kMaxValueBytes of printable ASCII without space, '"',
  // ',', ';' or '\', optionally inside one pair of double quotes.
  static bool IsValidValue(const std::string& value);

 private:
  // Writes `value` to a temporary file beside the cookie file and renames it
  // over that file. Returns false iff a step failed.
  bool WriteFile(const std::string& value) const;

  const std::string file_path_;
  // Serialises Set, so the file ends with the last value.
  Mutex file_mu_ ACQUIRED_BEFORE(value_mu_);
  mutable Mutex value_mu_;
  std::string value_ GUARDED_BY(value_mu_);
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_NET_COOKIE_H_
