#include "platform/nacre/net/curl_network_manager.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/nacre/base/logging.h"

namespace nacre {
namespace {

// Longest total size of the answer's header fields.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
// Longest sleep of the network thread without a wake-up or due timer.
constexpr int kIdlePollMs = 1000;

// Managers may be created on several threads at once, so the first caller initializes libcurl and
// the others wait until that is done.
void InitializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once,
                 [] { CHECK(curl_global_init(CURL_GLOBAL_DEFAULT) == 0); });
}

bool IsTokenChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A CR or LF in a value would start another header line in the request. The explicit length 3
// keeps the NUL in the search set, where a plain C string would end before it.
bool IsValidHeader(const std::string& name, const std::string& value) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsTokenChar) &&
         value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Matches whole labels without regard to case: "Foo.INVALID." loses its final dot and matches,
// while "notinvalid" does not, as the compared suffix begins with a dot.
bool IsReservedInvalidHost(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  if (!host.empty() && host.back() == '.') host.pop_back();
  constexpr std::string_view kDomain = ".invalid";
  return host == "invalid" || (host.size() > kDomain.size() &&
                               host.compare(host.size() - kDomain.size(),
                                            kDomain.size(), kDomain) == 0);
}

std::string Trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return std::string();
  return std::string(
      text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1));
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

// One request from queue to callback. It is held by unique_ptr, so its address stays fixed while
// ownership moves from incoming_ to active_, and libcurl can keep pointers into it.
struct CurlNetworkManager::Transfer {
  ~Transfer() {
    // This runs before the members are destroyed, so the handle is gone before the header list,
    // request body and error buffer it points to.
    if (easy != nullptr) curl_easy_cleanup(easy);
  }

  // Runs the callback with what arrived, or with the failure `result`.
  void Complete(CURLcode result) {
    ResponseInfo info;
    // CURLE_OK means that a complete answer arrived; a status such as 404 takes this path too.
    if (result == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      info.status_code = static_cast<uint32_t>(status);
      info.headers = std::move(headers);
    } else {
      response.clear();
      if (result == CURLE_FILESIZE_EXCEEDED) {
        failure = "response body exceeds " + std::to_string(max_body_bytes) +
                  " bytes";
      }
      // A limit that stopped the transfer in a callback has already set failure; libcurl's own
      // text would merely report a failed write.
      if (failure.empty()) {
        failure = curl_easy_strerror(result);
        if (error_buffer[0] != '\0')
          failure += std::string(": ") + error_buffer;
      }
      Fail(failure);
      return;
    }
    callback(response, info);
  }

  void Fail(const std::string& error) {
    ResponseInfo info;
    info.error = error;
    callback(std::string(), info);
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    // With a limit of 10 and 8 bytes stored, a chunk of 2 fits and a chunk of 3 is refused.
    // Returning fewer bytes than were given makes libcurl abort the transfer.
    if (transfer->response.size() + bytes > transfer->max_body_bytes) {
      transfer->failure = "response body exceeds " +
                          std::to_string(transfer->max_body_bytes) + " bytes";
      return 0;
    }
    transfer->response.append(data, bytes);
    return bytes;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    transfer->header_bytes += bytes;
    if (transfer->header_bytes > kMaxHeaderBytes) {
      transfer->failure = "response headers exceed " +
                          std::to_string(kMaxHeaderBytes) + " bytes";
      return 0;
    }
    // libcurl delivers one header line per call. Splitting at the first colon turns "X-Ratio: 4:3"
    // into "X-Ratio" and "4:3"; the blank line that ends the header has no colon and is skipped.
    const std::string_view line(data, bytes);
    if (line.compare(0, 5, "HTTP/") == 0) {
      transfer->headers.clear();  // A new answer: 1xx ones came before.
    } else if (const size_t colon = line.find(':');
               colon != std::string_view::npos) {
      transfer->headers.emplace_back(Trimmed(line.substr(0, colon)),
                                     Trimmed(line.substr(colon + 1)));
    }
    return bytes;
  }

  int id = 0;
  Url url;
  RequestOptions options;
  Callback callback;
  size_t max_body_bytes = 0;

  CURL* easy = nullptr;
  std::unique_ptr<curl_slist, SlistDeleter> header_list;
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::string response;
  ResponseInfo::Headers headers;
  // Not reset when a new status line clears headers, so interim answers count towards the limit
  // too.
  size_t header_bytes = 0;
  std::string failure;  // Set when a limit stopped the transfer.
};

SharedPtr<AbstractNetworkManager> AbstractNetworkManager::CreateNetworkManager(
    const AllocatorPtr& allocator) {
  return CreateNetworkManager(allocator, NetworkSettings::FromEnvironment());
}

SharedPtr<AbstractNetworkManager> AbstractNetworkManager::CreateNetworkManager(
    const AllocatorPtr& allocator, const NetworkSettings& settings) {
  InitializeCurlOnce();
  return SharedPtr<AbstractNetworkManager>(
      new CurlNetworkManager(allocator, settings.Validated()));
}

CurlNetworkManager::CurlNetworkManager(const AllocatorPtr& allocator,
                                       const NetworkSettings& settings)
    : AbstractNetworkManager(allocator),
      settings_(settings),
      multi_(curl_multi_init()) {
  CHECK(multi_ != nullptr);
  // Started once settings_ and multi_ are ready, as the new thread uses both.
  thread_ = std::thread(&CurlNetworkManager::Run, this);
}

CurlNetworkManager::~CurlNetworkManager() {
  CHECK(std::this_thread::get_id() != thread_.get_id());
  {
    MutexLock lock(&mu_);
    stopping_ = true;
  }
  curl_multi_wakeup(multi_);
  thread_.join();
  curl_multi_cleanup(multi_);
}

int CurlNetworkManager::Request(const Url& url, const RequestOptions& options,
                                Callback callback) {
  auto transfer = std::make_unique<Transfer>();
  transfer->url = url;
  transfer->options = options;
  transfer->callback = std::move(callback);
  transfer->max_body_bytes = static_cast<size_t>(settings_.max_body_bytes);
  int id;
  {
    MutexLock lock(&mu_);
    last_id_ = last_id_ == std::numeric_limits<int>::max() ? 1 : last_id_ + 1;
    id = transfer->id = last_id_;
    incoming_.push_back(std::move(transfer));
  }
  curl_multi_wakeup(multi_);
  return id;
}

void CurlNetworkManager::Run() {
  for (;;) {
    std::deque<std::unique_ptr<Transfer>> batch;
    bool stopping;
    {
      MutexLock lock(&mu_);
      batch.swap(incoming_);
      stopping = stopping_;
    }
    if (stopping) {
      for (std::unique_ptr<Transfer>& transfer : batch) {
        transfer->Fail("cancelled");
      }
      break;
    }
    for (std::unique_ptr<Transfer>& transfer : batch) {
      Begin(std::move(transfer));
    }
    int running = 0;
    curl_multi_perform(multi_, &running);
    CollectFinished();
    curl_multi_poll(multi_, nullptr, 0, kIdlePollMs, nullptr);
  }
  for (auto& [easy, transfer] : active_) {
    curl_multi_remove_handle(multi_, easy);
    transfer->Fail("cancelled");
  }
  active_.clear();
  // Requests made by the cancelled callbacks are cancelled too.
  for (;;) {
    std::deque<std::unique_ptr<Transfer>> batch;
    {
      MutexLock lock(&mu_);
      batch.swap(incoming_);
    }
    if (batch.empty()) break;
    for (std::unique_ptr<Transfer>& transfer : batch) {
      transfer->Fail("cancelled");
    }
  }
}

// Failures are reported through the callback, and returning then destroys the transfer with all it
// owns. Only a transfer that was added to the multi handle reaches active_.
void CurlNetworkManager::Begin(std::unique_ptr<Transfer> transfer) {
  const Url& url = transfer->url;
  if (!url.IsValid()) {
    transfer->Fail("invalid URL");
    return;
  }
  if (IsReservedInvalidHost(url.GetHost())) {
    transfer->Fail("host " + url.GetHost() + " is reserved and never resolves");
    return;
  }
  curl_slist* list = nullptr;
  bool has_content_type = false;
  for (const auto& [name, value] : transfer->options.headers) {
    if (!IsValidHeader(name, value)) {
      // Until header_list takes over below, the list has no owner and must be freed by hand.
      curl_slist_free_all(list);
      transfer->Fail("invalid header field \"" + name + "\"");
      return;
    }
    has_content_type |= strcasecmp(name.c_str(), "Content-Type") == 0;
    std::string line = name;
    line.append(": ").append(value);
    list = curl_slist_append(list, line.c_str());
  }
  // Neither libcurl's form content type nor its 100-continue handshake.
  if (!has_content_type) list = curl_slist_append(list, "Content-Type:");
  list = curl_slist_append(list, "Expect:");
  transfer->header_list.reset(list);

  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    transfer->Fail("out of memory");
    return;
  }
  transfer->easy = easy;
  Transfer* raw = transfer.get();
  curl_easy_setopt(easy, CURLOPT_URL, url.GetEncoded().c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.extra_ca_bundle.empty()) {
    // The system's certificate directory stays in use beside this file.
    curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.extra_ca_bundle.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings_.connect_timeout_ms));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(settings_.total_timeout_ms));
  // Rejects an answer early if its announced length is too large; OnBody counts the bytes when no
  // length is announced.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(settings_.max_body_bytes));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, raw->error_buffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, raw);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, raw);
  switch (transfer->options.method) {
    case RequestOptions::kPost:
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(raw->options.body.size()));
      // libcurl does not copy this data but reads it from the Transfer. The size is set
      // explicitly, so a body may contain NUL bytes.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, raw->options.body.data());
      break;
    case RequestOptions::kHead:
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
      break;
    case RequestOptions::kGet:
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      break;
    default:
      transfer->Fail("unknown request method " +
                     std::to_string(transfer->options.method));
      return;
  }
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    transfer->Fail("cannot start the transfer");
    return;
  }
  active_.emplace(easy, std::move(transfer));
}

void CurlNetworkManager::CollectFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The handle and the result are copied first, as removing the handle invalidates message.
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    curl_multi_remove_handle(multi_, easy);
    auto found = active_.find(easy);
    if (found == active_.end()) continue;
    // The transfer leaves active_ before its callback runs but lives until the end of this pass,
    // as Complete still reads the status from its handle.
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    active_.erase(found);
    transfer->Complete(result);
  }
}

}  // namespace nacre
