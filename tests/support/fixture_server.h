#pragma once
// A real HTTP server on 127.0.0.1 that serves tests/fixtures/ (or any folder) on a free port,
// for tests that go through the program's own download code.

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sqtest {

class FixtureServer {
public:
  // Serves the files below root under "/"; starts listening before the constructor returns.
  explicit FixtureServer(const std::string& root = SQ_FIXTURES_DIR);
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  // "http://127.0.0.1:<port>" with no trailing slash.
  std::string baseUrl() const;
  std::string url(const std::string& path) const { return baseUrl() + path; }
  int port() const { return port_; }

  // The targets (path and query) of the requests answered so far, in order.
  std::vector<std::string> requests() const;

  // Extra routes (errors, redirects, slow answers) for one test.
  httplib::Server& server() { return server_; }

private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex requestsLock_;
  std::vector<std::string> requests_;
};

}  // namespace sqtest
