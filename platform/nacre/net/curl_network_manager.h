// The network manager built on libcurl's multi interface.
#ifndef PLATFORM_NACRE_NET_CURL_NETWORK_MANAGER_H_
#define PLATFORM_NACRE_NET_CURL_NETWORK_MANAGER_H_

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <thread>
#include <unordered_map>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/net/abstract_network_manager.h"

namespace nacre {

// Runs every request as one transfer of a libcurl multi handle that its own
// thread drives; new requests wake that thread.
// Thread safety: as AbstractNetworkManager.
class CurlNetworkManager final : public AbstractNetworkManager {
 public:
  CurlNetworkManager(const AllocatorPtr& allocator,
                     const NetworkSettings& settings);
  ~CurlNetworkManager() override;

  int Request(const Url& url, const RequestOptions& options,
              Callback callback) override;

 private:
  struct Transfer;

  // The network thread's function.
  void Run();
  // Adds `transfer` to the multi handle, or completes it at once when it
  // cannot be sent.
  void Begin(std::unique_ptr<Transfer> transfer);
  // Completes every transfer that libcurl reports as done.
  void CollectFinished();

  const NetworkSettings settings_;  // Immutable after construction.
  CURLM* const multi_;              // Network thread only, but for wake-ups.

  Mutex mu_;
  std::deque<std::unique_ptr<Transfer>> incoming_ GUARDED_BY(mu_);
  int last_id_ GUARDED_BY(mu_) = 0;
  bool stopping_ GUARDED_BY(mu_) = false;

  // Transfers in the multi handle, by easy handle. Network thread only.
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active_;

  std::thread thread_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_NET_CURL_NETWORK_MANAGER_H_
