#pragma once
// A local FTP server (python3-pyftpdlib) for the upload tests, serving one folder to one user,
// started by the test and stopped at scope end.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace sqtest {

class FtpServer {
public:
  FtpServer(const std::filesystem::path& root, const std::string& user,
            const std::string& password);
  ~FtpServer();
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  // "127.0.0.1:port", or empty when the server did not start.
  std::string host() const { return host_; }

private:
  pid_t pid_ = -1;
  std::string host_;
};

}  // namespace sqtest
