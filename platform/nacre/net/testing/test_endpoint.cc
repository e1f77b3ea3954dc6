#include "platform/nacre/net/testing/test_endpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

#if defined(__SANITIZE_THREAD__)
// The HTTP server library comes uninstrumented: ThreadSanitizer cannot see
// the synchronisation inside it (the inline fast path of its function-local
// statics among it), so the server's own accesses look racy. Only what that
// library itself calls is exempt; the kit's code stays checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libcpp-httplib.so\n";
}
#endif

namespace nacre {
namespace net_testing {
namespace {

// Runs the program `args[0]` (looked up in PATH) with `args`, its output
// discarded. Returns true iff it exited with status 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr std::chrono::seconds kStartPatience{10};

const char kSubjectAltName[] = "subjectAltName=IP:127.0.0.1,DNS:localhost";

std::vector<std::string> NewKeyArgs() {
  return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
          "-nodes"};
}

}  // namespace

bool MakeTestTlsFiles(const std::string& dir, TestTlsFiles* files) {
  files->ca = dir + "/ca.pem";
  files->server_cert = dir + "/server.pem";
  files->server_key = dir + "/server.key";
  files->untrusted_cert = dir + "/untrusted.pem";
  files->untrusted_key = dir + "/untrusted.key";
  const std::string ca_key = dir + "/ca.key";
  const std::string request = dir + "/server.csr";
  const std::string extensions = dir + "/server.ext";
  {
    std::ofstream out(extensions);
    out << "basicConstraints=CA:FALSE\n"
           "keyUsage=digitalSignature\n"
           "extendedKeyUsage=serverAuth\n"
        << kSubjectAltName << "\n";
    if (!out) return false;
  }
  auto with_key = [](std::vector<std::string> head,
                     std::vector<std::string> tail) {
    for (std::string& arg : NewKeyArgs()) head.push_back(std::move(arg));
    for (std::string& arg : tail) head.push_back(std::move(arg));
    return head;
  };
  return Run(with_key({"openssl", "req", "-x509"},
                      {"-days", "2", "-subj", "/CN=Corvala Test CA", "-keyout",
                       ca_key, "-out", files->ca})) &&
         Run(with_key({"openssl", "req"},
                      {"-subj", "/CN=127.0.0.1", "-keyout", files->server_key,
                       "-out", request})) &&
         Run({"openssl", "x509", "-req", "-in", request, "-CA", files->ca,
              "-CAkey", ca_key, "-set_serial", "2", "-days", "2", "-extfile",
              extensions, "-out", files->server_cert}) &&
         Run(with_key({"openssl", "req", "-x509"},
                      {"-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       kSubjectAltName, "-keyout", files->untrusted_key, "-out",
                       files->untrusted_cert}));
}

int ReserveLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  const int yes = 1;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof(yes)) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return 0;
  }
  return ntohs(address.sin_port);  // The socket stays open on purpose.
}

LocalHttpsServer::LocalHttpsServer(const std::string& cert,
                                   const std::string& key, Handler handler)
    : server_(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())) {
  const httplib::Server::Handler shared = std::move(handler);
  server_->Get(".*", shared);
  server_->Post(".*", shared);
  server_->set_keep_alive_timeout(1);
  server_->set_tcp_nodelay(true);
}

LocalHttpsServer::~LocalHttpsServer() { Stop(); }

int LocalHttpsServer::Start(int port) {
  if (!server_->is_valid() || thread_.joinable()) return 0;
  if (port == 0) {
    port = server_->bind_to_any_port("127.0.0.1");
    if (port <= 0) return 0;
  } else if (!server_->bind_to_port("127.0.0.1", port)) {
    return 0;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A Stop before the accept loop runs would not reach it.
  const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
  while (!server_->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      Stop();
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return port;
}

void LocalHttpsServer::Stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

KitEndpointEnvironment::KitEndpointEnvironment()
    : port_(ReserveLoopbackPort()), dir_("kit_endpoint.") {
  setenv("CORVALA_LOG_HOST", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir_.path() + "/cache").c_str(), 1);
  setenv("CORVALA_NET_CA_BUNDLE", (dir_.path() + "/ca.pem").c_str(), 1);
}

KitEndpointEnvironment::~KitEndpointEnvironment() = default;

CountingNetworkManager::CountingNetworkManager(const NetworkSettings& settings)
    : AbstractNetworkManager(AllocatorPtr()),
      inner_(CreateNetworkManager(AllocatorPtr(), settings)) {}

int CountingNetworkManager::Request(const Url& url,
                                    const RequestOptions& options,
                                    Callback callback) {
  return inner_->Request(
      url, options,
      [this, callback = std::move(callback)](const std::string& body,
                                             const ResponseInfo& info) {
        callback(body, info);
        MutexLock lock(&mu_);
        ++returned_;
        cv_.SignalAll();
      });
}

bool CountingNetworkManager::WaitForCallbacks(
    int count, std::chrono::nanoseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  MutexLock lock(&mu_);
  while (returned_ < count) {
    if (!cv_.WaitUntil(&mu_, deadline)) return returned_ >= count;
  }
  return true;
}

}  // namespace net_testing
}  // namespace nacre
