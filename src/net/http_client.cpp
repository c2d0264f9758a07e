#include "net/http_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace sq {

namespace {

constexpr long StallSeconds = 35;
constexpr long MaxRedirects = 10;

std::atomic<bool> transfersClosed{false};

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

struct Transfer {
  const THttpRequest* Request = nullptr;
  const THttpProgress* Progress = nullptr;
  std::function<bool(const char*, std::size_t)> Sink;
  std::int64_t Received = 0;
  bool TooLarge = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer.Received += std::int64_t(bytes);
  if (transfer.Received > transfer.Request->MaxBytes) {
    transfer.TooLarge = true;
    return 0;
  }
  return transfer.Sink(data, bytes) ? bytes : 0;
}

int ReportProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfersClosed || (transfer.Request->Cancel && transfer.Request->Cancel->load()))
    return 1;
  if (*transfer.Progress)
    (*transfer.Progress)(now, total);
  return 0;
}

THttpResult Perform(const THttpRequest& request, const THttpProgress& progress,
                    std::function<bool(const char*, std::size_t)> sink) {
  InitCurlOnce();
  THttpResult result;
  CurlHandle curl(curl_easy_init());
  if (!curl) {
    result.Error = "cannot start a transfer";
    return result;
  }
  Transfer transfer{&request, &progress, std::move(sink)};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, MaxRedirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, StallSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, StallSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 0L);
  if (!request.UserAgent.empty())
    curl_easy_setopt(c, CURLOPT_USERAGENT, request.UserAgent.c_str());
  if (!request.Referer.empty())
    curl_easy_setopt(c, CURLOPT_REFERER, request.Referer.c_str());
  HeaderList headers;
  if (request.EmptyAccept) {
    // "Accept;" is libcurl's spelling of a header sent with no value.
    headers.reset(curl_slist_append(nullptr, "Accept;"));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  }
  if (request.Post) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.PostFields.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(request.PostFields.size()));
  }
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

  if (transfer.TooLarge)
    result.Error = "the answer is larger than allowed";
  else if (code != CURLE_OK)
    result.Error = curl_easy_strerror(code);
  else if (result.Status >= 400)
    result.Error = "HTTP status " + std::to_string(result.Status);
  else if (transfer.Received == 0)
    result.Error = "empty answer";
  else
    result.Ok = true;
  return result;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void SetTransfersClosed(bool closed) { transfersClosed = closed; }

THttpResult HttpFetchToFile(const THttpRequest& request, const std::filesystem::path& target,
                            const THttpProgress& progress) {
  const auto cannotWrite = [&target] {
    THttpResult result;
    result.Error = "cannot write " + target.string();
    return result;
  };
  std::string temporary = target.string() + ".part-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0)
    return cannotWrite();
  std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "wb"));
  if (!file) {
    close(fd);
    std::filesystem::remove(temporary);
    return cannotWrite();
  }
  THttpResult result = Perform(request, progress, [&file](const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, file.get()) == size;
  });
  const bool written = std::fflush(file.get()) == 0;
  file.reset();
  std::error_code error;
  if (result.Ok && written)
    std::filesystem::rename(temporary, target, error);
  if (!result.Ok || !written || error) {
    std::filesystem::remove(temporary, error);
    if (result.Ok) {
      result.Ok = false;
      result.Error = "cannot write " + target.string();
    }
  }
  return result;
}

THttpResult HttpFetchToMemory(const THttpRequest& request, std::string& body,
                              const THttpProgress& progress) {
  std::string received;
  THttpResult result = Perform(request, progress, [&received](const char* data, std::size_t size) {
    received.append(data, size);
    return true;
  });
  if (result.Ok)
    body = std::move(received);
  return result;
}

}  // namespace sq
