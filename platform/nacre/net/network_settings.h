// Limits and trust of the network manager, with their environment overrides.
#ifndef PLATFORM_NACRE_NET_NETWORK_SETTINGS_H_
#define PLATFORM_NACRE_NET_NETWORK_SETTINGS_H_

#include <cstdint>
#include <string>

namespace nacre {

// Settings of one network manager. TLS certificates are always verified
// against the system's trust store; `extra_ca_bundle` adds certificate
// authorities to it (tests use it to trust their own local server).
// Thread safety: a plain value; FromEnvironment reads the environment, so it
// must not run while another thread changes it (setenv).
struct NetworkSettings {
  static constexpr int64_t kDefaultConnectTimeoutMs = 10000;
  static constexpr int64_t kDefaultTotalTimeoutMs = 30000;
  static constexpr int64_t kDefaultMaxBodyBytes = 1 << 20;

  // Path of a PEM file of further trusted certificate authorities; empty for
  // none. Environment: CORVALA_NET_CA_BUNDLE.
  std::string extra_ca_bundle;
  // Longest wait for the connection, TLS handshake included.
  // Environment: CORVALA_NET_CONNECT_TIMEOUT_MS.
  int64_t connect_timeout_ms = kDefaultConnectTimeoutMs;
  // Longest time a whole request may take. Environment: CORVALA_NET_TIMEOUT_MS.
  int64_t total_timeout_ms = kDefaultTotalTimeoutMs;
  // Largest response body accepted; a longer one fails the request.
  // Environment: CORVALA_NET_MAX_BODY_BYTES.
  int64_t max_body_bytes = kDefaultMaxBodyBytes;

  // Returns the defaults, each replaced by its environment variable when that
  // is set. A number that is not a positive decimal integer keeps the default
  // and logs a warning naming the variable.
  static NetworkSettings FromEnvironment();

  // Returns these settings with every non-positive limit replaced by its
  // default.
  NetworkSettings Validated() const;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_NET_NETWORK_SETTINGS_H_
