#pragma once
// One HTTP(S) or FTP transfer over libcurl with the program's rules: a floor rate (slower than
// 1 KB/s for 35 s fails), an overall time limit (short for a transfer that the main thread waits
// for) and the end of a command-line job's time, redirects followed only to http, https and ftp
// and never from https down to http or ftp, no cookies, the given user agent and referer.
// A transfer that fails (connection error, time-out, status >= 400, empty body) is a failure and
// leaves the target file as it was: the body goes to a temporary name and is renamed on success.

#include <atomic>
#include <chrono>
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
  // Larger answers (counted after their content encoding is undone) fail instead of filling
  // memory or disk: a few times the largest product the services serve.
  std::int64_t MaxBytes = std::int64_t(64) << 20;
  // The calling thread waits for it (the main thread): the shorter BlockingTotal applies.
  bool Blocking = false;
  const std::atomic<bool>* Cancel = nullptr;  // set from another thread to abort the transfer
};

struct THttpResult {
  bool Ok = false;
  long Status = 0;        // the final HTTP status (0 for FTP or no answer)
  std::string FinalUrl;   // the address after redirects
  std::string Error;      // why it failed, for logs
  bool TooLarge = false;  // it failed because the answer was larger than MaxBytes
};

// How long a transfer may take: StallSeconds to connect, StallSeconds in a row below FloorBytes
// a second, Total in all whatever trickles in meanwhile, and BlockingTotal in all when a thread
// that must stay responsive waits for it.
struct TTransferLimits {
  long StallSeconds = 35;
  std::chrono::milliseconds Total = std::chrono::minutes(10);
  long FloorBytes = 1024;
  std::chrono::milliseconds BlockingTotal = std::chrono::seconds(30);
};

// The limits of every transfer started from now on (tests shorten them).
void SetTransferLimits(const TTransferLimits& Limits);
TTransferLimits TransferLimits();

// The limits given by the environment variable STORMQUILL_TRANSFER_LIMITS ("stall seconds,
// total ms, floor bytes a second, blocking total ms"; tests of the whole program shorten them
// with it), else the defaults. A text that does not read gives the defaults.
TTransferLimits TransferLimitsFromEnvironment();

// From the deadline on, every transfer fails: a running one aborts, a new one does not start.
// A command-line job sets the end of its time here, so that no download holds it past that.
void SetTransferDeadline(std::chrono::steady_clock::time_point Deadline);
// No deadline (the default).
void ClearTransferDeadline();

// Whether a redirect from an address to the Location target may be followed: never from https
// (or ftps) down to plain http or ftp. A relative Location keeps the scheme.
bool IsRedirectAllowed(const std::string& FromUrl, const std::string& Location);

// Progress of a running transfer: bytes so far and the expected total (0 when unknown).
using THttpProgress = std::function<void(std::int64_t Now, std::int64_t Total)>;

// Aborts every running and future transfer (true) at program end, so that no thread is left
// waiting on a slow server; false lets transfers run again (tests).
void SetTransfersClosed(bool Closed);

THttpResult HttpFetchToFile(const THttpRequest& Request, const std::filesystem::path& Target,
                            const THttpProgress& Progress = {});
THttpResult HttpFetchToMemory(const THttpRequest& Request, std::string& Body,
                              const THttpProgress& Progress = {});

}  // namespace sq
