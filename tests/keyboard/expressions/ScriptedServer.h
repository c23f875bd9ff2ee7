/*
 * Each handled request is recorded under the mutex, then answered with the next scripted reply for
 * its path, or a 404 when nothing was scripted. The constructor binds any free loopback port and
 * starts listening on its own thread. It waits until the server runs, so base() works as soon as
 * construction returns. The destructor stops the server and joins that thread. script and requests
 * take the same mutex as the handler, which runs on the server thread.
 */
#pragma once
// A real HTTP server on 127.0.0.1 for one test: it records every request and answers with
// the replies a test scripted for its path.

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace pavona::testing {

class ScriptedServer {
 public:
  struct Reply {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
  };
  struct Request {
    std::string method;
    std::string path;
    std::string contentType;
    std::multimap<std::string, std::string> fields;  // form fields and query parameters
    bool hasField(const std::string& name) const { return fields.count(name) > 0; }
    // Gives one value stored under the name, or an empty string when there is none.
    std::string field(const std::string& name) const {
      auto it = fields.find(name);
      return it == fields.end() ? std::string() : it->second;
    }
  };

  ScriptedServer() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Reply reply;
      {
        std::lock_guard lock(mutex_);
        Request seen{req.method, req.path, req.get_header_value("Content-Type"), {}};
        for (const auto& [name, value] : req.params) seen.fields.emplace(name, value);
        requests_.push_back(std::move(seen));
        // operator[] makes an empty queue for an unscripted path, which leads to the 404 below.
        auto& queue = replies_[req.path];
        if (queue.empty()) {
          reply = {404, "text/plain", "no reply scripted"};
        } else {
          reply = queue.front();
          if (queue.size() > 1) queue.pop_front();  // the last reply repeats
        }
      }
      // The response is written after the lock is released.
      res.status = reply.status;
      res.set_content(reply.body, reply.contentType);
    };
    server_.Post(R"(/.*)", handle);
    server_.Get(R"(/.*)", handle);
    // The chosen port is kept for base(); listening starts on the thread below.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ScriptedServer() {
    server_.stop();
    thread_.join();
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  /// Replies for `path`, served in order; the last one repeats.
  void script(const std::string& path, std::vector<Reply> replies) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier script for the path, including one partly served.
    replies_[path] = {replies.begin(), replies.end()};
  }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers read it without holding the lock.
    return requests_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::deque<Reply>> replies_;
  std::vector<Request> requests_;
};

}  // namespace pavona::testing
