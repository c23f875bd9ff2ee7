// The expression updates of keyboard appearances against a server that takes its time: one
// update of each list at a time, stopped when the keyboard goes away, and written into the
// home they were started for or nowhere.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "keyboard/expressions/KLEmojiListUpdate.h"
#include "keyboard/expressions/KLEmojiUpdateJob.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "platform/Base64.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "tests/platform/UiFixture.h"

namespace pavona {
namespace {

using namespace pavona::platform;
namespace fs = std::filesystem;

constexpr const char* kLists[] = {"KLEmojiImageView", "KLEmojiStringView", "KLEmojiWordView"};

// A server on 127.0.0.1 that accepts every update and then, until it is let go, sends one
// byte of its reply now and then; once let go it answers each with `reply`. It gives up by
// itself after a few seconds, so that a test that fails never hangs.
class DrippingServer {
 public:
  explicit DrippingServer(std::string reply) : reply_(std::move(reply)) {
    server_.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        ++requests_[req.path];
      }
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        for (int drip = 0; drip < 200 && !released_; ++drip) {
          std::this_thread::sleep_for(std::chrono::milliseconds(25));
          if (released_) break;
          if (!sink.write(" ", 1)) return false;  // the client has gone
        }
        sink.write(reply_.data(), reply_.size());
        sink.done();
        return true;
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~DrippingServer() {
    release();
    server_.stop();
    thread_.join();
  }
  DrippingServer(const DrippingServer&) = delete;
  DrippingServer& operator=(const DrippingServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void release() { released_ = true; }
  std::map<std::string, int> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int requestCount() const {
    int count = 0;
    for (const auto& [path, n] : requests()) count += n;
    return count;
  }

 private:
  std::string reply_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> released_{false};
  mutable std::mutex mutex_;
  std::map<std::string, int> requests_;
};

bool anyListRunning() {
  for (const char* list : kLists) {
    if (KLEmojiUpdateJob::isRunning(list)) return true;
  }
  return false;
}

// Every regular file under `folder`.
std::vector<std::string> filesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder).string());
  }
  return files;
}

class KLEmojiUpdateJobTest : public UiFixture {
 protected:
  KLEmojiUpdateJobTest()
      : previousSink_(Log::setSink([](LogLevel, std::string_view, std::string_view) {})),
        previousClient_(HttpClient::shared()) {
    Environment::setFullAccess(true);
    // The lists as a fresh install has them: every update has something to send and merge.
    const auto documents = FileManager::documentsDirectory();
    const PlistValue::Dictionary strings{
        {"since", 1},
        {"emoji", PlistValue::Dictionary{{"keys", PlistValue::Array{}},
                                         {"strings", PlistValue::Dictionary{}}}}};
    PlistValue::Dictionary images{{"since", 1}};
    for (const auto& group : KLEmojiListPack::textPictures().groups) {
      images[group] = PlistValue::Dictionary{{"keys", PlistValue::Array{}},
                                             {"images", PlistValue::Dictionary{}}};
    }
    const PlistValue::Dictionary words{
        {"top", PlistValue::Array{PlistValue::Dictionary{{"id", 1}, {"content", "😀"}}}},
        {"bottom", PlistValue::Array{PlistValue::Dictionary{{"id", 2}, {"content", "🌸"}}}}};
    for (const auto& [name, list] : std::vector<std::pair<const char*, PlistValue>>{
             {"Emoji_New.plist", PlistValue::Dictionary{}},
             {"EmojiImage_New.plist", images},
             {"EmojiString_New.plist", strings},
             {"EmojiWord_New.plist", words}}) {
      EXPECT_TRUE(PropertyList::writeFile(documents / name, list));
    }
  }
  ~KLEmojiUpdateJobTest() override {
    HttpClient::setShared(previousClient_);
    Log::setSink(previousSink_);
  }

  // Lets the main loop take what the background hands it until `done`, or a minute on a busy
  // machine.
  bool pumpUntil(const std::function<bool()>& done, double seconds = 60) {
    return loop().runUntil(done, seconds);
  }

  Log::Sink previousSink_;
  std::shared_ptr<HttpClient> previousClient_;
};

// A reply that changes every list: a new string, a new text picture and new emoji words.
std::string changingReply() {
  const std::string item = Base64::encode("(^_^)");
  return R"({"code":0,"data":{"since":2,"emoji":[{"id":7,"tag":"热门","content":")" + item +
         R"(","ctime":"5"}],"top":[{"id":3,"content":")" + Base64::encode("😺") +
         R"("}],"bottom":[{"id":4,"content":")" + Base64::encode("🌼") + R"("}]}})";
}

TEST_F(KLEmojiUpdateJobTest, AppearancesShareOneUpdatePerListAndAKeyboardThatGoesStopsThem) {
  for (auto client : {HttpClient::create(), HttpClient::createInProcess()}) {
    HttpClient::setShared(client);
    OwnedWork work;
    DrippingServer server(changingReply());
    HttpClient::setBaseURL(server.base());
    auto keyboard = std::make_shared<int>(0);  // stands in for the keyboard's controller

    for (int appearance = 0; appearance < 5; ++appearance) {
      KLEmojiView::updateEmojiPlist(keyboard, work.group());
    }
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() >= 3; }));
    DispatchQueue::global()->waitUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requests(),
              (std::map<std::string, int>{
                  {"/v1/emoji/chuan.do", 1}, {"/v1/emoji/hua.do", 1}, {"/v1/emoji/zi.do", 1}}));
    EXPECT_TRUE(anyListRunning());

    // The keyboard goes away while the server still drips: its updates stop at once.
    const auto before =
        FileManager::contentsAtPath(FileManager::documentsDirectory() / "EmojiString_New.plist");
    keyboard.reset();
    EXPECT_TRUE(pumpUntil([] { return !anyListRunning(); }, 5));
    server.release();
    loop().runFor(0.1);
    EXPECT_EQ(
        FileManager::contentsAtPath(FileManager::documentsDirectory() / "EmojiString_New.plist"),
        before);
    EXPECT_EQ(server.requestCount(), 3);

    // The next appearance updates again.
    auto next = std::make_shared<int>(0);
    KLEmojiView::updateEmojiPlist(next, work.group());
    ASSERT_TRUE(pumpUntil([&] { return !anyListRunning(); }));
    EXPECT_EQ(server.requestCount(), 6);
  }
}

// A run whose home is replaced and removed while its updates wait on the server: nothing is
// written into the home now in use, and the removed one is not made again.
TEST_F(KLEmojiUpdateJobTest, UpdatesOfAHomeThatWentWriteNothingAnywhereElse) {
  OwnedWork work;
  DrippingServer server(changingReply());
  HttpClient::setBaseURL(server.base());
  const fs::path first = FileManager::homeDirectory();
  auto keyboard = std::make_shared<int>(0);
  KLEmojiView::updateEmojiPlist(keyboard, work.group());
  ASSERT_TRUE(pumpUntil([&] { return server.requestCount() >= 3; }));
  {
    TemporaryHome other;
    std::error_code error;
    fs::remove_all(first, error);
    server.release();
    EXPECT_TRUE(pumpUntil([] { return !anyListRunning(); }, 5));
    loop().runFor(0.1);
    DispatchQueue::global()->waitUntilIdle();
    EXPECT_EQ(filesUnder(other.path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(first));
  }
}

// The same updates left alone merge the reply into the lists of their home.
TEST_F(KLEmojiUpdateJobTest, UpdatesThatRunTheirCourseMergeIntoTheirHome) {
  OwnedWork work;
  DrippingServer server(changingReply());
  server.release();
  HttpClient::setBaseURL(server.base());
  auto keyboard = std::make_shared<int>(0);
  KLEmojiView::updateEmojiPlist(keyboard, work.group());
  ASSERT_TRUE(pumpUntil([&] { return server.requestCount() >= 3 && !anyListRunning(); }));
  const auto documents = FileManager::documentsDirectory();
  auto strings = PropertyList::readFile(documents / "EmojiString_New.plist").value_or(PlistValue());
  EXPECT_EQ(strings["emoji"]["strings"]["7"]["content"].asString(), "(^_^)");
  auto words = PropertyList::readFile(documents / "EmojiWord_New.plist").value_or(PlistValue());
  EXPECT_EQ(words["top"][0]["content"].asString(), "😺");
}

}  // namespace
}  // namespace pavona
