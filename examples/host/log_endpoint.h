// The usage-log collection endpoint that the example host runs for itself:
// HTTPS on a free loopback port, with a self-made certificate. It decodes
// each upload (a serialised LogRequest posted to "/log"), prints its events
// and answers with a LogResponse that asks for no wait.
//
//   std::string error;
//   std::unique_ptr<LogEndpoint> endpoint =
//       LogEndpoint::Start("out/endpoint_ca.pem", &std::cout, &error,
//                         &failure);
//   // uploads to endpoint->url(), trusting endpoint->ca_bundle_path()
//
// Only 127.0.0.1 is bound. A body that is not a LogRequest gets status 400,
// any other path or method 404.
// Thread safety: requests are served on the server's threads; printing is
// serialised. The accessors may be called from any thread.
#ifndef EXAMPLES_HOST_LOG_ENDPOINT_H_
#define EXAMPLES_HOST_LOG_ENDPOINT_H_

#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"

namespace host {

// What kept an endpoint from starting.
enum class EndpointFailure {
  kOutput,   // Its certificate could not be written.
  kServing,  // It could not make its identity, set up TLS or bind a port.
};

class LogEndpoint {
 public:
  // Makes a certificate, writes it to `ca_bundle_path` and starts serving.
  // Lines go to `out`, which must outlive the endpoint. Returns null with
  // `*error` and `*failure` set iff any of that failed.
  static std::unique_ptr<LogEndpoint> Start(const std::string& ca_bundle_path,
                                            std::ostream* out,
                                            std::string* error,
                                            EndpointFailure* failure);

  LogEndpoint(const LogEndpoint&) = delete;
  LogEndpoint& operator=(const LogEndpoint&) = delete;
  // Stops serving and waits for the server's threads.
  ~LogEndpoint();

  // "https://127.0.0.1:<port>/log".
  const std::string& url() const { return url_; }
  // The PEM file of the one certificate authority to trust for url().
  const std::string& ca_bundle_path() const { return ca_bundle_path_; }

 private:
  struct Server;

  LogEndpoint(std::ostream* out, std::string ca_bundle_path);
  // Prints the events of one upload; false iff `body` is not a LogRequest.
  bool Receive(const std::string& body);

  std::ostream* const out_ PT_GUARDED_BY(out_mu_);
  const std::string ca_bundle_path_;
  std::string url_;  // Set by Start.
  nacre::Mutex out_mu_;
  int requests_received_ GUARDED_BY(out_mu_) = 0;
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

}  // namespace host

#endif  // EXAMPLES_HOST_LOG_ENDPOINT_H_
