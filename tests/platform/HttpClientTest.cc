#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/HttpClient.h"
#include "platform/HttpTransferHelper.h"
#include "platform/HttpWire.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/TemporaryHome.h"
#include "platform/WorkGroup.h"

namespace pavona::platform {
namespace {

// A real HTTP server on 127.0.0.1 for the duration of one test.
class LocalServer {
 public:
  LocalServer() {
    server_.Post("/v1/emoji/hua.do", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(
          "since=" + req.get_param_value("since") + ";tag=" + req.get_param_value("tag"),
          "text/plain");
    });
    server_.Post("/v1/word/upload.do", [](const httplib::Request& req, httplib::Response& res) {
      std::string reply = "uid=" + req.get_param_value("uid");
      for (const auto& [name, file] : req.files) {
        reply += ";" + name + "|" + file.filename + "|" + file.content;
      }
      res.set_content(reply, "text/plain");
    });
    server_.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("server broke", "text/plain");
    });
    server_.Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    // A body of `bytes` bytes, its length announced or sent in chunks; what was handed to the
    // connection is counted.
    server_.Post("/large", [this](const httplib::Request& req, httplib::Response& res) {
      const std::size_t bytes = std::stoull(req.get_param_value("bytes"));
      auto write = [this, bytes](std::size_t offset, httplib::DataSink& sink) {
        const std::string piece(std::min<std::size_t>(bytes - offset, 1u << 16), 'x');
        if (!sink.write(piece.data(), piece.size())) return false;
        written_ += piece.size();
        return true;
      };
      if (req.get_param_value("announced") == "1") {
        res.set_content_provider(bytes, "text/plain",
                                 [write](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   return write(offset, sink);
                                 });
      } else {
        res.set_chunked_content_provider(
            "text/plain", [write, bytes](std::size_t offset, httplib::DataSink& sink) {
              if (offset == bytes) {
                sink.done();
                return true;
              }
              return write(offset, sink);
            });
      }
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only works once the accept loop runs; requests would queue in the backlog anyway.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  /// Body bytes of /large replies the connection took.
  std::size_t written() const { return written_; }

 private:
  httplib::Server server_;
  std::atomic<std::size_t> written_{0};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

// Whether this process has libcurl mapped.
bool mapsLibcurl() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libcurl") != std::string::npos) return true;
  }
  return false;
}

enum class Transfer { kHelper, kInProcess };

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest()
      : previousLoop_(RunLoop::setMain(loop_)),
        previousSink_(Log::setSink([](LogLevel, std::string_view, std::string_view) {})) {}
  ~HttpClientTest() override {
    RunLoop::setMain(previousLoop_);
    Log::setSink(previousSink_);
  }

  // Waits on the main loop for the completion, as the keyboard would receive it.
  HttpResponse await(const std::function<void(HttpClient::Completion)>& start) {
    std::optional<HttpResponse> got;
    start([&](const HttpResponse& r) { got = r; });
    EXPECT_TRUE(loop_->runUntil([&] { return got.has_value(); }, 30));
    return got.value_or(HttpResponse{});
  }

  TemporaryHome home_;
  std::shared_ptr<RunLoop> loop_ = std::make_shared<RunLoop>();
  std::shared_ptr<RunLoop> previousLoop_;
  Log::Sink previousSink_;
  std::shared_ptr<HttpClient> client_ = HttpClient::create();
  OwnedWork owned_;
  const WorkGroup& work_ = owned_.group();
};

// The same exchanges through the transfer helper and in this process.
class HttpTransferTest : public HttpClientTest, public ::testing::WithParamInterface<Transfer> {
 protected:
  HttpTransferTest() {
    if (GetParam() == Transfer::kInProcess) client_ = HttpClient::createInProcess();
  }
};

INSTANTIATE_TEST_SUITE_P(Transfers, HttpTransferTest,
                         ::testing::Values(Transfer::kHelper, Transfer::kInProcess),
                         [](const auto& info) {
                           return info.param == Transfer::kHelper ? "Helper" : "InProcess";
                         });

TEST_P(HttpTransferTest, FormPostSendsEncodedParamsAndGetsText) {
  LocalServer server;
  HttpClient::setBaseURL(server.base());
  HttpResponse r = await([&](auto done) {
    client_->post("/v1/emoji/hua.do", {{"since", "2015-01-01 10:00&x=1"}, {"tag", "热门"}}, done,
                  work_);
  });
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.body, "since=2015-01-01 10:00&x=1;tag=热门");
  EXPECT_EQ(r.contentType.rfind("text/plain", 0), 0u);
}

TEST_P(HttpTransferTest, MultipartUploadSendsOneFilePart) {
  LocalServer server;
  HttpClient::setBaseURL(server.base());
  HttpFilePart file{"201701022304data.txt", "201701022304data.txt", "ni'hao,你好\n", "text/plain"};
  HttpResponse r = await([&](auto done) {
    client_->upload("/v1/word/upload.do?uid=" + HttpClient::urlEncode("dev 1"), {}, file, 4096,
                    done, work_);
  });
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "uid=dev 1;201701022304data.txt|201701022304data.txt|ni'hao,你好\n");
}

TEST_P(HttpTransferTest, ServerErrorIsAReplyWithItsStatus) {
  LocalServer server;
  HttpClient::setBaseURL(server.base());
  HttpResponse r = await([&](auto done) { client_->post("/fail", {}, done, work_); });
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.statusCode, 500);
  EXPECT_EQ(r.body, "server broke");
  EXPECT_TRUE(r.error.empty());
  r = await([&](auto done) { client_->post("/no/such/path", {}, done, work_); });
  EXPECT_EQ(r.statusCode, 404);
}

TEST_P(HttpTransferTest, SlowServerTimesOut) {
  LocalServer server;
  HttpClient::setBaseURL(server.base());
  client_->setTimeout(0.3);
  HttpResponse r = await([&](auto done) { client_->post("/slow", {}, done, work_); });
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.statusCode, 0);
  EXPECT_FALSE(r.error.empty());
}

// A reply longer than the request takes fails as it is read, whether it announces its length
// or comes in chunks: a reply of any length costs the cap and what the connection held, not
// the whole reply. A request that names no cap takes the small default.
TEST_P(HttpTransferTest, ARepliesLongerThanTheRequestTakesStopAsTheyAreRead) {
  LocalServer server;
  constexpr std::size_t kCap = 200u << 10;
  struct Case {
    std::size_t bytes;
    bool announced;
    std::optional<std::size_t> cap;  // none: the request's default
    bool taken;
  };
  const Case cases[] = {
      {kCap, true, kCap, true},
      {kCap, false, kCap, true},
      {kCap + 1, true, kCap, false},
      {kCap + 1, false, kCap, false},
      {kMaxHttpBody * 2, true, kCap, false},
      {kMaxHttpBody * 2, false, kCap, false},
      {kDefaultHttpBody, false, std::nullopt, true},
      {kDefaultHttpBody + 1, true, std::nullopt, false},
      {kDefaultHttpBody + 1, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + (c.announced ? " bytes announced" : " bytes in chunks") +
                 " to a cap of " + (c.cap ? std::to_string(*c.cap) : "the default"));
    const std::size_t before = server.written();
    HttpRequest request;
    request.url = server.base() + "/large?bytes=" + std::to_string(c.bytes) +
                  "&announced=" + (c.announced ? "1" : "0");
    request.timeoutSeconds = 20;
    if (c.cap) request.maxBodyBytes = *c.cap;
    const HttpResponse r = client_->send(request);
    if (c.taken) {
      EXPECT_TRUE(r.ok()) << r.error;
      EXPECT_EQ(r.body.size(), c.bytes);
    } else {
      EXPECT_EQ(r.error, kHttpTooLarge);
      EXPECT_EQ(r.statusCode, 0);
      EXPECT_EQ(r.body, "");
    }
    // Past the cap only what the connection's buffers took: megabytes, not the reply.
    EXPECT_LT(server.written() - before, std::size_t{16} << 20);
  }
}

// The keyboard that asked goes away (its work group stops) while the server holds the reply:
// the exchange stops then, not at its time-out, nobody is handed the reply, and stopping the
// group does not wait for the network.
TEST_P(HttpTransferTest, AnExchangeWhoseGroupHasStoppedStops) {
  LocalServer server;
  HttpRequest request;
  request.url = server.base() + "/slow";
  request.timeoutSeconds = 60;
  WorkGroup keyboard;
  auto inFlight = std::make_shared<int>(0);
  std::weak_ptr<int> watch = inFlight;
  std::atomic<bool> handed{false};
  EXPECT_TRUE(client_->sendInBackground(
      request, [&handed, inFlight = std::move(inFlight)](HttpResponse) { handed = true; },
      keyboard));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(watch.expired());
  keyboard.stop();
  for (int i = 0; i < 500 && !watch.expired(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(watch.expired()) << "the exchange still runs";
  EXPECT_FALSE(handed);
  // A stopped group starts no exchange.
  EXPECT_FALSE(client_->sendInBackground(
      request, [&handed](HttpResponse) { handed = true; }, keyboard));
  EXPECT_FALSE(handed);
}

TEST_P(HttpTransferTest, ClosedPortAndBadURLsFailWithoutReply) {
  // A port that was free a moment ago and on which nothing listens.
  int port = 0;
  {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    port = ntohs(addr.sin_port);
    ::close(fd);
  }
  client_->setTimeout(5);
  HttpClient::setBaseURL("http://127.0.0.1:" + std::to_string(port));
  HttpResponse r = await([&](auto done) { client_->post("/v1/emoji/zi.do", {}, done, work_); });
  EXPECT_EQ(r.statusCode, 0);
  EXPECT_FALSE(r.error.empty());

  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "not a url"}) {
    SCOPED_TRACE(url);
    HttpRequest request;
    request.url = url;
    HttpResponse bad = client_->send(request);
    EXPECT_EQ(bad.statusCode, 0);
    EXPECT_FALSE(bad.error.empty());
  }
}

TEST_F(HttpClientTest, BaseURLComesFromSettingsWithHttpsByDefault) {
  EXPECT_EQ(HttpClient::baseURL().rfind("https://", 0), 0u);
  HttpClient::setBaseURL("api.example.org");
  EXPECT_EQ(HttpClient::baseURL(), "https://api.example.org");
  HttpClient::setBaseURL("http://127.0.0.1:8080");
  EXPECT_EQ(HttpClient::baseURL(), "http://127.0.0.1:8080");
  EXPECT_EQ(HttpClient::urlEncode("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
}

// The kit's client leaves the HTTP library and its TLS stack to the helper: this process never
// maps them, however many exchanges it makes.
TEST_F(HttpClientTest, TheHelperKeepsTheHttpLibraryOutOfThisProcess) {
  ASSERT_FALSE(transferHelperPath().empty());
  if (mapsLibcurl()) GTEST_SKIP() << "an earlier test in this process loaded libcurl";
  LocalServer server;
  HttpClient::setBaseURL(server.base());
  for (int i = 0; i < 2; ++i) {
    HttpResponse r = await([&](auto done) { client_->post("/v1/emoji/hua.do", {}, done, work_); });
    EXPECT_TRUE(r.ok()) << r.error;
  }
  EXPECT_FALSE(mapsLibcurl());
}

// A helper that is missing, dies, answers garbage, never answers or answers without end is a
// failed exchange, never a hang or a crash here.
TEST_F(HttpClientTest, AHelperThatFailsIsAFailedExchange) {
  struct Case {
    std::vector<std::string> command;
    double timeoutSeconds;
    const char* error;
  };
  const Case cases[] = {
      {{"/nonexistent/pavona-http"}, 0.2, "cannot start HTTP helper"},
      {{"/bin/false"}, 0.2, "HTTP helper failed"},
      {{"/bin/cat"}, 0.2, "HTTP helper failed"},  // its reply is our request
      {{"/bin/sleep", "30"}, 0.2, "timed out"},
      // Time enough to read the largest reply on a busy machine: the cap ends it, not the clock.
      {{"/usr/bin/yes"}, 20, "reply too large"},
  };
  HttpRequest request;
  request.url = "http://127.0.0.1:9/v1/emoji/zi.do";
  request.params = {{"since", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.front());
    request.timeoutSeconds = c.timeoutSeconds;
    const auto start = std::chrono::steady_clock::now();
    HttpResponse r = HttpClient::createWithHelper(c.command)->send(request);
    EXPECT_EQ(r.statusCode, 0);
    EXPECT_EQ(r.error, c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
  }
}

// Whether process `pid` has ended (a zombie nobody reaps has ended too).
bool processEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// A helper that hangs, having started a child that hangs too, is ended with all it started:
// at the request's time-out, which bounds the whole exchange, and as soon as the exchange is
// no longer wanted (the keyboard went away), whatever time was left.
TEST_F(HttpClientTest, AHangingHelperIsEndedWithAllItStarted) {
  struct Case {
    const char* what;
    double timeoutSeconds;
    bool cancel;
    const char* error;
  };
  const Case cases[] = {
      {"time-out", 1, false, "timed out"},
      {"no longer wanted", 120, true, kHttpCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pidFile = home_.path() / (std::string(c.what) + ".pid");
    const std::vector<std::string> command = {
        "/bin/sh", "-c", "sleep 120 & echo $! > '" + pidFile.string() + "'; wait"};
    HttpRequest request;
    request.url = "http://127.0.0.1:9/v1/emoji/zi.do";
    request.timeoutSeconds = c.timeoutSeconds;
    std::atomic<bool> wanted{true};
    request.wanted = [&wanted] { return wanted.load(); };
    auto childStarted = [&pidFile] {
      std::ifstream in(pidFile);
      pid_t pid = 0;
      return (in >> pid) ? pid : pid_t{0};
    };
    std::thread keyboard([&] {
      if (!c.cancel) return;
      for (int i = 0; i < 500 && childStarted() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      wanted = false;  // the keyboard goes away
    });
    const auto start = std::chrono::steady_clock::now();
    HttpResponse r = HttpClient::createWithHelper(command)->send(request);
    const auto took = std::chrono::steady_clock::now() - start;
    keyboard.join();
    EXPECT_EQ(r.error, c.error);
    EXPECT_LT(took, std::chrono::seconds(10));
    const pid_t child = childStarted();
    ASSERT_NE(child, 0);
    bool ended = false;
    for (int i = 0; i < 200 && !(ended = processEnded(child)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended) << "the helper's child " << child << " outlived it";
    if (!ended) ::kill(child, SIGKILL);
  }
}

// The transfer helpers of process `parent`.
std::vector<pid_t> helpersOf(pid_t parent) {
  std::vector<pid_t> helpers;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.find("(pavona-http)") == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    pid_t ppid = 0;
    if (rest >> state >> ppid && ppid == parent) {
      helpers.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
  }
  return helpers;
}

// The helper leads a process group of its own, so a signal to the program's group does not
// reach it; still no helper outlives the program that started it, however that ends: killed
// alone, or with its group (Ctrl-C in a terminal, a supervisor's group kill). Here two
// exchanges wait on a server that never answers.
TEST_F(HttpClientTest, NoHelperOutlivesTheProgramThatStartedIt) {
  const std::string helper = transferHelperPath();
  ASSERT_FALSE(helper.empty());
  const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 8), 0);  // connections wait in the backlog, never answered
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  HttpRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v1/emoji/zi.do";
  request.timeoutSeconds = 120;

  struct Case {
    const char* what;
    bool wholeGroup;
    int signal;
  };
  for (const Case& c : {Case{"kill -9 of the program", false, SIGKILL},
                        Case{"SIGTERM to the program's group", true, SIGTERM}}) {
    SCOPED_TRACE(c.what);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      ::setpgid(0, 0);  // a group of its own, as a program started from a shell
      std::thread second([&] { exchangeInHelper({helper}, request); });
      exchangeInHelper({helper}, request);
      second.join();
      _exit(0);
    }
    std::vector<pid_t> helpers;
    for (int i = 0; i < 1000 && (helpers = helpersOf(program)).size() < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(helpers.size(), 2u);
    ::kill(c.wholeGroup ? -program : program, c.signal);
    ASSERT_EQ(::waitpid(program, nullptr, 0), program);
    for (pid_t left : helpers) {
      bool ended = false;
      for (int i = 0; i < 500 && !(ended = processEnded(left)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(ended) << "helper " << left << " outlived its program";
      if (!ended) ::kill(left, SIGKILL);
    }
  }
  ::close(silent);
}

TEST(HttpWireTest, RequestsAndRepliesComeBackAsTheyWentAndDamageIsRefused) {
  HttpRequest request;
  request.url = "https://example.org/v1/word/upload.do?uid=a%20b";
  request.params = {{"since", "2015-01-01 10:00"}, {"", std::string("\0\xff", 2)}};
  request.file = HttpFilePart{"f", "data.txt", std::string("ni'hao,你好\n\0", 15), "text/plain"};
  request.timeoutSeconds = 2.5;
  request.maxBodyBytes = 4096;
  const std::string bytes = encodeHttpRequest(request);
  auto back = decodeHttpRequest(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->url, request.url);
  EXPECT_EQ(back->params, request.params);
  ASSERT_TRUE(back->file.has_value());
  EXPECT_EQ(back->file->contents, request.file->contents);
  EXPECT_EQ(back->file->contentType, "text/plain");
  EXPECT_DOUBLE_EQ(back->timeoutSeconds, 2.5);
  EXPECT_EQ(back->maxBodyBytes, 4096u);
  // No request takes more than the largest body.
  request.maxBodyBytes = kMaxHttpBody + 1;
  EXPECT_EQ(decodeHttpRequest(encodeHttpRequest(request))->maxBodyBytes, kMaxHttpBody);

  const HttpResponse response{404, std::string("no\0such", 7), "text/plain", ""};
  const std::string replyBytes = encodeHttpResponse(response);
  auto reply = decodeHttpResponse(replyBytes);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->statusCode, 404);
  EXPECT_EQ(reply->body, response.body);
  EXPECT_EQ(reply->contentType, "text/plain");

  // Cut short anywhere, one byte too many, or the other kind: refused.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(decodeHttpRequest(bytes.substr(0, size))) << size;
  }
  for (std::size_t size = 0; size < replyBytes.size(); ++size) {
    EXPECT_FALSE(decodeHttpResponse(replyBytes.substr(0, size))) << size;
  }
  EXPECT_FALSE(decodeHttpRequest(bytes + "x"));
  EXPECT_FALSE(decodeHttpResponse(replyBytes + "x"));
  EXPECT_FALSE(decodeHttpRequest(replyBytes));
  EXPECT_FALSE(decodeHttpResponse(bytes));
}

// Other layers fake the server by subclassing; the fake goes through the same async path.
class FakeClient : public HttpClient {
 public:
  HttpResponse send(const HttpRequest& request) override {
    lastUrl = request.url;
    return HttpResponse{200, "{\"code\":\"0\"}", "text/plain", ""};
  }
  std::string lastUrl;
};

TEST_F(HttpClientTest, SharedClientCanBeReplacedByAFake) {
  auto fake = std::make_shared<FakeClient>();
  auto previous = HttpClient::setShared(fake);
  HttpClient::setBaseURL("http://server");
  HttpResponse r =
      await([&](auto done) { HttpClient::shared()->post("/v1/emoji/zi.do", {}, done, work_); });
  HttpClient::setShared(previous);
  EXPECT_EQ(fake->lastUrl, "http://server/v1/emoji/zi.do");
  EXPECT_EQ(r.body, "{\"code\":\"0\"}");
}

}  // namespace
}  // namespace pavona::platform
