#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "keyboard/data/KLUserDictOperate.h"
#include "platform/Clock.h"
#include "platform/DateFormatter.h"
#include "platform/FileManager.h"
#include "platform/HttpClient.h"
#include "platform/LogCapture.h"
#include "platform/RunLoop.h"
#include "platform/SettingsStore.h"
#include "platform/TemporaryHome.h"
#include "platform/WorkGroup.h"

namespace pavona {
namespace {

using platform::Clock;
using platform::DateFormatter;
using platform::FileManager;
using platform::HttpClient;
using platform::LogCapture;
using platform::LogLevel;
using platform::ManualClock;
using platform::RunLoop;
using platform::SettingsStore;
using platform::TemporaryHome;

constexpr double kNow = 1'700'028'800;  // 2023-11-15 14:13:20 in Shanghai
constexpr const char* kFileName = "202311151413data.txt";

// What the server saw of one upload.
struct Received {
  std::string uid;
  std::string partName;
  std::string fileName;
  std::string content;
};

// The upload end point on 127.0.0.1, answering with a chosen status.
class UploadServer {
 public:
  UploadServer() {
    server_.Post("/v1/word/upload.do", [this](const httplib::Request& request,
                                              httplib::Response& response) {
      std::unique_lock lock(mutex_);
      for (const auto& [name, file] : request.files) {
        received_.push_back({request.get_param_value("uid"), name, file.filename, file.content});
      }
      if (request.files.empty()) received_.push_back({request.get_param_value("uid"), "", "", ""});
      // Held: the reply waits until let go (a few seconds at most, so that a failing test
      // never hangs).
      released_.wait_for(lock, std::chrono::seconds(5), [this] { return !holding_; });
      response.status = status_;
      response.set_content(reply_, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~UploadServer() {
    hold(false);
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void setStatus(int status) {
    std::lock_guard lock(mutex_);
    status_ = status;
  }
  void setReply(std::string reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }
  void hold(bool holding) {
    {
      std::lock_guard lock(mutex_);
      holding_ = holding;
    }
    released_.notify_all();
  }
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  int status_ = 200;
  std::string reply_ = "stored";
  std::vector<Received> received_;
  std::condition_variable released_;
  bool holding_ = false;
};

KLUserWordRow row(std::string hanzi, std::string key, double time,
                  std::optional<std::string> show = std::nullopt,
                  std::optional<KLWordDataType> datatype = std::nullopt) {
  KLUserWordRow r;
  r.hanzi = std::move(hanzi);
  r.pingyin = std::move(key);
  r.time = time;
  r.pingyinshow = std::move(show);
  r.datatype = datatype;
  return r;
}

class KLUserDictUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = Clock::setShared(clock_);
    DateFormatter::setDefaultTimeZone("Asia/Shanghai");
    HttpClient::setBaseURL(server_.base());  // kept in this test's home
  }
  void TearDown() override {
    DateFormatter::setDefaultTimeZone("");
    Clock::setShared(previousClock_);
  }

  // Runs one upload and waits for its outcome, which comes back on the main run loop.
  bool upload(std::optional<double> since) {
    std::optional<bool> outcome;
    KLUserDictOperate::invertWordListToFileFromTime(since, work_.group(),
                                                    [&](bool ok) { outcome = ok; });
    EXPECT_TRUE(RunLoop::main()->runUntil([&] { return outcome.has_value(); }, 60));
    return outcome.value_or(false);
  }

  std::vector<std::string> uploadFiles() const {
    std::vector<std::string> names;
    for (const auto& name : FileManager::contentsOfDirectory(FileManager::cachesDirectory())) {
      if (name.find("data.txt") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  TemporaryHome home_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(kNow);
  std::shared_ptr<Clock> previousClock_;
  UploadServer server_;
  platform::OwnedWork work_;
};

TEST_F(KLUserDictUploadTest, SendsEachTypedWordOnceAndRecordsTheUpload) {
  KLUserDictOperate::insertDataToWordList(row("你好", "ni'hao", 100), 0);
  KLUserDictOperate::insertDataToWordList(row("你好", "64426", 110, "ni'hao"), 1);  // same line
  KLUserDictOperate::insertDataToWordList(row("好", "ni'hao", 120), 0);  // a part of a line
  KLUserDictOperate::insertDataToWordList(row("西安", "9426", 130, "xi'an"), 1);
  KLUserDictOperate::insertDataToWordList(
      row("张三", "zhangsan", 140, std::nullopt, KLWordDataType::kContactName), 0);
  KLUserDictOperate::insertDataToWordList(
      row("张三:138", "zhangsan", 150, std::nullopt, KLWordDataType::kContactPhone), 0);
  SettingsStore::standard()->setString("a b/c?d&e", "device_identifier");

  ASSERT_TRUE(upload(std::nullopt));
  auto received = server_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].uid, "a b/c?d&e");
  EXPECT_EQ(received[0].partName, kFileName);
  EXPECT_EQ(received[0].fileName, kFileName);
  EXPECT_EQ(received[0].content, "你好 ni'hao 64426\n好 ni'hao 64426\n西安 xi'an 9426\n");
  EXPECT_TRUE(uploadFiles().empty());
  EXPECT_EQ(SettingsStore::standard()->dateForKey("user_word_update"), kNow);

  // Words learned after a given date, only.
  clock_->advance(3600);
  KLUserDictOperate::insertDataToWordList(row("新", "xin", kNow + 10), 0);
  ASSERT_TRUE(upload(kNow));
  received = server_.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].content, "新 xin 946\n");
  EXPECT_EQ(received[1].partName, "202311151513data.txt");
}

// The upload belongs to the group that started it: once that stops (the keyboard goes), the
// exchange with a server that holds its reply stops too, nothing is recorded, nobody hears of
// it, and the next upload may start at once.
TEST_F(KLUserDictUploadTest, AnUploadWhoseGroupStopsEndsAndTheNextMayStart) {
  KLUserDictOperate::insertDataToWordList(row("你好", "ni'hao", 100), 0);
  server_.hold(true);
  bool heard = false;
  {
    platform::OwnedWork keyboard;
    KLUserDictOperate::invertWordListToFileFromTime(std::nullopt, keyboard.group(),
                                                    [&](bool) { heard = true; });
    for (int i = 0; i < 500 && server_.received().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server_.received().size(), 1u);
  }
  // Within a moment the exchange is gone, and with it the running upload: one of a stopped
  // group is then refused as it starts, and says so.
  platform::WorkGroup stopped;
  stopped.stop();
  bool refused = false;
  for (int i = 0; i < 500 && !refused; ++i) {
    LogCapture info(LogLevel::Info);
    std::optional<bool> outcome;
    KLUserDictOperate::invertWordListToFileFromTime(std::nullopt, stopped,
                                                    [&](bool ok) { outcome = ok; });
    EXPECT_EQ(outcome, false);
    refused = info.contains("not started");
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(refused);
  server_.hold(false);
  ASSERT_TRUE(upload(std::nullopt));
  RunLoop::main()->runFor(0.1);
  EXPECT_FALSE(heard);
  EXPECT_EQ(server_.received().size(), 2u);
}

TEST_F(KLUserDictUploadTest, NothingNewMeansNoRequest) {
  KLUserDictOperate::insertDataToWordList(
      row("张三", "zhangsan", 140, std::nullopt, KLWordDataType::kContactName), 0);
  KLUserDictOperate::insertDataToWordList(row("旧", "jiu", 100), 0);
  EXPECT_FALSE(upload(200));
  EXPECT_TRUE(server_.received().empty());
  EXPECT_TRUE(uploadFiles().empty());
  EXPECT_FALSE(SettingsStore::standard()->dateForKey("user_word_update"));
}

TEST_F(KLUserDictUploadTest, AFailedUploadKeepsOneFileAndTheOldDate) {
  KLUserDictOperate::insertDataToWordList(row("你好", "ni'hao", 100), 0);
  SettingsStore::standard()->setDate(50, "user_word_update");
  server_.setStatus(500);
  EXPECT_FALSE(upload(50));
  EXPECT_EQ(server_.received().size(), 1u);
  EXPECT_EQ(uploadFiles(), std::vector<std::string>{kFileName});

  // No server at all: the next try replaces the leftover instead of piling up files.
  clock_->advance(60);
  HttpClient::setBaseURL("http://127.0.0.1:1");
  EXPECT_FALSE(upload(50));
  EXPECT_EQ(uploadFiles(), std::vector<std::string>{"202311151414data.txt"});
  EXPECT_EQ(SettingsStore::standard()->dateForKey("user_word_update"), 50);
  auto text = FileManager::contentsAtPath(FileManager::cachesDirectory() / "202311151414data.txt");
  EXPECT_EQ(text, "你好 ni'hao 64426\n");
}

// The server acknowledges an upload in a line: a reply of megabytes is a fault of the server,
// refused as too large rather than read whole, and the upload counts as not delivered.
TEST_F(KLUserDictUploadTest, AReplyLongerThanAnAcknowledgementIsRefused) {
  KLUserDictOperate::insertDataToWordList(row("你好", "ni'hao", 100), 0);
  server_.setReply("ok " + std::string(4 << 20, 'x'));
  LogCapture warnings(LogLevel::Warning);
  EXPECT_FALSE(upload(std::nullopt));
  EXPECT_EQ(server_.received().size(), 1u);
  EXPECT_TRUE(warnings.contains("the reply is longer than"));
  EXPECT_FALSE(warnings.contains("xxxx"));
  EXPECT_EQ(uploadFiles(), std::vector<std::string>{kFileName});
  EXPECT_FALSE(SettingsStore::standard()->dateForKey("user_word_update"));

  // An acknowledgement of a few hundred bytes is taken.
  server_.setReply(std::string(500, 'k'));
  EXPECT_TRUE(upload(std::nullopt));
  EXPECT_TRUE(uploadFiles().empty());
}

// One line per word, three fields split by blanks: a word or key holding a line break, a
// blank or another control could forge a record or shift the fields, so it is never sent.
TEST_F(KLUserDictUploadTest, WordsThatCouldForgeOrShiftALineAreNotSent) {
  const std::string forged = "伪造 wei'zao 934926";
  const struct {
    const char* name;
    KLUserWordRow row;
    int board;
  } unsafe[] = {
      {"line feed in the word", row("坏\n" + forged, "huai", 100), 0},
      {"carriage return in the word", row("坏\r" + forged, "huai", 100), 0},
      {"line separator in the word", row("坏\u2028" + forged, "huai", 100), 0},
      {"next line in the word", row("坏\u0085" + forged, "huai", 100), 0},
      {"blank in the word", row("两 个", "liang'ge", 100), 0},
      {"ideographic blank in the word", row("两\u3000个", "liang'ge", 100), 0},
      {"tab in the word", row("两\t个", "liang'ge", 100), 0},
      {"control in the word", row("两\x01个", "liang'ge", 100), 0},
      {"not UTF-8", row("两\xff个", "liang'ge", 100), 0},
      {"line feed in the key", row("坏键", "huai\n" + forged, 100), 0},
      {"blank in the key", row("空键", "kong jian", 100), 0},
      {"line feed in the shown pinyin", row("坏拼", "4824", 100, "huai\n" + forged), 1},
      {"line feed in the digits", row("坏数", "4824\n" + forged, 100, "huai'pin"), 1},
      {"empty word", row("", "kong", 100), 0},
  };
  for (const auto& c : unsafe) {
    ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(c.row, c.board)) << c.name;
  }
  KLUserDictOperate::insertDataToWordList(row("你好", "ni'hao", 100), 0);
  KLUserDictOperate::insertDataToWordList(row("西安", "9426", 130, "xi'an"), 1);

  LogCapture debug(LogLevel::Debug);
  ASSERT_TRUE(upload(std::nullopt));
  auto received = server_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].content, "你好 ni'hao 64426\n西安 xi'an 9426\n");
  EXPECT_EQ(received[0].content.find(forged), std::string::npos);
  EXPECT_TRUE(debug.contains("14 words not sent"));
}

TEST_F(KLUserDictUploadTest, TypedWordsAndContactsStayOutOfInfoLogs) {
  auto useStore = [this] {
    KLUserDictOperate::insertDataToWordList(row("秘密", "mi'mi", 100), 0);
    KLUserDictOperate::insertDataToWordList(
        row("李四", "lisi", 100, std::nullopt, KLWordDataType::kContactName), 0);
    KLUserDictOperate::getWordArrayByPingyin("mi'mi", 0);
    KLUserDictOperate::getWordArrayByPingyin("li'si", 0);
    KLUserDictOperate::getHanziByPingyin("li'si", KLWordDataType::kContactName, 0);
    EXPECT_TRUE(upload(std::nullopt));
  };
  {
    LogCapture info(LogLevel::Info);
    useStore();
    EXPECT_FALSE(info.contains("秘密"));
    EXPECT_FALSE(info.contains("李四"));
  }
  LogCapture debug(LogLevel::Debug);
  KLUserDictOperate::getWordArrayByPingyin("mi'mi", 0);
  EXPECT_TRUE(debug.contains("秘密 count=1"));
}

}  // namespace
}  // namespace pavona
