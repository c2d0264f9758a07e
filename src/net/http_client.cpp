/*
 * Downloads over HTTP or FTP into a file or a string, both through Perform, which sets up one
 * libcurl handle and blocks until the transfer ends. libcurl calls back into ReadHeader, WriteBody
 * and ReportProgress, which share a Transfer record and stop the transfer by their return values;
 * Perform then turns the outcome into a THttpResult. The limits, the deadline and the closed flag
 * are shared by all transfers and may be changed from other threads. Limits are copied when a
 * transfer starts, while the deadline and the flag are also checked as it runs.
 */
#include "net/http_client.h"

#include "foundations/globals.h"
#include "foundations/output_file.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace sq {

namespace {

constexpr long MaxRedirects = 10;

// Atomic, because running transfers read it in their progress callback without taking limitsLock.
std::atomic<bool> transfersClosed{false};

std::mutex limitsLock;  // guards limits and deadline
TTransferLimits limits;
std::optional<std::chrono::steady_clock::time_point> deadline;

// Hands out a copy, so that callers compare times without holding the lock.
std::optional<std::chrono::steady_clock::time_point> TransferDeadline() {
  std::lock_guard lock(limitsLock);
  return deadline;
}

bool DeadlinePassed() {
  // With no deadline set, this is false.
  const auto end = TransferDeadline();
  return end && std::chrono::steady_clock::now() >= *end;
}

constexpr const char* DeadlineError = "the time for downloads has ended";

// libcurl's overall timer, which the deadline sets, counts whole milliseconds on libcurl's own
// clock, so it may run out a moment before ours reaches the deadline; far less than this.
constexpr std::chrono::milliseconds DeadlineClockSlack(100);

// Whether the deadline ended a failed transfer: it has passed, or the transfer timed out so
// close to it that the timer was the deadline's. Either way the deadline is the reason given.
bool EndedAtDeadline(CURLcode Code) {
  const auto end = TransferDeadline();
  if (!end)
    return false;
  const auto now = std::chrono::steady_clock::now();
  // For a deadline at 10.000 s, a timeout at 9.950 s counts as the deadline's, being past 9.900 s;
  // a timeout at 5 s was the transfer's own limit and keeps libcurl's text.
  return now >= *end || (Code == CURLE_OPERATION_TIMEDOUT && now >= *end - DeadlineClockSlack);
}

// The overall time a transfer may take from now: its limit, cut at the deadline.
std::chrono::milliseconds TotalTime(const THttpRequest& Request, const TTransferLimits& Limit) {
  // A blocking request gets the smaller of the two limits. With 60 s overall, 20 s for blocking
  // and a deadline 12 s away, the result is 12,000 ms. It is zero or negative once the deadline
  // has passed, which Perform must check.
  std::chrono::milliseconds total =
      Request.Blocking ? std::min(Limit.Total, Limit.BlockingTotal) : Limit.Total;
  if (const auto end = TransferDeadline())
    total = std::min(total, std::chrono::duration_cast<std::chrono::milliseconds>(
                                *end - std::chrono::steady_clock::now()));
  return total;
}

// The scheme of an absolute address in lower case; "" for a relative one.
std::string SchemeOf(const std::string& Url) {
  const auto colon = Url.find(':');
  if (colon == std::string::npos || colon == 0)
    return {};
  std::string scheme = Url.substr(0, colon);
  for (char& c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return {};
    c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return std::isalpha(static_cast<unsigned char>(scheme.front())) ? scheme : std::string();
}

void InitCurlOnce() {
  // Transfers may start on several threads at once; call_once lets one initialise libcurl while
  // the others wait for it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* Curl) const { curl_easy_cleanup(Curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* List) const { curl_slist_free_all(List); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

struct Transfer {
  const THttpRequest* Request = nullptr;
  const THttpProgress* Progress = nullptr;
  // Takes the body piece by piece; false stops the transfer.
  std::function<bool(const char*, std::size_t)> Sink;
  CURL* Curl = nullptr;
  std::int64_t Received = 0;
  bool TooLarge = false;
  long HeaderStatus = 0;        // the status line of the answer whose headers are arriving
  std::string RefusedRedirect;  // a Location that would have left https, when one came
};

// Watches each answer's headers, and stops the transfer before a redirect leaves https.
std::size_t ReadHeader(char* Data, std::size_t Size, std::size_t Count, void* User) {
  auto& transfer = *static_cast<Transfer*>(User);
  const std::string_view line(Data, Size * Count);
  // Each answer in a redirect chain opens with its own status line, so the status is renewed here.
  // In "HTTP/1.1 302 Found" the first blank is at 8, and the number read after it is 302.
  if (line.starts_with("HTTP/")) {
    const auto blank = line.find(' ');
    transfer.HeaderStatus =
        blank == std::string_view::npos ? 0 : std::atol(line.data() + blank + 1);
    return line.size();
  }
  constexpr std::string_view Location = "location:";
  // A Location header leads to a redirect only in a 3xx answer; in others it is ignored.
  if (transfer.HeaderStatus / 100 != 3 || line.size() < Location.size())
    return line.size();
  // Header names are case-insensitive, so the line's characters are lowered before they are
  // compared.
  for (std::size_t i = 0; i < Location.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != Location[i])
      return line.size();
  std::string target(line.substr(Location.size()));
  const auto first = target.find_first_not_of(" \t");
  const auto last = target.find_last_not_of(" \t\r\n");
  target = first == std::string::npos ? std::string() : target.substr(first, last - first + 1);
  char* current = nullptr;
  // The address of the current hop, not the one first requested, so a chain that reached https
  // midway is held to it from there on. The pointer belongs to the handle and is not freed.
  curl_easy_getinfo(transfer.Curl, CURLINFO_EFFECTIVE_URL, &current);
  if (current && !IsRedirectAllowed(current, target)) {
    transfer.RefusedRedirect = target;
    // Returning fewer bytes than were given is how a callback reports failure to libcurl.
    return 0;  // aborts the transfer
  }
  return line.size();
}

std::size_t WriteBody(char* Data, std::size_t Size, std::size_t Count, void* User) {
  auto& transfer = *static_cast<Transfer*>(User);
  const std::size_t bytes = Size * Count;
  transfer.Received += std::int64_t(bytes);
  // Checked as bytes arrive, since an answer need not announce its size. With MaxBytes 100, two
  // pieces of 60 make 120, so the second is refused before it reaches Sink, though the first has
  // already been passed on.
  if (transfer.Received > transfer.Request->MaxBytes) {
    transfer.TooLarge = true;
    return 0;
  }
  return transfer.Sink(Data, bytes) ? bytes : 0;
}

int ReportProgress(void* User, curl_off_t Total, curl_off_t Now, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(User);
  // A non-zero return aborts the transfer. This is how closing, cancelling or a deadline set after
  // the start reaches a transfer that is already running.
  if (transfersClosed || DeadlinePassed() ||
      (transfer.Request->Cancel && transfer.Request->Cancel->load()))
    return 1;
  if (*transfer.Progress)
    (*transfer.Progress)(Now, Total);
  return 0;
}

THttpResult Perform(const THttpRequest& Request, const THttpProgress& Progress,
                    std::function<bool(const char*, std::size_t)> Sink) {
  InitCurlOnce();
  THttpResult result;
  CurlHandle curl(curl_easy_init());
  if (!curl) {
    result.Error = "cannot start a transfer";
    return result;
  }
  const TTransferLimits limit = TransferLimits();
  const std::chrono::milliseconds total = TotalTime(Request, limit);
  // Must come before the timeout is set: libcurl takes 0 as no time limit at all, so an expired
  // deadline would let the transfer run unbounded.
  if (total.count() <= 0) {
    result.Error = DeadlineError;
    return result;
  }
  CURL* c = curl.get();
  Transfer transfer;
  transfer.Request = &Request;
  transfer.Progress = &Progress;
  transfer.Sink = std::move(Sink);
  transfer.Curl = c;
  curl_easy_setopt(c, CURLOPT_URL, Request.Url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, MaxRedirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limit.StallSeconds);
  // At least 1, because a floor of 0 would switch the stall check off: no speed is below it.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, std::max(limit.FloorBytes, 1L));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limit.StallSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(total.count()));
  // An answer that announces more than the limit is refused before a byte of it is stored.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Request.MaxBytes));
  // Keeps libcurl from using signals for its timeouts, which would not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  // An answer of 400 or above is received like another, body included; the status check after the
  // transfer makes it a failure.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 0L);
  if (!Request.UserAgent.empty())
    curl_easy_setopt(c, CURLOPT_USERAGENT, Request.UserAgent.c_str());
  if (!Request.Referer.empty())
    curl_easy_setopt(c, CURLOPT_REFERER, Request.Referer.c_str());
  // libcurl uses the list without copying it, so it must live until the transfer is over.
  HeaderList headers;
  if (Request.EmptyAccept) {
    // "Accept;" is libcurl's spelling of a header sent with no value.
    headers.reset(curl_slist_append(nullptr, "Accept;"));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  }
  if (Request.Post) {
    // The fields are not copied either; Request outlives the call. The explicit size lets them
    // hold zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, Request.PostFields.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(Request.PostFields.size()));
  }
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ReadHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, ReportProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.Status);
  if (char* effective = nullptr;
      curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    result.FinalUrl = effective;

  // The order of these tests matters: a body over the limit or a refused redirect also ends with a
  // general libcurl error, so the precise reasons come first. A transfer that went well but
  // brought no bytes is a failure too.
  result.TooLarge = transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED;
  if (result.TooLarge)
    result.Error = "the answer is larger than allowed";
  else if (!transfer.RefusedRedirect.empty())
    result.Error = "refused a redirect from a secure address to " + transfer.RefusedRedirect;
  else if (code != CURLE_OK)
    result.Error = EndedAtDeadline(code) ? DeadlineError : curl_easy_strerror(code);
  else if (result.Status >= 400)
    result.Error = "HTTP status " + std::to_string(result.Status);
  else if (transfer.Received == 0)
    result.Error = "empty answer";
  else
    result.Ok = true;
  return result;
}

}  // namespace

// True stops running transfers at their next progress call and later ones at their first; false
// lets new ones run again.
void SetTransfersClosed(bool Closed) { transfersClosed = Closed; }

void SetTransferLimits(const TTransferLimits& NewLimits) {
  std::lock_guard lock(limitsLock);
  limits = NewLimits;
}

TTransferLimits TransferLimits() {
  std::lock_guard lock(limitsLock);
  return limits;
}

TTransferLimits TransferLimitsFromEnvironment() {
  const TTransferLimits defaults;
  const char* text = std::getenv("STORMQUILL_TRANSFER_LIMITS");
  if (text == nullptr)
    return defaults;
  long long values[4] = {};
  // Receives a character after the fourth number, if there is one. "30,60000,1,20000" converts 4
  // items and is accepted; "30,60000,1,20000x" converts 5 and gives the defaults, as do missing,
  // zero or negative numbers.
  char end = 0;
  if (std::sscanf(text, "%lld,%lld,%lld,%lld%c", &values[0], &values[1], &values[2], &values[3],
                  &end) != 4 ||
      std::any_of(std::begin(values), std::end(values), [](long long V) { return V <= 0; }))
    return defaults;
  return {long(values[0]), std::chrono::milliseconds(values[1]), long(values[2]),
          std::chrono::milliseconds(values[3])};
}

// Running transfers notice a new deadline in their progress callback; the libcurl timer they
// started with stays as it was.
void SetTransferDeadline(std::chrono::steady_clock::time_point Deadline) {
  std::lock_guard lock(limitsLock);
  deadline = Deadline;
}

void ClearTransferDeadline() {
  std::lock_guard lock(limitsLock);
  deadline.reset();
}

bool IsRedirectAllowed(const std::string& FromUrl, const std::string& Location) {
  const std::string from = SchemeOf(FromUrl);
  const std::string to = SchemeOf(Location);
  // Only a step from a secure scheme to "http" or "ftp" is refused. A relative Location has no
  // scheme and is allowed, since it keeps the current one.
  const bool secure = from == "https" || from == "ftps";
  return !(secure && (to == "http" || to == "ftp"));
}

THttpResult HttpFetchToFile(const THttpRequest& Request, const std::filesystem::path& Target,
                            const THttpProgress& Progress) {
  try {
    TOutputFile file(Target);
    std::string writeError;  // no exception may cross libcurl's C frames
    THttpResult result = Perform(Request, Progress, [&](const char* Data, std::size_t Size) {
      try {
        file.Write(std::string_view(Data, Size));
        return true;
      } catch (const EInOutError& error) {
        writeError = error.what();
        return false;
      }
    });
    // libcurl knows only that the callback stopped, so the file's own message replaces its general
    // write error.
    if (!writeError.empty()) {
      result.Ok = false;
      result.Error = writeError;
    }
    // Only a complete, non-empty, successful answer is committed. Commit may raise EInOutError,
    // and the handler below then gives a new result holding just that error.
    if (result.Ok)
      file.Commit();
    return result;
  } catch (const EInOutError& error) {
    THttpResult result;
    result.Error = error.what();
    return result;
  }
}

THttpResult HttpFetchToMemory(const THttpRequest& Request, std::string& Body,
                              const THttpProgress& Progress) {
  // Collected apart from Body, so that a failed or partial download leaves the caller's text
  // unchanged.
  std::string received;
  THttpResult result = Perform(Request, Progress, [&received](const char* Data, std::size_t Size) {
    received.append(Data, Size);
    return true;
  });
  if (result.Ok)
    Body = std::move(received);
  return result;
}

}  // namespace sq
