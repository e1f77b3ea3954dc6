/*
 * Builds network settings from the environment and repairs limits that make no sense.
 * FromEnvironment starts from the defaults and lets ReadPositive overwrite a limit only with a
 * usable number, so a bad variable leaves its default standing. Validated does the same repair,
 * without a warning, for settings filled in by code.
 */
#include "platform/nacre/net/network_settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/nacre/base/logging.h"

namespace nacre {
namespace {

// Sets `*value` from the environment variable `name` when that holds a
// positive decimal integer; warns about any other non-empty text.
void ReadPositive(const char* name, int64_t* value) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so a stale value would reject good text.
  errno = 0;
  const long long parsed = std::strtoll(text, &end, 10);
  // "12ms" stops at 'm' and "ten" at 't', so `*end` exposes both; an overflowing number shows only
  // in errno.
  if (errno != 0 || *end != '\0' || parsed <= 0) {
    LOG(WARNING) << "Network settings: ignoring " << name << "=\"" << text
                 << "\": not a positive integer";
    return;
  }
  *value = parsed;
}

int64_t PositiveOr(int64_t value, int64_t fallback) {
  return value > 0 ? value : fallback;
}

}  // namespace

NetworkSettings NetworkSettings::FromEnvironment() {
  NetworkSettings settings;
  if (const char* bundle = std::getenv("CORVALA_NET_CA_BUNDLE")) {
    settings.extra_ca_bundle = bundle;
  }
  ReadPositive("CORVALA_NET_CONNECT_TIMEOUT_MS", &settings.connect_timeout_ms);
  ReadPositive("CORVALA_NET_TIMEOUT_MS", &settings.total_timeout_ms);
  ReadPositive("CORVALA_NET_MAX_BODY_BYTES", &settings.max_body_bytes);
  return settings;
}

NetworkSettings NetworkSettings::Validated() const {
  NetworkSettings settings = *this;
  settings.connect_timeout_ms =
      PositiveOr(connect_timeout_ms, kDefaultConnectTimeoutMs);
  settings.total_timeout_ms =
      PositiveOr(total_timeout_ms, kDefaultTotalTimeoutMs);
  settings.max_body_bytes = PositiveOr(max_body_bytes, kDefaultMaxBodyBytes);
  return settings;
}

}  // namespace nacre
