#include "platform/nacre/net/cookie.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/nacre/base/atomic_file.h"
#include "platform/nacre/base/logging.h"

namespace nacre {
namespace {

bool IsCookieOctet(char c) {
  return c == 0x21 || (c >= 0x23 && c <= 0x2B) || (c >= 0x2D && c <= 0x3A) ||
         (c >= 0x3C && c <= 0x5B) || (c >= 0x5D && c <= 0x7E);
}

std::string_view TrimmedSpace(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return std::string_view();
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Reads at most `limit` + 1 bytes of the file at `path` into `*contents`.
// Returns false iff the file could not be opened or read; ENOENT is left in
// errno for a missing file.
bool ReadFile(const std::string& path, size_t limit, std::string* contents) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The extra byte exposes an oversized file: with a limit of 4096, a longer file yields 4097
  // bytes, which IsValidValue rejects, instead of a cut value that looks whole.
  std::vector<char> buffer(limit + 1);
  size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got =
        read(fd, buffer.data() + filled, buffer.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  close(fd);
  contents->assign(buffer.data(), filled);
  return true;
}

}  // namespace

Cookie::Cookie(std::string file_path) : file_path_(std::move(file_path)) {
  std::string contents;
  if (!ReadFile(file_path_, kMaxValueBytes, &contents)) {
    if (errno != ENOENT) {
      LOG(WARNING) << "Cookie: cannot read " << file_path_ << ": "
                   << std::strerror(errno);
    }
    return;
  }
  if (!IsValidValue(contents)) {
    LOG(WARNING) << "Cookie: ignoring malformed file " << file_path_;
    return;
  }
  value_ = std::move(contents);
}

std::string Cookie::Get() const {
  MutexLock lock(&value_mu_);
  return value_;
}

bool Cookie::Set(const std::string& value) {
  if (!IsValidValue(value)) return false;
  MutexLock file_lock(&file_mu_);
  {
    MutexLock lock(&value_mu_);
    value_ = value;
  }
  return WriteFile(value);
}

bool Cookie::WriteFile(const std::string& value) const {
  const int failure = WriteFileAtomically(file_path_, value, 0600);
  if (failure != 0) {
    LOG(ERROR) << "Cookie: cannot write " << file_path_ << ": "
               << std::strerror(failure);
  }
  return failure == 0;
}

std::string Cookie::Find(const ResponseInfo::Headers& headers,
                         const std::string& name) {
  std::string found;
  for (const auto& [field, text] : headers) {
    if (strcasecmp(field.c_str(), "Set-Cookie") != 0) continue;
    const std::string_view pair =
        std::string_view(text).substr(0, text.find(';'));
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos ||
        TrimmedSpace(pair.substr(0, equals)) != name) {
      continue;
    }
    const std::string value(TrimmedSpace(pair.substr(equals + 1)));
    // An empty value is valid, so "NID=" after "NID=old" resets the result to empty, while "NID=a
    // b" leaves the earlier one in place.
    if (IsValidValue(value)) found = value;
  }
  return found;
}

bool Cookie::IsValidValue(const std::string& value) {
  if (value.size() > kMaxValueBytes) return false;
  std::string_view octets(value);
  // A lone quote is too short to be a pair, so it reaches the loop and is rejected; two quotes
  // with nothing between them pass.
  if (octets.size() >= 2 && octets.front() == '"' && octets.back() == '"') {
    octets = octets.substr(1, octets.size() - 2);
  }
  for (const char c : octets) {
    if (!IsCookieOctet(c)) return false;
  }
  return true;
}

}  // namespace nacre
