/*
 * Runs a Python script as a child process that serves a folder, and learns its port from the first
 * line the script prints. The destructor ends the child and waits for it, so no zombie is left.
 */
#include "support/ftp_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace sqtest {

FtpServer::FtpServer(const std::filesystem::path& root, const std::string& user,
                     const std::string& password) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0)
    return;
  const std::string script = std::string(SQ_TEST_SUPPORT_DIR) + "/ftp_server.py";
  const std::string folder = root.string();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl("/usr/bin/python3", "python3", script.c_str(), folder.c_str(), user.c_str(),
          password.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy of the write end open, fgets would wait forever if the child ended without
  // printing.
  close(pipeEnds[1]);
  FILE* output = fdopen(pipeEnds[0], "r");
  char line[32] = {};
  if (output && std::fgets(line, sizeof line, output) && std::atoi(line) > 0)
    host_ = "127.0.0.1:" + std::to_string(std::atoi(line));
  if (output)
    std::fclose(output);
}

FtpServer::~FtpServer() {
  if (pid_ <= 0)
    return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace sqtest
