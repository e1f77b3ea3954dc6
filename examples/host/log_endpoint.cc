/*
 * Serves one HTTPS route that turns uploaded protobuf logs into printed lines. Start prepares the
 * certificate file, TLS server, handler, port and URL on the caller's thread, then leaves the
 * blocking listen loop to thread_. From there a POST goes through the handler to Receive, which
 * parses the body and prints it under out_mu_. Its result picks the HTTP answer: a LogResponse for
 * true, status 400 for false.
 */
#include "examples/host/log_endpoint.h"

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <utility>

#include "examples/host/self_signed_certificate.h"
#include "logging/ledgerform.h"

namespace host {
namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kLogPath[] = "/log";

// "2026-12-26 12:40:01.123 UTC" for milliseconds since the Unix epoch.
std::string FormatTime(int64_t ms) {
  // Whole seconds go through the calendar conversion and the remainder is printed apart, padded to
  // three digits: 61007 ms gives 61 and 7, hence "1970-01-01 00:01:01.007 UTC".
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::ostringstream text;
  text << std::put_time(&utc, "%Y-%m-%d %H:%M:%S") << "." << std::setw(3)
       << std::setfill('0') << ms % 1000 << " UTC";
  return text.str();
}

// The payload's fields that the kit or the host set, on one line.
std::string DescribePayload(const vesperlog::VREvent& event) {
  // Each part starts with its own space, since Receive appends the result straight after the
  // event's time; with none of these fields set the text is empty.
  std::ostringstream text;
  if (event.has_head_mount()) {
    text << " viewer \"" << event.head_mount().vendor() << "\" \""
         << event.head_mount().model() << "\"";
  }
  if (event.has_application()) {
    text << " app \"" << event.application().name() << "\" "
         << event.application().package_name() << " "
         << event.application().version();
  }
  if (event.has_duration_ms())
    text << " duration " << event.duration_ms() << " ms";
  if (event.trilobe().has_view()) {
    const auto& view = event.trilobe().view();
    text << " view "
         << vesperlog::VREvent_Trilobe_View_Orientation_Name(view.orientation())
         << " panoramas " << view.num_panos();
  }
  if (event.performance_stats().has_average_fps()) {
    text << " average " << event.performance_stats().average_fps() << " fps";
  }
  return text.str();
}

}  // namespace

struct LogEndpoint::Server {
  explicit Server(const SelfSignedCertificate& identity)
      : https(identity.certificate(), identity.key()) {}
  httplib::SSLServer https;
};

LogEndpoint::LogEndpoint(std::ostream* out, std::string ca_bundle_path)
    : out_(out), ca_bundle_path_(std::move(ca_bundle_path)) {}

std::unique_ptr<LogEndpoint> LogEndpoint::Start(
    const std::string& ca_bundle_path, std::ostream* out, std::string* error,
    EndpointFailure* failure) {
  *failure = EndpointFailure::kServing;
  const std::unique_ptr<SelfSignedCertificate> identity =
      SelfSignedCertificate::Make(error);
  if (!identity) return nullptr;
  if (!identity->WriteCertificatePem(ca_bundle_path, error)) {
    *failure = EndpointFailure::kOutput;
    return nullptr;
  }
  std::unique_ptr<LogEndpoint> endpoint(new LogEndpoint(out, ca_bundle_path));
  // The server keeps its own references to the certificate and the key.
  endpoint->server_ = std::make_unique<Server>(*identity);
  httplib::SSLServer& https = endpoint->server_->https;
  if (!https.is_valid()) {
    *error = "cannot set up the endpoint's TLS";
    return nullptr;
  }
  // The handler and the thread keep this raw pointer; returning the unique_ptr moves ownership but
  // leaves the object at the same address.
  LogEndpoint* const self = endpoint.get();
  https.Post(kLogPath, [self](const httplib::Request& request,
                              httplib::Response& response) {
    if (!self->Receive(request.body)) {
      response.status = 400;
      return;
    }
    vesperlog::LogResponse answer;
    answer.set_next_request_wait_millis(0);
    response.set_content(answer.SerializeAsString(), "application/x-protobuf");
  });
  // Binding happens before the thread starts, so a failure can still be returned and the port is
  // known for url_, which is not written again.
  const int port = https.bind_to_any_port(kLoopback);
  if (port <= 0) {
    *error = "cannot bind a loopback port for the endpoint";
    return nullptr;
  }
  endpoint->url_ = "https://" + std::string(kLoopback) + ":" +
                   std::to_string(port) + kLogPath;
  endpoint->thread_ =
      std::thread([self] { self->server_->https.listen_after_bind(); });
  return endpoint;
}

LogEndpoint::~LogEndpoint() {
  if (server_) server_->https.stop();
  // Start also destroys half-built endpoints, such as after a failed bind, whose thread_ was never
  // started; joining that would throw.
  if (thread_.joinable()) thread_.join();
}

bool LogEndpoint::Receive(const std::string& body) {
  vesperlog::LogRequest request;
  if (!request.ParseFromString(body)) {
    nacre::MutexLock lock(&out_mu_);
    *out_ << "endpoint: refused an upload that is not a LogRequest ("
          << body.size() << " bytes)\n";
    return false;
  }
  const vesperlog::VrClientInfo& client =
      request.client_info().vr_client_info();
  // Held to the end, so the lines of two concurrent uploads don't mix and the upload numbers
  // follow the order of printing.
  nacre::MutexLock lock(&out_mu_);
  *out_ << "endpoint: upload " << ++requests_received_ << " at "
        << FormatTime(request.request_time_ms()) << " from kit "
        << client.lumo_version() << " on \"" << client.model()
        << "\", language \"" << client.language() << "\", "
        << request.log_event_size() << " event(s)\n";
  for (const vesperlog::LogEvent& log_event : request.log_event()) {
    // An event carries its own serialised VREvent. One that fails to parse is marked in its line,
    // while the rest are still printed and the upload is still accepted.
    vesperlog::VREvent payload;
    const bool decoded = payload.ParseFromString(log_event.source_extension());
    // event_code is a plain number that may match no enumerator; the line then says "event" with
    // the number in brackets.
    const auto type =
        static_cast<vesperlog::VREvent_EventType>(log_event.event_code());
    *out_ << "endpoint:   "
          << (vesperlog::VREvent_EventType_IsValid(type)
                  ? vesperlog::VREvent_EventType_Name(type)
                  : "event")
          << " (" << log_event.event_code() << ") at "
          << FormatTime(log_event.event_time_ms())
          << (decoded ? DescribePayload(payload) : " (undecodable payload)")
          << "\n";
  }
  *out_ << std::flush;
  return true;
}

}  // namespace host
