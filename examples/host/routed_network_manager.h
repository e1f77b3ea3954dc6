// The network manager the example host gives its ServerLogger: it sends
// every request to the collection endpoint the host chose, in place of the
// address the logger was built with, and keeps count of the usage events
// whose upload has ended, so that the host can wait for them and tell a
// failed upload (which the logger itself only logs) to the user.
//
//   nacre::NetworkSettings settings;
//   settings.extra_ca_bundle = endpoint->ca_bundle_path();
//   nacre::SharedPtr<RoutedNetworkManager> network(
//       new RoutedNetworkManager(endpoint->url(), settings));
//   lumo::ServerLogger logger(loop, network, lumo::Clock::now);
//   logger.Log(...);
//   UploadReport report = network->WaitForEvents(1, std::chrono::seconds(20));
//
// Thread safety: as AbstractNetworkManager; WaitForEvents may be called from
// any thread but the network thread.
#ifndef EXAMPLES_HOST_ROUTED_NETWORK_MANAGER_H_
#define EXAMPLES_HOST_ROUTED_NETWORK_MANAGER_H_

#include <chrono>
#include <string>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/nacre/net/abstract_network_manager.h"
#include "platform/nacre/net/network_settings.h"
#include "platform/nacre/net/request_options.h"
#include "platform/nacre/net/url.h"

namespace host {

// How the uploads went so far.
struct UploadReport {
  int events_delivered = 0;   // In uploads the endpoint answered with 200.
  int events_failed = 0;      // In uploads that failed.
  std::string first_failure;  // What went wrong first; empty if nothing.
  bool timed_out = false;     // Set by WaitForEvents.
};

class RoutedNetworkManager : public nacre::AbstractNetworkManager {
 public:
  // Sends to `endpoint` (an https URL) with `settings`.
  RoutedNetworkManager(const std::string& endpoint,
                       const nacre::NetworkSettings& settings);

  // Sends `options` to the chosen endpoint; `url` is ignored. The body is
  // read as a LogRequest to count its events.
  int Request(const nacre::Url& url, const nacre::RequestOptions& options,
              Callback callback) override;

  // Waits at most `patience` until the uploads of `events` events have
  // ended (their callbacks have returned), or one upload has failed.
  // Returns the report then.
  UploadReport WaitForEvents(int events, std::chrono::milliseconds patience);

  const std::string& endpoint() const { return endpoint_; }

 private:
  const std::string endpoint_;
  const nacre::Url endpoint_url_;
  nacre::Mutex mu_;
  nacre::CondVar ended_;
  UploadReport report_ GUARDED_BY(mu_);
  // Last, so it goes (and ends its requests) before the members above.
  const nacre::SharedPtr<nacre::AbstractNetworkManager> inner_;
};

}  // namespace host

#endif  // EXAMPLES_HOST_ROUTED_NETWORK_MANAGER_H_
