#include "support/fixture_server.h"

#include <stdexcept>

namespace sqtest {

FixtureServer::FixtureServer(const std::string& root) {
  if (!server_.set_mount_point("/", root))
    throw std::runtime_error("fixture folder missing: " + root);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0)
    throw std::runtime_error("fixture server could not bind 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

FixtureServer::~FixtureServer() {
  server_.stop();
  if (thread_.joinable())
    thread_.join();
}

std::string FixtureServer::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

}  // namespace sqtest
