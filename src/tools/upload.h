#pragma once
// FTP upload settings (".qzupload": one line of five fields joined by "|": host, directory, user,
// protected password, remote file name, ended by CR LF) and the upload that ends a command-line
// job or a video run whose output path names such a file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "net/ftp_upload.h"

namespace sq {

struct TUploadSettings {
  std::string Host;
  std::string Directory;
  std::string User;
  std::string Password;  // in clear, in memory only
  std::string RemoteName;

  TFtpLogin Login() const { return {Host, User, Password}; }
  bool operator==(const TUploadSettings&) const = default;
};

// The file's settings, the password unprotected; nothing when the file is missing or its first
// line has fewer than five fields. Raises EInOutError when it cannot be read or the password key
// cannot be used.
std::optional<TUploadSettings> ReadUploadSettings(const std::filesystem::path& FileName);

// Writes the one-line file with the password protected. Raises EInOutError when a field holds
// "|" or a line break (it would change the fields), when the password holds a line break (it
// would end the command that sends it) or when the file cannot be written.
void SaveUploadSettings(const std::filesystem::path& FileName, const TUploadSettings& Settings);

// The "Progress: " line of the upload progress event number Event (counted from 0), or nothing:
// every 7th event reports the share of bytes sent, an empty file counting as all sent.
std::optional<std::string> UploadProgressLine(int Event, std::int64_t Sent, std::int64_t Total);

// Uploads LocalFile with the settings of SettingsFile and reports each step through Status:
// reading the settings, testing the connection, the progress, and the end. Prepare runs after a
// successful connection test and before the upload (a graphics job renders its image there); it
// gives false when there is nothing to upload. Only a command-line job (JobConsole, its console;
// none outside a job) is told the progress and the end, and has the local file deleted after a
// successful upload. Anything that fails is said through Status; a failed connection test ("FTP
// connection failed. Closing...") is told apart, as it ends the program.
enum class TUploadOutcome { Uploaded, ConnectionFailed, Failed };
using TUploadStatus = std::function<void(const std::string&)>;
TUploadOutcome UploadRenderedOutput(const std::string& SettingsFile, const std::string& LocalFile,
                                    const TUploadStatus& Status,
                                    const std::function<bool()>& Prepare,
                                    const TUploadStatus& JobConsole);

}  // namespace sq
