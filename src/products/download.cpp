#include "products/download.h"

#include "foundations/globals.h"
#include "net/http_client.h"
#include "products/download_cache.h"
#include "products/main_thread_call.h"
#include "products/responsive_wait.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>
#include <utility>

namespace sq {

std::mutex DownloadLock;
TDownloadState DownloadState;

namespace {

constexpr std::size_t MaxUserAgentLength = 64;

// The extensions a placefile's icon and image files may be served with.
constexpr std::array<std::string_view, 7> ImageExtensions{".png", ".gif", ".jpg", ".jpeg",
                                                          ".bmp", ".tif", ".tiff"};

// Read and written on the main thread only.
TDownloadHost* ActiveHost = nullptr;
const std::any NoBuildData;
const std::any* BuildDataNow = &NoBuildData;

// Runs the build phase of the request's product, with the request's BuildData handed over.
void BuildRequestedProduct(TDownloadHost& Host, const TFileDownloadRequest& Request) {
  const std::any* outer = std::exchange(BuildDataNow, &Request.BuildData);
  struct TRestore {
    const std::any* Outer;
    ~TRestore() { BuildDataNow = Outer; }
  } restore{outer};
  Host.LoadProduct(Request.Category, Request.Item, true, Request.Visible);
}

std::string CurrentUserAgent() {
  std::lock_guard lock(DownloadLock);
  return DownloadState.PlacefileUserAgent;
}

// Runs report on the main thread with the installed host, if any.
void ReportToHost(const std::atomic<bool>* Cancel,
                  const std::function<void(TDownloadHost&)>& Report) {
  RunOnMainThread(
      [&Report] {
        if (ActiveHost)
          Report(*ActiveHost);
      },
      Cancel);
}

bool CarriesProduct(const TFileDownloadRequest& Request) {
  return Request.Category > -1 && Request.Item > -1;
}

int ClampToInt(std::int64_t Value) {
  return int(std::clamp<std::int64_t>(Value, 0, std::numeric_limits<int>::max()));
}

// Progress reports wait for the main thread, so a large file reports at most this often; a
// completed transfer reports its end (ReportCompleted).
constexpr auto ProgressInterval = std::chrono::milliseconds(100);

// Hands progress of a request that carries a catalogue product to the main thread.
THttpProgress ProductProgress(const TFileDownloadRequest& Request,
                              const std::atomic<bool>* Cancel) {
  if (!CarriesProduct(Request))
    return {};
  struct TLastReport {
    std::int64_t Now = -1, Total = -1;
    std::chrono::steady_clock::time_point At;
  };
  auto last = std::make_shared<TLastReport>();
  return [category = Request.Category, item = Request.Item, Cancel, last](std::int64_t now,
                                                                          std::int64_t Total) {
    const auto at = std::chrono::steady_clock::now();
    if ((now == last->Now && Total == last->Total) || at - last->At < ProgressInterval)
      return;
    *last = {now, Total, at};
    ReportToHost(Cancel, [&](TDownloadHost& host) {
      host.SetItemProgress(now < Total, ClampToInt(now), ClampToInt(Total), category, item);
    });
  };
}

// Fetches into Target; a request without a cancel flag is one the calling thread waits for: it
// gets the shorter limit of such transfers, and on the main thread the window stays responsive
// while it runs.
THttpResult FetchToFile(THttpRequest Http, const std::string& Target,
                        const THttpProgress& Progress = {}) {
  if (Http.Cancel)
    return HttpFetchToFile(Http, Target, Progress);
  Http.Blocking = true;
  THttpResult result;
  RunWhileResponsive([&] { result = HttpFetchToFile(Http, Target, Progress); });
  return result;
}

// The bytes a batch may still read, spent by each file that arrives.
class TReadBudget {
public:
  explicit TReadBudget(std::int64_t Bytes) : left_(Bytes) {}

  // The most Request may read: its own limit, or what is left when that is less.
  std::int64_t LimitFor(const TFileDownloadRequest& Request) const {
    return std::min(OwnLimit(Request), left_);
  }
  // An arrived file takes its size from what is left. False when the fetch failed because the
  // batch had too little left for it: the batch ends there.
  bool Spend(const TFileDownloadRequest& Request, const THttpResult& Fetched) {
    if (!Fetched.Ok)
      return !Fetched.TooLarge || left_ >= OwnLimit(Request);
    std::error_code error;
    const auto size = std::filesystem::file_size(Request.LocalFile, error);
    left_ = std::max<std::int64_t>(0, left_ - (error ? 0 : std::int64_t(size)));
    return true;
  }

private:
  static std::int64_t OwnLimit(const TFileDownloadRequest& Request) {
    return Request.MaxBytes > 0 ? Request.MaxBytes : THttpRequest{}.MaxBytes;
  }
  std::int64_t left_;
};

constexpr char BatchTooLarge[] = "the product's files are larger in all than allowed";

THttpResult Fetch(const TFileDownloadRequest& Request, const std::atomic<bool>* Cancel,
                  const THttpProgress& Progress, const TReadBudget& Budget) {
  // Products keep their files in sub-folders of the cache that a fresh machine does not have yet.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(Request.LocalFile).parent_path(),
                                      ignored);
  THttpRequest http;
  http.Url = Request.URL;
  http.Cancel = Cancel;
  http.MaxBytes = Budget.LimitFor(Request);
  THttpResult fetched = FetchToFile(http, Request.LocalFile, Progress);
  if (fetched.Ok)
    RecordDownloadedFile(Request.LocalFile);
  return fetched;
}

std::int64_t CurrentBatchReadLimit() {
  std::lock_guard lock(DownloadLock);
  return DownloadState.BatchReadLimit;
}

// The frame text of step i of a batch, for the product its last request carries: category 9,
// and the model categories 10 and 11 except their first item.
void ReportFrameStatus(const TFileDownloadRequestArray& Requests, std::size_t Index,
                       const std::atomic<bool>* Cancel) {
  const int category = Requests.back().Category;
  const int item = Requests.back().Item;
  if (!(category == 9 || ((category == 10 || category == 11) && item > 0)))
    return;
  const std::string text =
      "Downloading Frame " + std::to_string(Index + 1) + " of " + std::to_string(Requests.size());
  ReportToHost(Cancel, [&](TDownloadHost& host) { host.SetItemStatus(category, item, text); });
}

// The full bar of a request that carries a catalogue product, whether or not its size was known.
void ReportCompleted(const TFileDownloadRequest& Request, const std::atomic<bool>* Cancel) {
  if (!CarriesProduct(Request))
    return;
  std::error_code error;
  const auto size = std::filesystem::file_size(Request.LocalFile, error);
  const int bytes = error ? 0 : ClampToInt(std::int64_t(size));
  ReportToHost(Cancel, [&](TDownloadHost& host) {
    host.SetItemProgress(false, bytes, bytes, Request.Category, Request.Item);
  });
}

// A request that failed: the product it carries, if any, stops waiting for its build.
void ReportFailure(const TFileDownloadRequest& Request, const std::string& reason,
                   const std::atomic<bool>* Cancel) {
  if (!CarriesProduct(Request))
    return;
  ReportToHost(Cancel, [&](TDownloadHost& host) {
    host.SetItemProgress(false, 0, 0, Request.Category, Request.Item);
    host.ProductDownloadFailed(Request.Category, Request.Item, reason);
  });
}

// Records thread in list and starts it; a finishing thread sets its own entry to nullptr, so
// that an index held elsewhere finds nullptr instead of an ended thread. Joins the threads that
// have ended since. -1 when the program is closing.
template <typename Thread>
int StartThread(std::vector<std::shared_ptr<Thread>>& List, std::shared_ptr<Thread> Started) {
  std::vector<std::shared_ptr<TDownloadThread>> ended;
  int index = -1;
  {
    std::lock_guard lock(DownloadLock);
    if (DownloadState.DownloadsClosed)
      return -1;
    ended.swap(DownloadState.EndedThreads);
    List.push_back(Started);
    index = int(List.size()) - 1;
    Thread* self = Started.get();
    Started->Start([&List, index, self] {
      std::lock_guard finishing(DownloadLock);
      if (std::size_t(index) < List.size() && List[std::size_t(index)].get() == self)
        DownloadState.EndedThreads.push_back(std::exchange(List[std::size_t(index)], nullptr));
    });
  }
  for (auto& entry : ended)
    entry->Join();
  return index;
}

bool IsAllowedChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) != 0; }

std::string FormEncode(std::string_view Text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : Text) {
    if (IsAllowedChar(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += Hex[byte >> 4];
      encoded += Hex[byte & 15];
    }
  }
  return encoded;
}

// "name=value" entries as one form body, names and values percent-encoded.
std::string FormBody(const std::vector<std::string>& Fields) {
  std::string body;
  for (const auto& field : Fields) {
    const auto equals = field.find('=');
    if (!body.empty())
      body += '&';
    body += FormEncode(field.substr(0, equals));
    if (equals != std::string::npos)
      body += '=' + FormEncode(field.substr(equals + 1));
  }
  return body;
}

// Lists a file that an HttpDownload stored and keeps the cache within its bound.
void KeepDownload(const std::string& File) {
  RecordDownloadedFile(File);
  BoundDownloadCache();
}

struct THttpDownloadJob {
  std::string Url;
  std::string LocalFile;
  std::string Referer;
  std::string UserAgent;
  bool Post = false;
  std::string PostFields;
  int PlacefileSlot = -1;
  bool RenameToServerExt = false;
};

// The transfer of one HttpDownload, the same inline and on a thread: the body is saved only on
// success, under the name with the served document's extension when that is asked for and
// accepted.
bool RunHttpDownload(const THttpDownloadJob& Job, const std::atomic<bool>* Cancel) {
  THttpRequest http;
  http.Url = Job.Url;
  http.UserAgent = Job.UserAgent;
  http.Referer = Job.Referer;
  http.Post = Job.Post;
  http.PostFields = Job.PostFields;
  http.EmptyAccept = true;
  http.Cancel = Cancel;
  const THttpResult result = FetchToFile(http, Job.LocalFile);
  if (!result.Ok)
    return false;
  const std::string extension =
      Job.RenameToServerExt ? ServerDocumentExtension(result.FinalUrl) : std::string();
  std::filesystem::path stored(Job.LocalFile);
  std::error_code error;
  if (!extension.empty()) {
    std::filesystem::path renamed = stored;
    renamed.replace_extension(extension);
    if (renamed != stored)
      std::filesystem::rename(stored, renamed, error);
    if (!error)
      stored = renamed;
  }
  KeepDownload(stored.string());
  if (!extension.empty() && !error && Job.PlacefileSlot >= 0)
    ReportToHost(Cancel, [&](TDownloadHost& host) {
      host.RecordPlacefileExtension(Job.PlacefileSlot, extension);
    });
  return !error;
}

THttpDownloadJob MakeHttpJob(const std::string& Url, const std::string& LocalFile,
                             const std::string& Referer, int PlacefileSlot, bool RenameToServerExt,
                             const std::vector<std::string>* PostFields) {
  THttpDownloadJob job;
  job.Url = Url;
  job.LocalFile = LocalFile;
  job.Referer = Referer;
  job.UserAgent = CurrentUserAgent();
  job.Post = PostFields != nullptr;
  if (PostFields)
    job.PostFields = FormBody(*PostFields);
  job.PlacefileSlot = PlacefileSlot;
  job.RenameToServerExt = RenameToServerExt;
  return job;
}

}  // namespace

// One thread running one HttpDownload request.
class TAsynchronousHTTPDownload final : public TDownloadThread {
public:
  TAsynchronousHTTPDownload(THttpDownloadJob Job, std::function<void()> Callback)
      : Job_(std::move(Job)), Callback_(std::move(Callback)) {}
  ~TAsynchronousHTTPDownload() override {
    Cancel();
    Join();
  }

private:
  void Execute() override {
    if (RunHttpDownload(Job_, &Cancelled()) && Callback_ && !Cancelled())
      Callback_();
  }

  THttpDownloadJob Job_;
  std::function<void()> Callback_;
};

TDownloadThread::~TDownloadThread() {
  Cancel();
  Join();
}

namespace {
thread_local const std::atomic<bool>* RunningCancel = nullptr;
}  // namespace

const std::atomic<bool>* RunningDownloadCancel() { return RunningCancel; }

void TDownloadThread::Start(std::function<void()> Finishing) {
  Thread_ = std::thread([this, finishing = std::move(Finishing)] {
    RunningCancel = &Cancelled_;
    try {
      Execute();
    } catch (...) {
      // An error ends the thread's work; nothing of it reaches other threads.
      LogCaughtException("Download thread");
    }
    Finished_ = true;
    if (finishing)
      finishing();
  });
}

void TDownloadThread::Cancel() {
  Cancelled_ = true;
  WakeMainThreadWaiters();
}

void TDownloadThread::Join() {
  if (Thread_.joinable())
    Thread_.join();
}

TAsynchronousDownload::TAsynchronousDownload(TFileDownloadRequestArray Requests)
    : Requests_(std::move(Requests)), ReadLimit_(CurrentBatchReadLimit()) {}

TAsynchronousDownload::~TAsynchronousDownload() {
  Cancel();
  Join();
}

void TAsynchronousDownload::Execute() {
  FetchRequests();
  BoundDownloadCache();
}

void TAsynchronousDownload::FetchRequests() {
  const std::atomic<bool>* cancel = &Cancelled();
  bool anyArrived = false;
  TReadBudget budget(ReadLimit_);
  for (std::size_t i = 0; i < Requests_.size() && !Cancelled(); ++i) {
    const TFileDownloadRequest& request = Requests_[i];
    try {
      ReportFrameStatus(Requests_, i, cancel);
      const THttpResult fetched = Fetch(request, cancel, ProductProgress(request, cancel), budget);
      // The rest of an oversized batch is not fetched and its product is not built.
      if (!budget.Spend(request, fetched)) {
        if (!Cancelled())
          ReportFailure(Requests_.back(), BatchTooLarge, cancel);
        return;
      }
      if (!fetched.Ok && request.BuildAfterFailure && anyArrived && !Cancelled()) {
        CurrentRequest_ = request;
        RunOnMainThread([this] { DownloadDone(); }, cancel);
        continue;
      }
      if (!fetched.Ok) {
        if (!Cancelled()) {
          ReportFailure(request, fetched.Error, cancel);
          if (request.Failed)
            request.Failed();
        }
        continue;
      }
      anyArrived = true;
      ReportCompleted(request, cancel);
      CurrentRequest_ = request;
      if (request.Callback && !Cancelled())
        request.Callback();
      RunOnMainThread([this] { DownloadDone(); }, cancel);
    } catch (...) {
      // An error (a callback's or the build phase's) ends this request only; its product
      // must not wait for a build that will not come.
      if (!Cancelled())
        ReportFailure(request, CaughtExceptionText(), cancel);
    }
  }
}

void TAsynchronousDownload::DownloadDone() {
  if (!ActiveHost)
    return;
  if (CarriesProduct(CurrentRequest_))
    BuildRequestedProduct(*ActiveHost, CurrentRequest_);
  else if (CurrentRequest_.Category == -2)
    ActiveHost->BuoyFileDownloaded(-CurrentRequest_.Item);
}

void SetDownloadHost(TDownloadHost* NewHost) { ActiveHost = NewHost; }

const std::any& HandedOverBuildData() { return *BuildDataNow; }

void SetPlacefileUserAgent(const std::string& UserAgent) {
  std::lock_guard lock(DownloadLock);
  DownloadState.PlacefileUserAgent = UserAgent.substr(0, MaxUserAgentLength);
}

void SetBatchReadLimit(std::int64_t Bytes) {
  std::lock_guard lock(DownloadLock);
  DownloadState.BatchReadLimit = Bytes;
}

bool IsProductDownloadPending(int Category, int item) {
  std::lock_guard lock(DownloadLock);
  return std::any_of(DownloadState.AsyncDownloads.begin(), DownloadState.AsyncDownloads.end(),
                     [&](const auto& Entry) {
                       return Entry && !Entry->Finished() && Entry->Category() == Category &&
                              Entry->Item() == item;
                     });
}

bool IsAsyncDownloadRunning(int Index) {
  std::lock_guard lock(DownloadLock);
  if (Index < 0 || std::size_t(Index) >= DownloadState.AsyncDownloads.size())
    return false;
  const auto& entry = DownloadState.AsyncDownloads[std::size_t(Index)];
  return entry && !entry->Finished();
}

int DownloadFile(const std::string& Url, const std::string& LocalFile, bool Async, int Category,
                 int Item, bool Visible, std::function<void()> Callback, bool DeleteFirst) {
  if (DeleteFirst) {
    std::error_code ignored;
    std::filesystem::remove(LocalFile, ignored);
  }
  TFileDownloadRequest request;
  request.URL = Url;
  request.LocalFile = LocalFile;
  request.Category = Category;
  request.Item = Item;
  request.Visible = Visible;
  request.Callback = std::move(Callback);
  return DownloadFiles({request}, Async);
}

namespace {

// DownloadFiles's requests that the calling thread waits for.
void FetchWaitedRequests(const TFileDownloadRequestArray& Requests) {
  TReadBudget budget(CurrentBatchReadLimit());
  for (const auto& request : Requests) {
    try {
      const THttpResult fetched = Fetch(request, nullptr, {}, budget);
      if (!budget.Spend(request, fetched)) {
        ReportFailure(Requests.back(), BatchTooLarge, nullptr);
        return;
      }
      if (!fetched.Ok) {
        ReportFailure(request, fetched.Error, nullptr);
        continue;
      }
      if (request.Category >= 0 && request.Item >= 0)
        ReportToHost(nullptr, [&](TDownloadHost& host) { BuildRequestedProduct(host, request); });
    } catch (...) {
      // An error of the build phase ends this request only.
      // Without the query, which may carry an account key.
      LogCaughtException("Download of " + request.URL.substr(0, request.URL.find('?')));
    }
  }
}

}  // namespace

int DownloadFiles(const TFileDownloadRequestArray& Requests, bool Async) {
  if (Requests.empty())
    return -1;
  if (Async)
    return StartThread(DownloadState.AsyncDownloads,
                       std::make_shared<TAsynchronousDownload>(Requests));
  FetchWaitedRequests(Requests);
  BoundDownloadCache();
  return -1;
}

int HttpDownload(const std::string& Url, const std::string& LocalFile, const std::string& Referer,
                 bool Async, std::function<void()> Callback, int PlacefileSlot,
                 bool RenameToServerExt, const std::vector<std::string>* PostFields) {
  THttpDownloadJob job =
      MakeHttpJob(Url, LocalFile, Referer, PlacefileSlot, RenameToServerExt, PostFields);
  if (Async)
    return StartThread(DownloadState.AsyncHttpDownloads,
                       std::shared_ptr<TDownloadThread>(std::make_shared<TAsynchronousHTTPDownload>(
                           std::move(job), std::move(Callback))));
  RunHttpDownload(job, nullptr);
  return -1;
}

std::string ServerDocumentExtension(const std::string& FinalUrl) {
  std::string_view path(FinalUrl);
  if (const auto scheme = path.find("://"); scheme != std::string_view::npos)
    path.remove_prefix(scheme + 3);
  path = path.substr(0, path.find_first_of("?#"));
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return {};
  const std::string_view document = path.substr(slash + 1);
  const auto dot = document.rfind('.');
  if (dot == std::string_view::npos || dot == 0)
    return {};
  std::string extension(document.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char C) { return char(std::tolower(C)); });
  const bool accepted =
      std::find(ImageExtensions.begin(), ImageExtensions.end(), extension) != ImageExtensions.end();
  return accepted ? extension : std::string();
}

void CancelAsyncDownload(int Index) {
  std::shared_ptr<TAsynchronousDownload> batch;
  {
    std::lock_guard lock(DownloadLock);
    if (Index >= 0 && std::size_t(Index) < DownloadState.AsyncDownloads.size())
      batch = DownloadState.AsyncDownloads[std::size_t(Index)];
  }
  if (batch)
    batch->Cancel();
}

void ShutdownDownloads() {
  std::vector<std::shared_ptr<TDownloadThread>> threads;
  {
    std::lock_guard lock(DownloadLock);
    DownloadState.DownloadsClosed = true;
    threads.swap(DownloadState.EndedThreads);
    for (auto& entry : DownloadState.AsyncDownloads)
      if (entry)
        threads.push_back(std::exchange(entry, nullptr));
    for (auto& entry : DownloadState.AsyncHttpDownloads)
      if (entry)
        threads.push_back(std::exchange(entry, nullptr));
  }
  for (auto& thread : threads)
    thread->Cancel();
  for (auto& thread : threads)
    thread->Join();
}

void RestartDownloads() {
  std::lock_guard lock(DownloadLock);
  DownloadState.DownloadsClosed = false;
}

void ResetDownloadState() {
  ShutdownDownloads();
  std::lock_guard lock(DownloadLock);
  DownloadState = {};
}

}  // namespace sq
