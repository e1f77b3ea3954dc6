// Asynchronous HTTP(S) requests for the graphics and base library's users.
//
//   nacre::SharedPtr<nacre::AbstractNetworkManager> manager =
//       nacre::AbstractNetworkManager::CreateNetworkManager(allocator);
//   nacre::RequestOptions options;
//   options.method = nacre::RequestOptions::kPost;
//   options.body = payload;
//   manager->Request(nacre::Url::FromEncoded("https://log.example.test/log"),
//                    options,
//                    [](const std::string& body,
//                       const nacre::ResponseInfo& info) {
//                      // Runs once, on the manager's network thread.
//                    });
#ifndef PLATFORM_NACRE_NET_ABSTRACT_NETWORK_MANAGER_H_
#define PLATFORM_NACRE_NET_ABSTRACT_NETWORK_MANAGER_H_

#include <functional>
#include <string>

#include "platform/nacre/base/allocation.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/net/network_settings.h"
#include "platform/nacre/net/request_options.h"
#include "platform/nacre/net/response_info.h"
#include "platform/nacre/net/url.h"

namespace nacre {

// Sends requests on a network thread of its own and reports each outcome to
// a callback on that thread. Requests run concurrently: one that hangs does
// not hold up the others. TLS certificates and host names are always
// verified; no proxy is used and redirects are not followed. Hosts in the
// reserved domain "invalid" fail at once without a name lookup.
// Thread safety: Request may be called from any thread, callbacks included.
// The last reference must not be dropped on the network thread (inside a
// callback): the destructor joins that thread.
class AbstractNetworkManager : public Referent, public Allocatable {
 public:
  // Receives the response body (empty when none arrived) and its status.
  using Callback =
      std::function<void(const std::string& body, const ResponseInfo& info)>;

  // Returns a manager with NetworkSettings::FromEnvironment(); `allocator`
  // (empty for the default) is the one the manager reports.
  static SharedPtr<AbstractNetworkManager> CreateNetworkManager(
      const AllocatorPtr& allocator);
  // Returns a manager with `settings` (see NetworkSettings::Validated).
  static SharedPtr<AbstractNetworkManager> CreateNetworkManager(
      const AllocatorPtr& allocator, const NetworkSettings& settings);

  // Starts sending one request and returns its id: positive, one more than
  // the last one this manager gave (after INT_MAX, 1 again), so ids repeat
  // only after 2^31 - 1 requests. `callback` runs exactly once, on the
  // network thread, with the answer or, when no complete answer arrived
  // (invalid address or header, refused connection, untrusted certificate,
  // timeout, body over the limit, manager destroyed first), with
  // ResponseInfo::kNoResponse and an error text. Callbacks must not throw.
  virtual int Request(const Url& url, const RequestOptions& options,
                      Callback callback) = 0;

 protected:
  explicit AbstractNetworkManager(const AllocatorPtr& allocator)
      : Allocatable(allocator) {}
  // Ends every outstanding request, calling its callback with
  // kNoResponse ("cancelled"), and joins the network thread.
  ~AbstractNetworkManager() override = default;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_NET_ABSTRACT_NETWORK_MANAGER_H_
