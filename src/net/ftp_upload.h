#pragma once
// FTP through libcurl: a connection test and the upload of one file. TLS (FTPS) is used whenever
// the server offers it; the password goes to libcurl only, never into an address or a log.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace sq {

class EFtpError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Host is a name or address with an optional ":port".
struct TFtpLogin {
  std::string Host;
  std::string User;
  std::string Password;
};

// Whether a connection and login succeed. Every error answers false.
bool TestFTPConnection(const TFtpLogin& Login);
// Why a connection with Login cannot be made (no host, a line break in the user name or
// password, the transfer's error); empty when it can.
std::string FtpConnectionProblem(const TFtpLogin& Login);

// Bytes sent so far of Total.
using TFtpProgress = std::function<void(std::int64_t Sent, std::int64_t Total)>;

// Changes to Directory (relative to the login folder; a leading "/" makes it absolute) and stores
// LocalFile there as RemoteName, replacing a file of that name. Raises EFtpError when the file
// cannot be read, the name is empty or holds a line break, or connecting, changing folder or
// storing fails.
void FTPUploadFile(const TFtpLogin& Login, const std::string& Directory,
                   const std::string& LocalFile, const std::string& RemoteName,
                   const TFtpProgress& Progress);

}  // namespace sq
