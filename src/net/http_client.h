#pragma once
// One HTTP(S) or FTP transfer over libcurl with the program's rules: 35 s stall time-out,
// redirects followed only to http, https and ftp, no cookies, the given user agent and referer.
// A transfer that fails (connection error, time-out, status >= 400, empty body) is a failure and
// leaves the target file as it was: the body goes to a temporary name and is renamed on success.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace sq {

struct THttpRequest {
  std::string Url;
  std::string UserAgent;
  std::string Referer;
  std::string PostFields;  // "name=value&..." sent as a form POST when Post is set
  bool Post = false;
  bool EmptyAccept = false;  // send an empty Accept header instead of "*/*"
  std::int64_t MaxBytes = std::int64_t(2) << 30;  // larger bodies fail instead of filling memory or disk
  const std::atomic<bool>* Cancel = nullptr;      // set from another thread to abort the transfer
};

struct THttpResult {
  bool Ok = false;
  long Status = 0;        // the final HTTP status (0 for FTP or no answer)
  std::string FinalUrl;   // the address after redirects
  std::string Error;      // why it failed, for logs
};

// Progress of a running transfer: bytes so far and the expected total (0 when unknown).
using THttpProgress = std::function<void(std::int64_t now, std::int64_t total)>;

// Aborts every running and future transfer (true) at program end, so that no thread is left
// waiting on a slow server; false lets transfers run again (tests).
void SetTransfersClosed(bool closed);

THttpResult HttpFetchToFile(const THttpRequest& request, const std::filesystem::path& target,
                            const THttpProgress& progress = {});
THttpResult HttpFetchToMemory(const THttpRequest& request, std::string& body,
                              const THttpProgress& progress = {});

}  // namespace sq
