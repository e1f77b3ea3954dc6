/*
 * Builds the chain that carries usage events to an endpoint: a ServerLogger queues and uploads
 * them through a RoutedNetworkManager, which also reports how the uploads ended. Start settles the
 * URL and the extra authorities first, because the network manager is constructed from both. Log
 * counts events, and WaitForUploads flushes the logger and then waits for that count.
 */
#include "examples/host/usage_log.h"

#include <utility>

#include "platform/kit/base/clock.h"
#include "platform/nacre/net/network_settings.h"
#include "runtime/task_loop.h"

namespace host {

std::unique_ptr<UsageLog> UsageLog::Start(const UsageLogOptions& options,
                                          std::ostream* out, std::string* error,
                                          EndpointFailure* failure) {
  std::unique_ptr<UsageLog> usage(new UsageLog);
  nacre::NetworkSettings settings = nacre::NetworkSettings::FromEnvironment();
  std::string url = options.url;
  if (url.empty()) {
    usage->endpoint_ =
        LogEndpoint::Start(options.ca_bundle_output, out, error, failure);
    if (!usage->endpoint_) return nullptr;
    url = usage->endpoint_->url();
    settings.extra_ca_bundle = usage->endpoint_->ca_bundle_path();
    *out << "embedded endpoint at " << url << ", its certificate in "
         << settings.extra_ca_bundle << "\n";
  } else {
    settings.extra_ca_bundle = options.ca_bundle;
    *out << "endpoint " << url << "\n";
  }
  usage->network_.Reset(new RoutedNetworkManager(url, settings));
  usage->logger_ = std::make_unique<lumo::ServerLogger>(
      std::make_shared<lumo::TaskLoop>(), usage->network_, lumo::Clock::now);
  usage->logger_->SetHmdInfo(options.viewer);
  return usage;
}

UsageLog::~UsageLog() = default;

void UsageLog::Log(vesperlog::VREvent_EventType type,
                   std::shared_ptr<vesperlog::VREvent> event) {
  // Counted before the hand-over, so that no upload can end for an event the count does not yet
  // include.
  ++logged_;
  logger_->Log(type, std::move(event));
}

std::string UsageLog::WaitForUploads(std::chrono::milliseconds patience) {
  logger_->Flush();
  const UploadReport report = network_->WaitForEvents(logged_, patience);
  // A recorded failure goes ahead of a timeout, since it tells why delivery failed.
  if (!report.first_failure.empty()) return report.first_failure;
  if (report.timed_out) {
    return "the uploads to " + endpoint() + " did not end within " +
           std::to_string(patience.count()) + " ms";
  }
  return "";
}

}  // namespace host
