/*
 * HttpClient drives one libcurl easy handle through its own multi handle, so that Run can poll in
 * short waits and also watch an abort flag and its own silence and deadline limits. HttpPost and
 * HttpGet each fill a Transfer that says where the body goes. Execute resets the easy handle and
 * sets every option for that one request, then Run drives the transfer. The write and progress
 * callbacks update the Transfer's lastActivity, which Run compares with the time limit. Fail
 * records libcurl's reason in failureText_, and the error buffer stays attached to the handle only
 * while a request runs.
 */
#include "core/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "core/net/url_host.h"

namespace t6 {

namespace {

// TakeText counts the body in 1024-byte pieces across callback calls, and within each piece it
// keeps only the bytes before the first zero.
constexpr std::size_t kPieceLength = 1024;
// Version replies and page addresses are small; anything this large is not one of them.
constexpr std::size_t kMostReplyText = 1 << 20;
// This is the longest wait of one poll, so it bounds how late a stall or deadline is noticed. An
// abort wakes the poll sooner.
constexpr auto kLoopWait = std::chrono::milliseconds(100);

CURL* Easy(void* handle) { return static_cast<CURL*>(handle); }
CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }

// Only http and https are ever contacted; anything else, or no URL at all, is refused unsent.
bool IsWebUrl(const std::string& url) {
  // Besides libcurl's parse, this split of the authority must also find a non-empty host.
  if (!NamesAHost(url)) return false;
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  // The && chain compares scheme and host only once both were retrieved. A pointer that was never
  // filled stays null, and curl_free does nothing with null.
  const bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                  curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                  curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                  (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0) && host[0] != '\0';
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(parsed);
  return ok;
}

}  // namespace

// Where the body goes, and what tells a deliberate stop from a failure.
struct HttpClient::Transfer {
  // Set only for a POST; it picks TakeText as the write callback.
  std::string* text = nullptr;
  // The number of bytes of the current 1024-byte piece seen so far, kept between callback calls.
  std::size_t pieceFill = 0;
  // Set once a zero byte is found in the current piece. The rest of that piece is skipped until
  // the piece ends.
  bool pieceCut = false;
  std::uint8_t* buffer = nullptr;
  std::uint32_t capacity = 0;
  std::uint32_t bytesRead = 0;
  // Tells Run that the write error came from a full buffer, which counts as done, not from a
  // failure.
  bool bufferFull = false;
  // The last total of bytes downloaded plus uploaded. Progress counts as activity only when this
  // total changes.
  curl_off_t lastNow = 0;
  // The start of the request, which Run measures the whole-request deadline from.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastActivity = started;
};

namespace {

std::size_t TakeText(char* data, std::size_t size, std::size_t count, void* user);
std::size_t TakeBuffer(char* data, std::size_t size, std::size_t count, void* user);
int NoteProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);

// A POST through libcurl's own method, not a custom verb, which it would keep across redirects:
// 301, 302 and 303 are followed with a GET, as browsers do, and 307 and 308 with the POST and
// its body. A GET that carries a body keeps its verb.
void SetMethod(CURL* easy, const char* verb, const char* body) {
  // Only this exact verb counts as a POST.
  const bool post = std::strcmp(verb, "POST") == 0;
  // A GET without a body sets nothing here. The handle was reset, so it stays a plain GET.
  if (body == nullptr && !post) return;
  // The size is set before COPYPOSTFIELDS so that libcurl copies exactly strlen(body) bytes. A
  // null body sends zero bytes.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body != nullptr ? std::strlen(body) : 0));
  curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body != nullptr ? body : "");
  curl_easy_setopt(easy, CURLOPT_POSTREDIR, 0L);
  // Without this, posting fields would turn a GET that carries a body into a POST.
  if (!post) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb);
}

}  // namespace

bool HttpGlobalInit() { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }

// Either handle may be null when libcurl cannot create it. Execute checks both before every
// request.
HttpClient::HttpClient(std::string userAgent, HttpContext context)
    : userAgent_(std::move(userAgent)), context_(std::move(context)), easy_(curl_easy_init()), multi_(curl_multi_init()) {}

HttpClient::~HttpClient() {
  // Run removes the easy handle from the multi handle after every transfer, so the two are cleaned
  // up separately here.
  if (multi_ != nullptr) curl_multi_cleanup(Multi(multi_));
  if (easy_ != nullptr) curl_easy_cleanup(Easy(easy_));
}

int HttpClient::HttpPost(const std::string& url, const char* body, std::string& reply) {
  // The reply is cleared first and filled only on success, so a failed or partial body never
  // reaches the caller.
  reply.clear();
  std::string text;
  Transfer transfer;
  transfer.text = &text;
  const int result = Execute("POST", url, body, transfer);
  if (result == kHttpDone) reply = std::move(text);
  return result;
}

int HttpClient::HttpGet(const std::string& url, const char* body, std::uint8_t* buffer, std::uint32_t capacity,
                         std::uint32_t& bytesRead) {
  Transfer transfer;
  transfer.buffer = buffer;
  transfer.capacity = capacity;
  const int result = Execute("GET", url, body, transfer);
  // The count is handed back even on failure, so the caller can tell a short body.
  bytesRead = transfer.bytesRead;
  return result;
}

int HttpClient::Execute(const char* verb, const std::string& url, const char* body, Transfer& transfer) {
  // Fail is the only place that sets the text, so clearing it here leaves it empty after a request
  // that was done.
  failureText_.clear();
  if (easy_ == nullptr || multi_ == nullptr) {
    failureText_ = "libcurl could not be set up";
    return kHttpFailure;
  }
  if (!IsWebUrl(url)) {
    failureText_ = "not an http or https address";
    return kHttpFailure;
  }
  CURL* easy = Easy(easy_);
  // The reset drops the last request's options, such as a POST body or a custom verb, while the
  // handle itself stays for reuse.
  curl_easy_reset(easy);
  errorBuffer_[0] = '\0';
  // The buffer is a member and is detached again before Execute returns.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_slist* headers = nullptr;
  for (const char* header : {"Accept: *,*/*", "Accept-Language: zh-cn",
                             "Content-Type: application/x-www-form-urlencoded", "Accept-Encoding: gzip, deflate"}) {
    headers = curl_slist_append(headers, header);
  }
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent_.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // What https protects is never handed on to plain http by a redirect.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, url.starts_with("https:") ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // libcurl's own limits repeat Run's checks: timeLimit for the connection and deadline for the
  // whole request.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(context_.timeLimit.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(context_.deadline.count()));
  // A body slower than 100 bytes/s for lowSpeedTime seconds ends the request in libcurl.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 100L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(context_.lowSpeedTime.count()));
  // A name lookup runs in a thread of libcurl's that cannot be interrupted: ending a request
  // leaves that thread to finish alone instead of waiting for it.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!context_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, context_.caFile.c_str());
  if (!context_.dnsOverHttpsUrl.empty()) curl_easy_setopt(easy, CURLOPT_DOH_URL, context_.dnsOverHttpsUrl.c_str());
  SetMethod(easy, verb, body);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, transfer.text != nullptr ? TakeText : TakeBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  // The transfer-info callback is called only while progress reporting is switched on.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, NoteProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  curl_slist* resolve = nullptr;
  for (const std::string& entry : context_.resolve) resolve = curl_slist_append(resolve, entry.c_str());
  curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
  const int result = Run(transfer);
  // The easy handle keeps pointers to these lists, so they are taken off it before the lists are
  // freed.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_RESOLVE, nullptr);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);
  return result;
}

// Drives the transfer, waking for the socket, for an abort, or to see whether the server has
// gone silent for longer than the time limit.
int HttpClient::Run(Transfer& transfer) {
  CURLM* multi = Multi(multi_);
  // The easy handle is in the multi handle only for the span of this call.
  curl_multi_add_handle(multi, Easy(easy_));
  if (context_.abort != nullptr) context_.abort->Attach(multi_);
  int running = 1;
  CURLcode code = CURLE_OK;
  bool stalled = false;
  bool aborted = false;
  while (running > 0) {
    aborted = context_.abort != nullptr && context_.abort->Aborted();
    const auto now = std::chrono::steady_clock::now();
    // With timeLimit at 30 s, a server whose last byte came 31 s ago counts as stalled even while
    // the connection stays open. The deadline is measured from `started`, however lively the
    // server.
    stalled = now - transfer.lastActivity > context_.timeLimit || now - transfer.started > context_.deadline;
    if (aborted || stalled || curl_multi_perform(multi, &running) != CURLM_OK) break;
    // The wait lasts at most kLoopWait. curl_multi_wakeup from HttpAbort::Abort ends it early.
    if (running > 0) curl_multi_poll(multi, nullptr, 0, static_cast<int>(kLoopWait.count()), nullptr);
  }
  int messages = 0;
  // Every message is read, and the result of the DONE message becomes the request's code.
  while (CURLMsg* message = curl_multi_info_read(multi, &messages)) {
    if (message->msg == CURLMSG_DONE) code = message->data.result;
  }
  // Detaching first means Abort no longer wakes a handle that is leaving this transfer.
  if (context_.abort != nullptr) context_.abort->Detach(multi_);
  curl_multi_remove_handle(multi, Easy(easy_));

  // The checks run in order of precedence: an abort, then a stall or time-out, then a loop that
  // stopped with the transfer still running because perform failed, then success.
  if (aborted) return Fail(CURLE_ABORTED_BY_CALLBACK, kHttpFailure);
  if (stalled || code == CURLE_OPERATION_TIMEDOUT) return Fail(CURLE_OPERATION_TIMEDOUT, kHttpTimeout);
  if (running > 0) return Fail(CURLE_FAILED_INIT, kHttpFailure);
  // A full buffer ends the transfer through a write error, which still counts as done. A text
  // reply that grows too long also ends in a write error, but without bufferFull, so it fails.
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.bufferFull)) return kHttpDone;
  return Fail(code, kHttpFailure);
}

int HttpClient::Fail(int code, int result) {
  context_.trace->WriteLine("dwError = " + std::to_string(code));
  // libcurl's detailed message is preferred, and the generic text for the code is used when the
  // buffer is empty.
  failureText_ = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(static_cast<CURLcode>(code));
  return result;
}

namespace {

std::size_t TakeText(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<HttpClient::Transfer*>(user);
  const std::size_t length = size * count;
  transfer.lastActivity = std::chrono::steady_clock::now();
  // Each step takes at most what is left of the current piece. With pieceFill at 1000 and 100 new
  // bytes, 24 bytes end the piece and the remaining 76 begin the next one.
  for (std::size_t at = 0; at < length;) {
    const std::size_t take = std::min(length - at, kPieceLength - transfer.pieceFill);
    if (!transfer.pieceCut) {
      // Only the bytes before a zero in this step are kept. Once a zero is found, the rest of the
      // piece is dropped.
      const char* end = std::find(data + at, data + at + take, '\0');
      transfer.text->append(data + at, static_cast<std::size_t>(end - (data + at)));
      transfer.pieceCut = end != data + at + take;
    }
    at += take;
    transfer.pieceFill += take;
    if (transfer.pieceFill == kPieceLength) {
      transfer.pieceFill = 0;
      transfer.pieceCut = false;
    }
  }
  // Returning 0 makes libcurl stop with a write error, which Run reports as a failure.
  if (transfer.text->size() > kMostReplyText) return 0;
  return length;
}

// Takes what fits; a body longer than the buffer ends the transfer once the buffer is full.
std::size_t TakeBuffer(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<HttpClient::Transfer*>(user);
  const std::size_t length = size * count;
  transfer.lastActivity = std::chrono::steady_clock::now();
  // `take` never exceeds the room left, so bytesRead never passes capacity and room cannot
  // underflow.
  const std::size_t room = transfer.capacity - transfer.bytesRead;
  const std::size_t take = std::min(length, room);
  std::memcpy(transfer.buffer + transfer.bytesRead, data, take);
  transfer.bytesRead += static_cast<std::uint32_t>(take);
  // Returning less than `length` stops libcurl, and bufferFull tells Run that this stop is
  // success.
  if (take == length) return length;
  transfer.bufferFull = true;
  return 0;
}

int NoteProgress(void* user, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
  auto& transfer = *static_cast<HttpClient::Transfer*>(user);
  // libcurl calls this callback even while nothing moves, so only a change in the byte total
  // counts as a sign of life.
  if (dlNow + ulNow != transfer.lastNow) {
    transfer.lastNow = dlNow + ulNow;
    transfer.lastActivity = std::chrono::steady_clock::now();
  }
  return 0;
}

}  // namespace

}  // namespace t6
