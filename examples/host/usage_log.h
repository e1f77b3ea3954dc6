// Step three of the example host: usage events logged through the kit's
// ServerLogger to a collection endpoint, by default one the host runs on
// loopback (LogEndpoint), or else the URL the user gives, trusting the CA
// bundle given with it beside the system's authorities.
//
//   UsageLogOptions options;
//   options.ca_bundle_output = "out/endpoint_ca.pem";
//   std::unique_ptr<UsageLog> usage =
//       UsageLog::Start(options, &std::cout, &error, &failure);
//   usage->Log(vesperlog::VREvent::START_SDK_APPLICATION, nullptr);
//   std::string failure = usage->WaitForUploads(std::chrono::seconds(20));
//
// Thread safety: Log may be called from any thread; Start, WaitForUploads
// and the destructor from one thread, not the network thread.
#ifndef EXAMPLES_HOST_USAGE_LOG_H_
#define EXAMPLES_HOST_USAGE_LOG_H_

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "examples/host/log_endpoint.h"
#include "examples/host/routed_network_manager.h"
#include "logging/server_logger.h"

namespace host {

struct UsageLogOptions {
  // The endpoint's https URL; empty for the embedded one.
  std::string url;
  // With `url`: a PEM file of further authorities to trust; may be empty.
  std::string ca_bundle;
  // Without `url`: where the embedded endpoint's certificate is written.
  std::string ca_bundle_output;
  // The viewer reported with every event.
  lumo::HmdInfo viewer;
};

class UsageLog {
 public:
  // Starts the embedded endpoint (without `options.url`) and the logger.
  // Returns null with `*error` and `*failure` set iff the embedded endpoint
  // cannot start. Lines go to `out`, which must outlive this object.
  static std::unique_ptr<UsageLog> Start(const UsageLogOptions& options,
                                         std::ostream* out, std::string* error,
                                         EndpointFailure* failure);
  UsageLog(const UsageLog&) = delete;
  UsageLog& operator=(const UsageLog&) = delete;
  // Ends the logger first (uploads still queued are dropped), then the
  // network manager, then the endpoint.
  ~UsageLog();

  // Logs `event` (may be null) of `type`.
  void Log(vesperlog::VREvent_EventType type,
           std::shared_ptr<vesperlog::VREvent> event);
  // Uploads what is queued and waits at most `patience` for the uploads of
  // every event logged so far to end. Returns what went wrong, or "" when
  // every event was delivered.
  std::string WaitForUploads(std::chrono::milliseconds patience);

  const std::string& endpoint() const { return network_->endpoint(); }

 private:
  UsageLog() = default;

  std::unique_ptr<LogEndpoint> endpoint_;  // Null with a user URL.
  nacre::SharedPtr<RoutedNetworkManager> network_;
  std::unique_ptr<lumo::ServerLogger> logger_;
  std::atomic<int> logged_{0};
};

}  // namespace host

#endif  // EXAMPLES_HOST_USAGE_LOG_H_
