/*
 * Forwards each request to one fixed endpoint through an inner network manager and tallies how the
 * uploads ended. The completion callback updates the report under the mutex and signals;
 * WaitForEvents sleeps on that condition until enough events have ended.
 */
#include "examples/host/routed_network_manager.h"

#include <utility>

#include "logging/ledgerform.h"
#include "platform/nacre/net/response_info.h"

namespace host {

RoutedNetworkManager::RoutedNetworkManager(
    const std::string& endpoint, const nacre::NetworkSettings& settings)
    : AbstractNetworkManager(nacre::AllocatorPtr()),
      endpoint_(endpoint),
      endpoint_url_(nacre::Url::FromEncoded(endpoint)),
      inner_(nacre::AbstractNetworkManager::CreateNetworkManager(
          nacre::AllocatorPtr(), settings)) {}

int RoutedNetworkManager::Request(const nacre::Url& /*url*/,
                                  const nacre::RequestOptions& options,
                                  Callback callback) {
  vesperlog::LogRequest request;
  // A body that does not parse counts as 0 events but is still sent, and its failure still fills
  // `first_failure`.
  const int events =
      request.ParseFromString(options.body) ? request.log_event_size() : 0;
  return inner_->Request(
      endpoint_url_, options,
      [this, events, callback = std::move(callback)](
          const std::string& body, const nacre::ResponseInfo& info) {
        // The caller's handling ends before a waiter learns the outcome.
        callback(body, info);
        {
          nacre::MutexLock lock(&mu_);
          // Only 200 counts as delivered; a 204 would be recorded as a failure.
          if (info.status_code == 200) {
            report_.events_delivered += events;
          } else {
            report_.events_failed += events;
            if (report_.first_failure.empty()) {
              report_.first_failure =
                  info.status_code == nacre::ResponseInfo::kNoResponse
                      ? "cannot reach " + endpoint_ + ": " + info.error
                      : endpoint_ + " answered with status " +
                            std::to_string(info.status_code);
            }
          }
        }
        // Wakes all waiters, since each may be waiting for a different number of events.
        ended_.SignalAll();
      });
}

UploadReport RoutedNetworkManager::WaitForEvents(
    int events, std::chrono::milliseconds patience) {
  // A fixed point in time, so repeated wake-ups do not stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  nacre::MutexLock lock(&mu_);
  const auto ended = [&]() REQUIRES(mu_) {
    return !report_.first_failure.empty() ||
           report_.events_delivered + report_.events_failed >= events;
  };
  while (!ended() && ended_.WaitUntil(&mu_, deadline)) {
  }
  UploadReport report = report_;
  // Checked again under the same lock, so uploads that ended right at the deadline do not count as
  // timed out.
  report.timed_out = !ended();
  return report;
}

}  // namespace host
