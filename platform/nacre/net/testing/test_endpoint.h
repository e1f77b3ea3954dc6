// A local HTTPS endpoint for tests and benchmarks: TLS files made with the
// openssl command, a loopback port that stays reserved, and a small server.
//
//   TestTlsFiles tls;
//   ASSERT_TRUE(MakeTestTlsFiles(dir, &tls));
//   LocalHttpsServer server(tls.server_cert, tls.server_key,
//       [](const httplib::Request& request, httplib::Response& response) {
//         response.set_content("ok", "text/plain");
//       });
//   const int port = server.Start();  // https://127.0.0.1:<port>/...
//
// Only loopback addresses are ever bound.
#ifndef PLATFORM_NACRE_NET_TESTING_TEST_ENDPOINT_H_
#define PLATFORM_NACRE_NET_TESTING_TEST_ENDPOINT_H_

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"
#include "platform/nacre/net/abstract_network_manager.h"

namespace nacre {
namespace net_testing {

// Paths of the files that MakeTestTlsFiles writes.
struct TestTlsFiles {
  std::string ca;           // A certificate authority, PEM.
  std::string server_cert;  // For 127.0.0.1 and localhost, signed by `ca`.
  std::string server_key;
  std::string untrusted_cert;  // Self-signed, for 127.0.0.1 and localhost.
  std::string untrusted_key;
};

// Writes a fresh test CA, a server certificate it signed and an unrelated
// self-signed certificate into the existing directory `dir`, running the
// openssl command. Returns false iff a run failed.
bool MakeTestTlsFiles(const std::string& dir, TestTlsFiles* files);

// Binds a socket to a free port of 127.0.0.1 with SO_REUSEPORT and keeps it,
// never listening, for the life of the process: a LocalHttpsServer can then
// bind that port again and again while no other program takes it, and a
// connection to it is refused while no server listens. Returns the port, or
// 0 on failure. Safe before main.
int ReserveLoopbackPort();

// An HTTPS server on 127.0.0.1 that answers every GET, HEAD and POST, on any
// path, with `handler`.
// Thread safety: `handler` runs on the server's threads, several at once;
// Start and Stop are called from one thread.
class LocalHttpsServer {
 public:
  using Handler =
      std::function<void(const httplib::Request&, httplib::Response&)>;

  LocalHttpsServer(const std::string& cert, const std::string& key,
                   Handler handler);
  LocalHttpsServer(const LocalHttpsServer&) = delete;
  LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;
  ~LocalHttpsServer();  // Stop().

  // Starts serving on `port` (0 for any free port) and returns the port, or
  // 0 when the port cannot be bound.
  [[nodiscard]] int Start(int port = 0);
  // Stops serving and waits for the server's threads; the port is then
  // closed. Does nothing when not started.
  void Stop();

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
};

// Points the kit's networking at this program's own endpoint: reserves a
// loopback port (ReserveLoopbackPort), makes a temporary directory (removed
// on destruction) and sets CORVALA_LOG_HOST to "127.0.0.1:<port>",
// XDG_CACHE_HOME to "<dir>/cache" and CORVALA_NET_CA_BUNDLE to "<dir>/ca.pem",
// where MakeTestTlsFiles(dir()) puts the CA. Meant for one object made before
// the kit's static initialisers run:
//   __attribute__((init_priority(101))) KitEndpointEnvironment environment;
class KitEndpointEnvironment {
 public:
  KitEndpointEnvironment();
  KitEndpointEnvironment(const KitEndpointEnvironment&) = delete;
  KitEndpointEnvironment& operator=(const KitEndpointEnvironment&) = delete;
  ~KitEndpointEnvironment();

  // 0 when no port could be reserved.
  int port() const { return port_; }
  // Empty when no directory could be made.
  const std::string& dir() const { return dir_.path(); }

 private:
  int port_ = 0;
  base_testing::ScopedTempDir dir_;
};

// A network manager that forwards to a real one and counts the callbacks
// that have returned, so tests can wait for a response to be handled.
// Thread safety: as AbstractNetworkManager.
class CountingNetworkManager : public AbstractNetworkManager {
 public:
  explicit CountingNetworkManager(const NetworkSettings& settings);

  int Request(const Url& url, const RequestOptions& options,
              Callback callback) override;
  // Waits at most `patience` until `count` callbacks have returned. Returns
  // true iff they have.
  bool WaitForCallbacks(
      int count, std::chrono::nanoseconds patience = std::chrono::seconds(20));

 private:
  Mutex mu_;
  CondVar cv_;
  int returned_ GUARDED_BY(mu_) = 0;
  // Last, so it goes (and cancels its requests) before the members above.
  const SharedPtr<AbstractNetworkManager> inner_;
};

}  // namespace net_testing
}  // namespace nacre

#endif  // PLATFORM_NACRE_NET_TESTING_TEST_ENDPOINT_H_
