/*
 * Runs FTP sessions on one libcurl handle per call, either to find out whether a login works or to
 * store one local file on the server. Both paths refuse line breaks in the user name and password,
 * take a handle from Connection with the login and time limits already set, and add an address
 * built by FolderUrl. The test turns exceptions and libcurl codes into text, where empty means
 * success, while the upload throws EFtpError. No state outlives a call.
 */
#include "net/ftp_upload.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "foundations/globals.h"

namespace sq {

namespace {

constexpr long ConnectTimeoutSeconds = 35;
constexpr long StallSeconds = 35;  // below one byte a second this long ends the transfer

using TCurl = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// libcurl allocates the escaped text, so it is copied before curl_free releases it. A failed
// escape gives empty text.
std::string Escaped(CURL* Curl, const std::string& Segment) {
  char* escaped = curl_easy_escape(Curl, Segment.c_str(), static_cast<int>(Segment.size()));
  std::string text = escaped ? escaped : "";
  curl_free(escaped);
  return text;
}

// "ftp://host/" plus the folder's segments, each escaped so that no name changes the request;
// an absolute folder starts with "%2F", libcurl's way of naming the root.
std::string FolderUrl(CURL* Curl, const std::string& Host, const std::string& Directory) {
  std::string url = "ftp://" + Host + "/";
  if (Directory.starts_with('/'))
    url += "%2F";
  for (const std::string& segment : Explode("/", Directory))
    if (!segment.empty())
      url += Escaped(Curl, segment) + "/";
  return url;
}

TCurl Connection(const TFtpLogin& Login) {
  TCurl curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl)
    throw EFtpError("cannot start a transfer");
  curl_easy_setopt(curl.get(), CURLOPT_USERNAME, Login.User.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, Login.Password.c_str());
  // TRY asks for TLS but goes on without it when the server declines.
  curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
  // Together with the time below, this bounds silence rather than length: a slow upload that keeps
  // moving may take as long as it needs.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, StallSeconds);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  return curl;
}

// FTP commands end at a line break, so one inside a name or password would split the command that
// carries it.
bool HasLineBreak(const std::string& Text) {
  return Text.find_first_of("\r\n") != std::string::npos;
}

struct TUploadProgress {
  const TFtpProgress* Report = nullptr;
  std::int64_t Total = 0;
  // Starts at -1 so that the first callback is reported even when it carries 0 bytes.
  curl_off_t LastSent = -1;
};

int OnProgress(void* Data, curl_off_t, curl_off_t, curl_off_t, curl_off_t Sent) {
  auto& progress = *static_cast<TUploadProgress*>(Data);
  // libcurl calls often without news; only bytes sent count as progress.
  if (Sent != progress.LastSent && *progress.Report) {
    progress.LastSent = Sent;
    (*progress.Report)(static_cast<std::int64_t>(Sent), progress.Total);
  }
  // Any other value would make libcurl abort the transfer.
  return 0;
}

}  // namespace

bool TestFTPConnection(const TFtpLogin& Login) { return FtpConnectionProblem(Login).empty(); }

std::string FtpConnectionProblem(const TFtpLogin& Login) {
  if (Trim(Login.Host).empty())
    return "no host is given";
  if (HasLineBreak(Login.User) || HasLineBreak(Login.Password))
    return "the username or the password holds a line break";
  try {
    TCurl curl = Connection(Login);
    const std::string url = FolderUrl(curl.get(), Login.Host, "");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Connects and logs in without transferring a listing or a file.
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    const CURLcode code = curl_easy_perform(curl.get());
    return code == CURLE_OK ? std::string() : curl_easy_strerror(code);
  } catch (const std::exception& error) {
    return error.what();
  }
}

void FTPUploadFile(const TFtpLogin& Login, const std::string& Directory,
                   const std::string& LocalFile, const std::string& RemoteName,
                   const TFtpProgress& Progress) {
  if (RemoteName.empty() || HasLineBreak(RemoteName) || HasLineBreak(Directory) ||
      HasLineBreak(Login.User) || HasLineBreak(Login.Password))
    throw EFtpError("The FTP settings hold an empty file name or a line break");
  std::error_code error;
  // The error_code form does not throw; its error is checked together with the open below, so both
  // failures raise the same EFtpError.
  const auto size = std::filesystem::file_size(LocalFile, error);
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(LocalFile.c_str(), "rb"),
                                                          &std::fclose);
  if (error || !file)
    throw EFtpError("Cannot read " + LocalFile);
  TCurl curl = Connection(Login);
  const std::string url =
      FolderUrl(curl.get(), Login.Host, Directory) + Escaped(curl.get(), RemoteName);
  TUploadProgress progress{&Progress, static_cast<std::int64_t>(size)};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
  // With no read callback set, libcurl reads this FILE itself, which is why it is opened in binary
  // mode and stays open until the transfer ends.
  curl_easy_setopt(curl.get(), CURLOPT_READDATA, file.get());
  curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &progress);
  // Zeroed first, so that an empty message after a failure means libcurl left no details and the
  // general text for the code is used.
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, message);
  const CURLcode result = curl_easy_perform(curl.get());
  if (result != CURLE_OK)
    throw EFtpError(std::string("FTP upload failed: ") +
                    (message[0] ? message : curl_easy_strerror(result)));
}

}  // namespace sq
