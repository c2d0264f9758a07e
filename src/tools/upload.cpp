/*
 * Stores FTP settings as one line of text and runs an upload with them. UploadRenderedOutput reads
 * the settings, tests the connection, lets the caller prepare the local file, and then sends it.
 * Each stage returns early on failure, so a later one can rely on those before it. Passwords pass
 * through the protection functions on their way to and from the file, and key errors come out as
 * EInOutError, the type callers already handle for file errors.
 */
#include "tools/upload.h"

#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "foundations/path_checks.h"
#include "foundations/record_files.h"
#include "net/password_protection.h"

namespace sq {

namespace {

constexpr int ProgressEventStep = 7;

std::string FirstLine(const std::string& Text) {
  // Without a line break the search gives npos, and substr then returns the whole text.
  return Text.substr(0, Text.find_first_of("\r\n"));
}

// A password key that cannot be used reaches the caller as the file error it is.
template <typename TKeyUse>
std::string WithPasswordKey(const TKeyUse& Use) {
  try {
    return Use();
  } catch (const EPasswordProtection& error) {
    throw EInOutError(error.what());
  }
}

}  // namespace

std::optional<TUploadSettings> ReadUploadSettings(const std::filesystem::path& FileName) {
  const std::optional<std::string> text = ReadWholeFile(FileName);
  if (!text)
    return std::nullopt;
  const std::vector<std::string> fields = Explode("|", FirstLine(*text));
  // Fields after the fifth are ignored, so a longer line still reads.
  if (fields.size() < 5)
    return std::nullopt;
  const std::string password = WithPasswordKey([&] { return UnprotectPassword(fields[3]); });
  return TUploadSettings{fields[0], fields[1], fields[2], password, fields[4]};
}

void SaveUploadSettings(const std::filesystem::path& FileName, const TUploadSettings& Settings) {
  // Everything is checked before the file is touched, so refused settings leave an existing file
  // as it was. The password is left out of this loop because it may hold "|" in clear.
  for (const std::string* field :
       {&Settings.Host, &Settings.Directory, &Settings.User, &Settings.RemoteName})
    if (field->find_first_of("|\r\n") != std::string::npos)
      throw EInOutError("FTP settings may not contain \"|\" or line breaks");
  // The stored password never holds "|"; a line break would end the FTP command that sends it.
  if (Settings.Password.find_first_of("\r\n") != std::string::npos)
    throw EInOutError("The FTP password may not contain line breaks");
  const std::string password = WithPasswordKey([&] { return ProtectPassword(Settings.Password); });
  ReplaceFile(FileName, Settings.Host + "|" + Settings.Directory + "|" + Settings.User + "|" +
                            password + "|" + Settings.RemoteName + "\r\n");
}

std::optional<std::string> UploadProgressLine(int Event, std::int64_t Sent, std::int64_t Total) {
  if (Event % ProgressEventStep != 0)
    return std::nullopt;
  // An empty file would divide by zero, so it takes the share 1.0 and reports 100%. Otherwise 512
  // of 2048 bytes give 0.25 and "Progress: 25%". Event 0 reports, events 1 to 6 do not, and event
  // 7 does again.
  const double share = Total > 0 ? static_cast<double>(Sent) / static_cast<double>(Total) : 1.0;
  return "Progress: " + std::to_string(Round(share * 100)) + "%";
}

TUploadOutcome UploadRenderedOutput(const std::string& SettingsFile, const std::string& LocalFile,
                                    const TUploadStatus& Status,
                                    const std::function<bool()>& Prepare,
                                    const TUploadStatus& JobConsole) {
  Status("*.qzupload file detected in output path. Reading FTP settings...");
  std::optional<TUploadSettings> settings;
  try {
    settings = ReadUploadSettings(SettingsFile);
  } catch (const EInOutError& error) {
    Status(std::string("ERROR: ") + error.what());
    return TUploadOutcome::Failed;
  }
  if (!settings) {
    // ReadUploadSettings gives nothing both for a missing file and for a malformed one; looking
    // for the path tells the two apart in the message.
    Status(PathExists(SettingsFile)
               ? "ERROR: Output .qzupload file is not a valid FTP settings file."
               : "ERROR: Output .qzupload file does not exist.");
    return TUploadOutcome::Failed;
  }
  Status("Testing FTP Connection...");
  if (!TestFTPConnection(settings->Login())) {
    Status("FTP connection failed. Closing...");
    return TUploadOutcome::ConnectionFailed;
  }
  Status("FTP connection sucessful");
  // Reached only after the connection test, so no rendering is spent on a server that cannot be
  // reached. A false result adds no status line here.
  if (!Prepare())
    return TUploadOutcome::Failed;
  Status("Uploading graphic to web server by means of FTP...");
  // Captured by reference, so the count runs on across the callbacks of this upload. It advances
  // outside a command-line job too, where no line is printed.
  int event = 0;
  try {
    FTPUploadFile(settings->Login(), settings->Directory, LocalFile, settings->RemoteName,
                  [&](std::int64_t Sent, std::int64_t Total) {
                    const auto line = UploadProgressLine(event++, Sent, Total);
                    if (line && JobConsole)
                      JobConsole(*line);
                  });
  } catch (const EFtpError& error) {
    Status(std::string("Error: ") + error.what());
    return TUploadOutcome::Failed;
  }
  // The end of the upload is a command-line job's own: it reports it and removes the file it
  // made for the upload. An upload started from the window leaves the file and says nothing.
  if (JobConsole) {
    JobConsole("Graphic successfully rendered and uploaded. Closing...");
    // The overload taking an error code does not throw, so a file that cannot be deleted does not
    // turn a finished upload into a failure.
    std::error_code ignored;
    std::filesystem::remove(LocalFile, ignored);
  }
  return TUploadOutcome::Uploaded;
}

}  // namespace sq
