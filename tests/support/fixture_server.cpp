/*
 * Serves a folder over HTTP from a thread of its own and records the target of each request. The
 * port is bound before the thread starts, so it is known once the constructor returns, and the
 * destructor ends the loop before it joins the thread.
 */
#include "support/fixture_server.h"

#include <chrono>
#include <stdexcept>

namespace sqtest {

FixtureServer::FixtureServer(const std::string& root) {
  if (!server_.set_mount_point("/", root))
    throw std::runtime_error("fixture folder missing: " + root);
  server_.set_logger([this](const httplib::Request& Request, const httplib::Response&) {
    // The logger runs on the server's threads while a test may call requests(), so both take this
    // lock.
    const std::lock_guard<std::mutex> lock(requestsLock_);
    requests_.push_back(Request.target);
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0)
    throw std::runtime_error("fixture server could not bind 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only ends a loop that is already running: wait for it, or the destructor could hang.
  while (!server_.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureServer::~FixtureServer() {
  server_.stop();
  if (thread_.joinable())
    thread_.join();
}

std::vector<std::string> FixtureServer::requests() const {
  const std::lock_guard<std::mutex> lock(requestsLock_);
  return requests_;
}

std::string FixtureServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace sqtest
