#pragma once
// The download service: fetches files into the cache, inline or on a download thread of their
// own, and hands every status text, progress report and build phase to the main thread through
// the download host that the main window installs.
//
// A request whose fetch fails (connection error, time-out, HTTP status >= 400, empty body)
// leaves its local file as it was, runs neither its callback nor a build phase, and, when it
// carries a catalogue product, tells the host so that the item stops being busy.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sq {

// One file to fetch.
struct TFileDownloadRequest {
  std::string URL;         // http, https or ftp
  std::string LocalFile;   // full path of the file to write
  int Category = -1;       // catalogue category whose build phase follows; -1 none; -2 buoy file
  int Item = -1;           // catalogue item; -1 none; with Category -2 minus the buoy file kind
  bool Visible = false;    // passed on to the build phase
  std::string PostFields;  // "name=value" pairs joined by ","; carried, not sent
  std::function<void()> Callback;  // runs on the download thread after the file has arrived
  std::int64_t MaxBytes = 0;       // a larger body fails; 0 keeps the transfer's own limit
  std::function<void()> Failed;    // runs on the download thread when the file could not come
  // The last request of a batch of frames: its build phase runs even when this file fails, as
  // long as an earlier file of the batch arrived.
  bool BuildAfterFailure = false;
  // What the request phase that made this request tells the build phase it starts (see
  // HandedOverBuildData); empty for none.
  std::any BuildData;
};
using TFileDownloadRequestArray = std::vector<TFileDownloadRequest>;

// What the download service calls on the main thread. The main window implements it.
class TDownloadHost {
public:
  virtual ~TDownloadHost() = default;
  virtual void LoadProduct(int Category, int Item, bool Downloaded, bool Visible) = 0;
  virtual void SetItemStatus(int Category, int Item, const std::string& Text) = 0;
  virtual void SetItemProgress(bool Busy, int Position, int Max, int Category, int Item) = 0;
  // The file of a catalogue product could not be fetched (reason says why); no build phase
  // follows.
  virtual void ProductDownloadFailed(int Category, int Item, const std::string& Reason) = 0;
  // The newest buoy explorer window's file of this kind (1..9) has arrived.
  virtual void BuoyFileDownloaded(int Kind) {}
  // A threaded HTTP download learnt the served document's extension for placefile slot Slot.
  virtual void RecordPlacefileExtension(int Slot, const std::string& Extension) {}
};

// Installs the host (nullptr: none; reports are then dropped). Main thread only.
void SetDownloadHost(TDownloadHost* NewHost);

// The limit of the batches started from now on (tests lower it); see DefaultBatchReadLimit.
void SetBatchReadLimit(std::int64_t Bytes);

// The User-Agent of every HttpDownload request (the settings' placefile user agent, at most 64
// characters; longer texts are cut).
void SetPlacefileUserAgent(const std::string& UserAgent);

// A download thread: runs Execute once, then the finishing step it was started with; can be
// cancelled (the running transfer aborts, later requests and hand-overs are dropped) and is
// joined before it is freed.
class TDownloadThread {
public:
  TDownloadThread() = default;
  virtual ~TDownloadThread();
  TDownloadThread(const TDownloadThread&) = delete;
  TDownloadThread& operator=(const TDownloadThread&) = delete;

  void Start(std::function<void()> Finishing = {});
  void Cancel();
  void Join();
  bool Finished() const { return Finished_.load(); }

protected:
  virtual void Execute() = 0;
  const std::atomic<bool>& Cancelled() const { return Cancelled_; }

private:
  std::atomic<bool> Cancelled_{false};
  std::atomic<bool> Finished_{false};
  std::thread Thread_;
};

// One thread running one asynchronous batch of requests, in order.
class TAsynchronousDownload final : public TDownloadThread {
public:
  explicit TAsynchronousDownload(TFileDownloadRequestArray Requests);
  ~TAsynchronousDownload() override;

  // The catalogue product that the batch's last request carries.
  int Category() const { return Requests_.back().Category; }
  int Item() const { return Requests_.back().Item; }

private:
  void Execute() override;
  void FetchRequests();
  void DownloadDone();

  TFileDownloadRequestArray Requests_;
  std::int64_t ReadLimit_;
  TFileDownloadRequest CurrentRequest_;  // the request whose completion DownloadDone hands over
};

// What the files of one batch (one product's request) may hold in all: a few times the largest
// product the services serve. Each file also has its own limit; without one for the whole, a
// service answering every request with the most a file may hold would fill memory and disk that
// many times over. A batch that would read more fails as its product's download.
inline constexpr std::int64_t DefaultBatchReadLimit = std::int64_t(192) << 20;

struct TDownloadState {
  // The asynchronous batches and HTTP downloads started in this run; an index is the starting
  // call's result. A thread sets its own entry to nullptr when it has finished.
  std::vector<std::shared_ptr<TAsynchronousDownload>> AsyncDownloads;
  std::vector<std::shared_ptr<TDownloadThread>> AsyncHttpDownloads;  // HttpDownload threads
  // Threads that have cleared their list entry on finishing, still to be joined.
  std::vector<std::shared_ptr<TDownloadThread>> EndedThreads;
  bool DownloadsClosed = false;  // after ShutdownDownloads: nothing more starts
  std::string PlacefileUserAgent;
  std::int64_t BatchReadLimit = DefaultBatchReadLimit;
};
// Read and written only while holding DownloadLock.
extern TDownloadState DownloadState;
extern std::mutex DownloadLock;
// Back to the state of a fresh start: every download thread is cancelled and joined first.
void ResetDownloadState();

// True while an asynchronous batch whose last request carries (category, item) has not ended.
bool IsProductDownloadPending(int Category, int Item);
// True while the asynchronous batch that DownloadFiles started as index has not ended.
bool IsAsyncDownloadRunning(int Index);

// One request; DeleteFirst removes an existing LocalFile first. The result is DownloadFiles's.
int DownloadFile(const std::string& Url, const std::string& LocalFile, bool Async, int Category,
                 int Item, bool Visible, std::function<void()> Callback, bool DeleteFirst);

// Async: starts a thread for the batch and returns its index in AsyncDownloads (-1 for an empty
// list or while the program is closing). Otherwise waits for each fetch (the main thread keeps
// the window responsive meanwhile, see RunWhileResponsive), runs the build phase of each request
// that carries a catalogue product as its file arrives, calls no callbacks, and returns -1.
int DownloadFiles(const TFileDownloadRequestArray& Requests, bool Async);

// One HTTP GET (a form POST when postFields is given) with the placefile user agent. With
// renameToServerExt the file is saved under localFile with its extension replaced by the served
// document's extension, when that is one of the image extensions placefiles use, and the
// extension is recorded for placefile slot placefileSlot. A failure saves nothing and calls
// nothing. Async: runs on a thread, calls callback there after the file is saved, and returns
// the thread's index; otherwise waits for it as DownloadFiles does and returns -1.
int HttpDownload(const std::string& Url, const std::string& LocalFile, const std::string& Referer,
                 bool Async, std::function<void()> Callback, int PlacefileSlot,
                 bool RenameToServerExt, const std::vector<std::string>* PostFields);

// The extension (lower case, with its dot) of the document that finalUrl names, when it is one
// of the accepted image extensions; empty otherwise.
std::string ServerDocumentExtension(const std::string& FinalUrl);

// While the download service runs the build phase that a request's arrival starts: that request's
// BuildData; empty otherwise. Two downloads of one product can be under way at once, and each
// build must work on what its own request phase asked for. Main thread only.
const std::any& HandedOverBuildData();

// Asks the asynchronous batch with that index to stop (its running transfer aborts and nothing
// more is handed over); nothing for an index that has no running batch.
void CancelAsyncDownload(int Index);

// The cancel flag of the download thread the caller runs on, nullptr on any other thread. A
// request's callback hands its work to the main thread with it, so that a cancelled download (or
// one the program is shutting down) never waits on a main thread that is joining it.
const std::atomic<bool>* RunningDownloadCancel();

// Cancels every download thread, drops their pending hand-overs and waits for them to end.
// Called by the main window before it frees the catalogue and the map; later calls start nothing.
void ShutdownDownloads();

// Takes downloads again after ShutdownDownloads (tests).
void RestartDownloads();

}  // namespace sq
