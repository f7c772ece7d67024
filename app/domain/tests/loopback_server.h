#pragma once
// Runs a cpp-httplib server on a free loopback port in a thread of its own, with a
// start and a stop that never race: the constructor returns only once the server
// listens, and the destructor always ends it and joins its thread. A stop asked for
// before the listening began would otherwise be lost and the join wait for ever.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace voma::test {

class LoopbackServer {
 public:
  explicit LoopbackServer(httplib::Server& server) : server_(server) {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("voma loopback: no port to bind");
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      ended_ = true;
    });
    while (!server_.is_running() && !ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  ~LoopbackServer() {
    // Once listening has begun, a stop always reaches it.
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }

 private:
  httplib::Server& server_;
  int port_ = 0;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace voma::test
