/*
 * Tests KLEmojiWordView, the page that draws a chosen character as a 12 by 12 grid of foreground
 * and background symbols. The fixture writes a synthetic dot-matrix font into a bundle that it
 * makes the main bundle, writes kList as the word list and resets the photo album; page() builds a
 * page whose delegate is a RecordingPanel. The tests check how choices are ordered and locked,
 * unlock flags in the app group store, recent characters, metrics that depend on orientation, and
 * picture saving. They also cover the static merge of a server reply into the list by position,
 * and an update that posts to a local ZiServer and stores the merged list.
 */
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "keyboard/expressions/KLEmojiWordView.h"
#include "keyboard/expressions/KLMessageView.h"
#include "platform/Base64.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "platform/PhotoAlbum.h"
#include "platform/PropertyList.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "tests/keyboard/expressions/ExpressionTestSupport.h"

namespace pavona {
namespace {

using platform::PlistValue;

// A real HTTP server on 127.0.0.1 for one test: records every POST and answers with the
// scripted reply.
class ZiServer {
 public:
  // One recorded POST: method, path, Content-Type header and the request's parameters in order.
  struct Request {
    std::string method, path, contentType;
    std::vector<std::pair<std::string, std::string>> fields;
  };
  // What every later request is answered with; by default 200 with an empty plain-text body.
  struct Reply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
  };

  ZiServer() {
    // Each POST to any path is recorded and answered on the server's thread, so the handler and
    // the test thread both go through mutex_.
    server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      Request r{req.method, req.path, req.get_header_value("Content-Type"), {}};
      for (const auto& [k, v] : req.params) r.fields.emplace_back(k, v);
      requests_.push_back(r);
      res.status = reply_.status;
      res.set_content(reply_.body, reply_.contentType);
    });
    // Binds a free loopback port and then listens on its own thread; the loop below waits until
    // the server runs, so base() works at once.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ZiServer() {
    // stop() makes the listening call return, so the join does not hang.
    server_.stop();
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Replaces the reply for requests that arrive after this call.
  void reply(Reply r) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(r);
  }
  // A copy taken under the lock, so it does not change while the test reads it.
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  Reply reply_;
};

PlistValue json(const std::string& text) { return platform::Json::parse(text).value(); }

// "top" in file order: ctime 5, 20 (locked), 10; "bottom": two open items.
constexpr const char* kList = R"({
  "top": [
    {"id": 1, "content": "A", "lock": "unlocked", "ctime": 5},
    {"id": 2, "content": "B", "lock": "locked", "ctime": "20"},
    {"id": 3, "content": "C", "lock": "Locked", "ctime": 10}],
  "bottom": [
    {"id": 4, "content": "x", "ctime": 1},
    {"id": 5, "content": "y", "lock": "", "ctime": 2}],
  "other": 7})";

class KLEmojiWordViewTest : public platform::UiFixture {
 protected:
  KLEmojiWordViewTest() {
    platform::Environment::setFullAccess(true);
    // A synthetic dot-matrix table of 94 zones: 中 (zone 54, position 48) all dots, the rest
    // blank.
    bundleDir = platform::FileManager::homeDirectory() / "bundle";
    // 94 × 94 glyphs of 24 bytes each, all blank; the offset counts zone and position from zero:
    // (53 · 94 + 47) · 24 = 120,696 for zone 54, position 48.
    std::string table(94 * 94 * 24, '\0');
    std::fill_n(table.begin() + (53 * 94 + 47) * 24, 24, '\xFF');
    platform::FileManager::writeAtomically(bundleDir / "HZK12", table);
    // The destructor puts the previous main bundle back.
    previousBundle = platform::Bundle::setMain(std::make_shared<platform::Bundle>(bundleDir));
    // Every test starts with kList as the word list and a reset photo album.
    writeList(kList);
    platform::PhotoAlbum::reset();
  }
  ~KLEmojiWordViewTest() override { platform::Bundle::setMain(previousBundle); }

  void writeList(const std::string& text) {
    // Stored through the property-list writer, so the file holds kList's JSON as a plist.
    platform::PropertyList::writeFile(listPath(), json(text));
  }
  std::filesystem::path listPath() {
    return platform::FileManager::documentsDirectory() / "EmojiWord_New.plist";
  }
  void setRecent(std::vector<std::string> chars) {
    PlistValue::Array a;
    for (auto& c : chars) a.emplace_back(c);
    platform::SettingsStore::standard()->setArray(a, "emojiWord");
  }
  std::shared_ptr<KLEmojiWordView> page() {
    // A fresh page on each call, with the shared panel as its delegate, laid out once.
    auto p = KLEmojiWordView::instanceWordView();
    p->setDelegate(panel);
    p->layoutIfNeeded();
    return p;
  }
  static std::string grid(const std::string& fg, const std::string& bg, bool dots) {
    // Twelve newline-terminated lines of twelve cells; every cell is fg when dots is set and bg
    // otherwise, and callers pass "" for the symbol not used.
    std::string line;
    for (int i = 0; i < 12; ++i) line += dots ? fg : bg;
    std::string text;
    for (int i = 0; i < 12; ++i) text += line + "\n";
    return text;
  }
  static std::vector<std::string> toasts(platform::View& view) {
    // Texts of the toasts that are direct subviews of the view, in order.
    std::vector<std::string> out;
    for (const auto& v : view.subviews()) {
      if (auto* t = dynamic_cast<KLMessageView*>(v.get())) out.push_back(t->messageLabel().text());
    }
    return out;
  }

  std::filesystem::path bundleDir;
  std::shared_ptr<platform::Bundle> previousBundle;
  std::shared_ptr<testing::RecordingPanel> panel = std::make_shared<testing::RecordingPanel>();
};

TEST_F(KLEmojiWordViewTest, ChoicesOrderNewestFirstAndOnlyLockedLocks) {
  auto p = page();
  // Three foreground choices come from "top"; ctime is compared as a number even when it is stored
  // as text.
  ASSERT_EQ(p->backPictureArray().size(), 3u);
  EXPECT_EQ(p->foregroundButton(0).title(), "B");  // "20" as text and 10, 5 as numbers
  EXPECT_EQ(p->foregroundButton(1).title(), "C");
  EXPECT_EQ(p->foregroundButton(2).title(), "A");
  // In "bottom", y (ctime 2) comes before x (ctime 1).
  EXPECT_EQ(p->backgroundButton(0).title(), "y");
  // Exactly "locked" locks: the first foreground choice; "Locked" and "" stay open.
  ASSERT_NE(p->lockView(0), nullptr);
  // The locked choice's lock takes taps through a single gesture recognizer.
  EXPECT_TRUE(p->lockView(0)->isUserInteractionEnabled());
  EXPECT_EQ(p->lockView(0)->gestureRecognizers().size(), 1u);
  EXPECT_EQ(p->lockView(1), nullptr);
  EXPECT_EQ(p->lockView(2), nullptr);
  EXPECT_EQ(p->lockView(6), nullptr);
  // Positions the list does not hold keep the interface's state.
  ASSERT_NE(p->lockView(3), nullptr);
  EXPECT_FALSE(p->lockView(3)->isUserInteractionEnabled());
  EXPECT_EQ(p->outlet("fourLockImageView"), p->lockView(3));
  EXPECT_EQ(p->outlet("firstWordBackGroundBtn"), &p->foregroundButton(0));

  // The lock's tap names the item at its position of the file's own order.
  p->shareGestureAction(1000);
  // 1000 names file position 0, the item with id 1; 1011 lies beyond the three items and sends a
  // null item.
  p->shareGestureAction(1011);
  ASSERT_EQ(panel->shareRequests.size(), 2u);
  EXPECT_EQ(panel->shareRequests[0].item["id"].asInteger(), 1);
  EXPECT_EQ(panel->shareRequests[0].fileName, "EmojiWord.plist");
  EXPECT_TRUE(panel->shareRequests[1].item.isNull());

  // Foreground action 4 has no item: nothing changes.
  p->foregroundAction(3);
  // The current background symbol keeps its default.
  EXPECT_EQ(p->currentWordBackString(), "\U0001F340");
}

TEST_F(KLEmojiWordViewTest, TheShareUnlockOpensThePackInMemoryOnly) {
  // The app group flag unlocks every choice on this page, while the file on disk still reads
  // "locked".
  platform::SettingsStore::appGroup()->setBool(true, "emojiword");
  auto p = page();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(p->lockView(k), nullptr) << k;
  EXPECT_EQ((*platform::PropertyList::readFile(listPath()))["top"][1]["lock"].asString(), "locked");
}

TEST_F(KLEmojiWordViewTest, AnUnlockTheAppSavesWhileTheKeyboardRunsOpensTheNextPage) {
  ASSERT_NE(page()->lockView(0), nullptr);
  // A second store on the same file stands for the app; after its synchronize, the next page made
  // sees the flag.
  platform::SettingsStore app(platform::SettingsStore::appGroup()->filePath());  // the app
  app.setBool(true, "emojiword");
  ASSERT_TRUE(app.synchronize());
  EXPECT_EQ(page()->lockView(0), nullptr);
}

TEST_F(KLEmojiWordViewTest, RecentCharactersTitleTheWordButtonsAndTheFirstIsDrawn) {
  // Recent characters come from the standard store's "emojiWord" array; 中 is the only glyph with
  // dots in the test table.
  setRecent({"中", "a", "c", "d", "e", "f", "g"});
  auto p = page();
  EXPECT_EQ(p->wordButton(0).title(), "中");
  EXPECT_EQ(p->wordButton(4).title(), "e");
  EXPECT_EQ(p->currentWork(), "中");
  // 中 has every dot set, so all 144 cells show the foreground symbol.
  EXPECT_EQ(p->wordLabel().text(), grid("\U0001F340", "", true));
  const auto& style = p->wordLabel().attributedText()->paragraphStyle();
  EXPECT_EQ(style.lineSpacing, 2.4);
  EXPECT_EQ(style.kerning, 1.0);

  // A new foreground redraws the same glyph; a word without a glyph is all background.
  p->foregroundAction(0);
  // foregroundAction(0) picks B, the newest foreground choice, and draws the same glyph again with
  // it.
  EXPECT_EQ(p->wordLabel().text(), grid("B", "", true));
  p->wordBtnAction(1);
  EXPECT_EQ(p->currentWork(), "a");
  // "a" has no glyph in the table, so every cell shows the background symbol.
  EXPECT_EQ(p->wordLabel().text(), grid("", "\u2744\uFE0F", false));
  EXPECT_TRUE(p->wordButton(1).isSelected());
  EXPECT_FALSE(p->wordButton(0).isSelected());
  p->backgroundAction(1);
  // backgroundAction(1) picks x, the second background choice.
  EXPECT_EQ(p->wordLabel().text(), grid("", "x", false));
}

TEST_F(KLEmojiWordViewTest, BlankTitlesDoNothingButABlankFirstCharacterIsDrawn) {
  // Blank titles: the page still draws the first one, all background, but tapping a blank word
  // button changes no selection.
  setRecent({" ", "\n"});
  auto p = page();
  EXPECT_EQ(p->currentWork(), " ");
  EXPECT_EQ(p->wordLabel().text(), grid("", "\u2744\uFE0F", false));
  p->wordButton(0).setSelected(true);
  p->wordBtnAction(1);
  p->wordBtnAction(0);
  EXPECT_TRUE(p->wordButton(0).isSelected());
  EXPECT_FALSE(p->wordButton(1).isSelected());
}

TEST_F(KLEmojiWordViewTest, OrientationSetsFontAndSpacing) {
  // A large screen is one whose bounds, which turn with the device, are 667 or 736 high.
  struct Case {
    platform::DeviceProfile device;
    bool turned;     // the screen's orientation
    bool landscape;  // what the page is told
    double font, side, top, row, wordTop;
  } cases[] = {
      {platform::DeviceProfile::iPhone6(), false, true, 9, 200, 15, 0, 2},
      {platform::DeviceProfile::iPhone6(), true, true, 4, 120, 15, 0, 2},
      {platform::DeviceProfile::iPhone5(), true, true, 4, 120, 15, 0, 2},
      {platform::DeviceProfile::iPhone5(), false, false, 8, 0, 5, 6, 6},
      {platform::DeviceProfile::iPhone6Plus(), false, false, 10, 0, 5, 6, 6},
  };
  // The first device unturned and told landscape gets font 9 and 200 at the sides. Turned, its
  // bounds are 375 high and so not large, and like the smaller device it gets 4 and 120. Portrait
  // fonts of 8 and 10 follow the screen size.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device.name + (c.turned ? " turned" : "") +
                 (c.landscape ? " landscape" : " portrait"));
    platform::Environment::apply(c.device);
    // Turning the screen swaps its bounds, which decides whether it counts as large.
    if (c.turned) platform::Environment::setOrientation(platform::Orientation::LandscapeLeft);
    auto p = page();
    p->setLandscape(c.landscape);
    EXPECT_EQ(p->wordLabel().font().pointSize, c.font);
    EXPECT_EQ(p->constraint("wordLabelLeftSpace")->constant(), c.side);
    EXPECT_EQ(p->constraint("wordLabelRightSpace")->constant(), c.side);
    EXPECT_EQ(p->constraint("wordLabeTopSpace")->constant(), c.top);
    EXPECT_EQ(p->constraint("backgroundFirstbottomRowSpace")->constant(), c.row);
    EXPECT_EQ(p->constraint("fiveBtnTopContraint")->constant(), c.wordTop);
    // The label row collapses to 0 in landscape and is 8 otherwise.
    EXPECT_EQ(p->constraint("labelRowHeight")->constant(), c.landscape ? 0 : 8);
    EXPECT_FALSE(p->landscape());
  }
}

TEST_F(KLEmojiWordViewTest, SavingNeedsFullAccessAndHidesTheWatermarkAgain) {
  auto p = page();
  p->setFrame({0, 0, 375, 180});
  p->layoutIfNeeded();
  platform::Environment::setFullAccess(false);
  // Without full access: a toast, nothing saved, and the toast gone after 1.5 s.
  p->generatePicture();
  EXPECT_EQ(toasts(*p), std::vector<std::string>{"无法保存图片，请开启完全访问"});
  EXPECT_TRUE(platform::PhotoAlbum::savedImages().empty());
  loop().advance(1.5);
  EXPECT_TRUE(toasts(*p).empty());

  platform::Environment::setFullAccess(true);
  p->generatePicture();
  EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), 1u);
  // The watermark view is hidden again once the picture is saved.
  EXPECT_TRUE(p->waterBackImageView().isHidden());
  EXPECT_EQ(toasts(*p), std::vector<std::string>{"保存图片成功"});
}

TEST(KLEmojiWordMergeTest, RepliesReplaceLocalItemsByPosition) {
  auto b64 = [](const std::string& s) { return platform::Base64::encode(s); };
  PlistValue list = json(kList);
  std::string top;
  // Five reply items for "top", each locked, with base64 content and a null status; a sixth item
  // whose content is not base64 follows them.
  for (int i = 0; i < 5; ++i) {
    top += R"({"id": )" + std::to_string(10 + i) + R"(, "content": ")" +
           b64("T" + std::to_string(i)) + R"(", "lock": "locked", "status": null}, )";
  }
  std::string reply = R"({"code": 1, "msg": null, "data": {"top": [)" + top +
                      R"({"id": 99, "content": "%%"}], "bottom": [{"id": 8, "content": ")" +
                      b64("z") + R"("}]}})";
  // Reply items replace local ones position by position, decoded from base64; the local top has
  // three, so reply items from the fourth on, the bad one included, are never used.
  auto merged = KLEmojiWordView::mergeReply(list, reply);
  ASSERT_TRUE(merged);
  ASSERT_EQ((*merged)["top"].size(), 3u);  // items beyond the local list are dropped
  EXPECT_EQ((*merged)["top"][0]["content"].asString(), "T0");
  EXPECT_EQ((*merged)["top"][2]["id"].asInteger(), 12);
  EXPECT_FALSE((*merged)["top"][0].dictionary()->contains("status"));  // null dropped
  EXPECT_EQ((*merged)["bottom"][0]["content"].asString(), "z");
  // A reply list shorter than the local one leaves the remaining local items as they were.
  EXPECT_EQ((*merged)["bottom"][1], list["bottom"][1]);
  // Keys the reply lacks keep their local values.
  EXPECT_EQ((*merged)["other"].asInteger(), 7);

  // A reply item that does not decode, has no id or an empty one, decodes to nothing or to
  // text holding a NUL byte or another character a list file cannot hold keeps the local item.
  for (const std::string& item :
       {std::string(R"({"id": 1, "content": "not base64!"})"),
        R"({"id": "", "content": ")" + b64("Q") + R"("})", R"({"content": ")" + b64("Q") + R"("})",
        std::string(R"({"id": 1, "content": ""})"),
        R"({"id": 1, "content": ")" + b64(std::string("Q\0", 2)) + R"("})",
        R"({"id": 1, "content": ")" + b64("Q\x1b[2J") + R"("})",
        R"({"id": "1\u0007", "content": ")" + b64("Q") + R"("})"}) {
    SCOPED_TRACE(item);
    // Any such item makes the whole merge give no result, not only that item.
    EXPECT_FALSE(KLEmojiWordView::mergeReply(list, R"({"data": {"top": [)" + item + "]}}"));
  }
  // Replies that are not JSON, not an object, or whose data is not an object holding lists give no
  // result.
  for (const char* text : {"garbage", "[]", R"({"data": []})", R"({"data": {"x": 1}})"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(KLEmojiWordView::mergeReply(list, text));
  }
  // A null local list gives no result either.
  EXPECT_FALSE(KLEmojiWordView::mergeReply(PlistValue(), reply));
}

TEST_F(KLEmojiWordViewTest, UpdatePostsWithoutFieldsAndStoresTheReply) {
  ZiServer server;
  // Points the client at the local server; the one reply carries top[0] as base64 "Q".
  platform::HttpClient::setBaseURL(server.base());
  server.reply(
      {200, "text/plain",
       R"({"data": {"top": [{"id": 9, "content": ")" + platform::Base64::encode("Q") + R"("}]}})"});
  platform::OwnedWork work;
  KLEmojiWordView::updatePlist(KLEmojiUpdateJob::inCurrentHome(work.group()));
  // Posting and writing happen asynchronously, so the loop runs within a time limit until the
  // request arrives and then until the merged list is stored.
  loop().runUntil([&] { return !server.requests().empty(); }, 10);
  loop().runUntil(
      [&] {
        return (*platform::PropertyList::readFile(listPath()))["top"][0]["content"].asString() ==
               "Q";
      },
      30);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Exactly one POST, to this path, with no form fields.
  EXPECT_EQ(requests[0].path, "/v1/emoji/zi.do");
  EXPECT_TRUE(requests[0].fields.empty());
  EXPECT_EQ((*platform::PropertyList::readFile(listPath()))["top"][0]["content"].asString(), "Q");
}

}  // namespace
}  // namespace pavona
