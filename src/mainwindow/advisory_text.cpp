/*
 * Checks an advisory address, downloads its document to a numbered file and shows the description
 * part of it. OpenAdvisoryText starts the request; its callbacks only queue a step on the
 * application object, so the text window and the failure message come from the main thread's event
 * loop. The downloaded file is read and then deleted before the window opens.
 */
#include "mainwindow/advisory_text.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <filesystem>

#include "foundations/globals.h"
#include "mainwindow/map.h"
#include "net/services.h"
#include "products/download.h"

namespace sq {

namespace {

std::atomic<int> AdvisoryTextRequests{0};

void ShowDownloadedAdvisory(const std::string& File) {
  const std::string document = ReadTextFile(File);
  std::error_code error;
  std::filesystem::remove(File, error);
  ShowTextWindow(AdvisoryDescription(document), "Advisory Text", false);
}

}  // namespace

bool IsAdvisoryDocumentUrl(const std::string& Url) {
  return (Url.starts_with("http://") || Url.starts_with("https://")) && IsKnownServiceUrl(Url);
}

std::string AdvisoryDescription(const std::string& Document) {
  const std::string open = "<description>", close = "</description>";
  const std::size_t start = Document.find(open);
  if (start == std::string::npos)
    return Document;
  const std::size_t end = Document.find(close, start + open.size());
  if (end == std::string::npos)
    return Document;
  // For "a<description>Hi</description>" start is 1 and end is 16, so this takes 2 characters from
  // position 14: "Hi".
  return Document.substr(start + open.size(), end - start - open.size());
}

void OpenAdvisoryText(const std::string& Url) {
  if (!IsAdvisoryDocumentUrl(Url)) {
    ShowMessage(
        "The advisory text was not requested: its address is not on a known weather "
        "service host (" +
        Url + ").");
    return;
  }
  const std::string folder = MapState.CacheFolder + "advisories/";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string file = folder + "text" + std::to_string(++AdvisoryTextRequests) + ".dat";
  const auto onMainThread = [](std::function<void()> Step) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(Step), Qt::QueuedConnection);
  };
  TFileDownloadRequest request;
  request.URL = Url;
  request.LocalFile = file;
  request.Callback = [file, onMainThread] {
    onMainThread([file] { ShowDownloadedAdvisory(file); });
  };
  request.Failed = [Url, onMainThread] {
    onMainThread(
        [Url] { ShowMessage("The advisory text could not be downloaded from " + Url + "."); });
  };
  // The counter restarts at zero with the program, so a file of this name may be left from an
  // earlier run; it must not pass for this download.
  std::filesystem::remove(file, error);
  DownloadFiles({request}, true);
}

}  // namespace sq
