/*
 * Tests the update that asks a server for emoji strings or text pictures and merges the reply into
 * a stored plist list. It also tests the reply model's size, depth and id rules. The fixture sends
 * every log line to captured lists, keeping warnings apart, and turns on full access. It points
 * the HTTP client at a scripted server, which answers per path and records each request. update()
 * runs one whole update and waits for its completion, while other tests call mergeReply directly
 * on an in-memory dictionary with no server involved.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/expressions/KLEmojiListUpdate.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/expressions/KLEmojiWordView.h"
#include "platform/Base64.h"
#include "platform/FileManager.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/SettingsStore.h"
#include "tests/keyboard/expressions/ScriptedServer.h"
#include "tests/platform/UiFixture.h"

namespace pavona {
namespace {

using namespace pavona::platform;
using testing::ScriptedServer;
using Dictionary = PlistValue::Dictionary;
using Reply = ScriptedServer::Reply;

std::string b64(const std::string& text) { return Base64::encode(text); }

// Writes count zeros, each followed by a comma; callers close with one more 0, so 40000 gives
// 40001 values.
std::string repeatedZeros(std::size_t count) {
  std::string all;
  for (std::size_t i = 0; i < count; ++i) all += "0,";
  return all;
}

// A stored item as the lists keep it, every member text. lock defaults to "locked", and an empty
// lock is passed where unlocking such an item is checked.
PlistValue stored(const std::string& id, const std::string& content, const std::string& ctime,
                  const std::string& lock = "locked") {
  return Dictionary{{"id", id}, {"content", content}, {"lock", lock}, {"ctime", ctime}};
}

// The emoji strings as the bundle ships them: two locked items, "since" 5.
Dictionary stringList() {
  // "2" is listed before "1" because its ctime "11" is newer than "10". Each call builds a fresh
  // dictionary, so a test that edits one copy leaves the expected value intact.
  return Dictionary{
      {"status", "locked"},
      {"since", 5},
      {"emoji", Dictionary{{"keys", PlistValue::Array{"2", "1"}},
                           {"strings", Dictionary{{"1", stored("1", "(^_^)\\n笑", "10")},
                                                  {"2", stored("2", "(T_T)\\n哭", "11")}}}}}};
}

// The group defaults to "emoji". It must exist and hold a keys array, since array() is
// dereferenced as returned.
std::vector<std::string> keysOf(const PlistValue& list, const std::string& group = "emoji") {
  std::vector<std::string> keys;
  for (const auto& key : *list[group]["keys"].array()) keys.push_back(key.asString());
  return keys;
}

class KLEmojiListUpdateTest : public UiFixture {
 protected:
  KLEmojiListUpdateTest() {
    // The sink and the readers below share logMutex_. The sink it replaces is kept in
    // previousSink_ and restored by the destructor.
    previousSink_ = Log::setSink([this](LogLevel level, std::string_view, std::string_view line) {
      std::lock_guard lock(logMutex_);
      logged_.emplace_back(line);
      if (level == LogLevel::Warning) warnings_.emplace_back(line);
    });
    Environment::setFullAccess(true);
    HttpClient::setBaseURL(server_.base());
  }
  ~KLEmojiListUpdateTest() override { Log::setSink(previousSink_); }

  static void writeList(const KLEmojiListPack& pack, const Dictionary& list) {
    // ASSERT in this helper ends only the helper on failure; the calling test goes on.
    ASSERT_TRUE(PropertyList::writeFile(KLEmojiListUpdate::listPath(pack), list));
  }
  static PlistValue readList(const KLEmojiListPack& pack) {
    // A missing or unreadable list reads as an empty value, so a comparison fails instead of
    // throwing.
    return PropertyList::readFile(KLEmojiListUpdate::listPath(pack)).value_or(PlistValue());
  }
  /// Runs one update to its end against the scripted server.
  void update(const KLEmojiListPack& pack) {
    bool done = false;
    platform::OwnedWork work;
    KLEmojiListUpdate::run(pack, work.group(), [&] { done = true; });
    // done is set by the completion. The main loop is spun until then for at most 60 seconds, and
    // the test fails if it never comes; done and work stay on this frame while the loop waits.
    ASSERT_TRUE(RunLoop::main()->runUntil([&] { return done; }, 60));
  }
  std::vector<std::string> warnings() {
    std::lock_guard lock(logMutex_);
    // A copy is returned so callers compare it outside the lock.
    return warnings_;
  }
  bool logged(const std::string& prefix) {
    std::lock_guard lock(logMutex_);
    for (const auto& line : logged_) {
      // rfind at position 0 matches only lines that begin with prefix.
      if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  ScriptedServer server_;
  Log::Sink previousSink_;
  std::mutex logMutex_;
  std::vector<std::string> logged_;
  std::vector<std::string> warnings_;
};

TEST_F(KLEmojiListUpdateTest, RequestCarriesTheStoredSinceOrNone) {
  const auto& pack = KLEmojiListPack::emojiStrings();
  // The reply carries no data, so neither update changes the list; only the requests are checked.
  server_.script("/v1/emoji/chuan.do", {{200, "text/plain", R"({"code":0})"}});
  writeList(pack, stringList());
  update(pack);
  Dictionary noSince = stringList();
  // The second update has no stored since, so its request must leave the field out.
  noSince.erase("since");
  writeList(pack, noSince);
  update(pack);

  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/v1/emoji/chuan.do");
  // Only the start is compared, so a charset after the type still passes.
  EXPECT_EQ(requests[0].contentType.rfind("application/x-www-form-urlencoded", 0), 0u);
  EXPECT_EQ(requests[0].field("since"), "5");
  EXPECT_FALSE(requests[1].hasField("since"));
}

TEST_F(KLEmojiListUpdateTest, RepliesThatChangeNothing) {
  const auto& pack = KLEmojiListPack::emojiStrings();
  struct Case {
    const char* what;
    Reply reply;
  };
  const std::vector<Case> cases = {
      {"server error", {500, "text/plain", R"({"emoji":[]})"}},
      {"not text/plain", {200, "application/json", R"({"data":{"emoji":[]}})"}},
      {"not JSON", {200, "text/plain", "<html>busy</html>"}},
      {"a JSON array", {200, "text/plain", R"([{"emoji":[{"id":3}]}])"}},
      {"JSON null", {200, "text/plain", "null"}},
      {"payload not an object", {200, "text/plain", R"({"code":0,"data":"none"})"}},
      {"no emoji member", {200, "text/plain", R"({"code":0,"data":{"since":9}})"}},
      {"emoji null", {200, "text/plain", R"({"data":{"emoji":null,"since":9}})"}},
      {"empty emoji, new since", {200, "text/plain", R"({"data":{"emoji":[],"since":9}})"}},
      // Deeper than any reply: refused whole, whatever it would have merged.
      {"nested too deep",
       {200, "text/plain",
        R"({"data":{"emoji":[{"id":3,"content":"eA==","ctime":"1"}],"since":[[[[[[[[9]]]]]]]]}})"}},
      {"a megabyte of [", {200, "text/plain", std::string(1u << 20, '[')}},
      {"a megabyte deep in a reply",
       {200, "text/plain", R"({"data":{"emoji":)" + std::string(1u << 20, '[')}},
      // More than the lists hold: refused before it is read, and whatever it would merge.
      {"a reply past the body cap",
       {200, "text/plain",
        R"({"data":{"emoji":[{"id":3,"content":"eA==","ctime":"1"}],"since":")" +
            std::string(KLEmojiModel::kMaxReplyBytes, 'a') + R"("}})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeList(pack, stringList());
    server_.script(pack.path, {c.reply});
    update(pack);
    // Each case starts from the shipped list and must leave it unchanged. Even "empty emoji, new
    // since" stores no since, unlike the delete-only reply further down, whose since is kept.
    EXPECT_EQ(readList(pack), PlistValue(stringList()));
  }
}

TEST_F(KLEmojiListUpdateTest, MergesItemsAndSkipsWhatCannotBeStored) {
  const auto& pack = KLEmojiListPack::emojiStrings();
  writeList(pack, stringList());
  // Nine items. Item 3 is stored, and one item has no id. Item 1 is not Base64, and item 2 decodes
  // to a byte that is not UTF-8, so both stored items stay. Item 4 has no content, null and 7 are
  // not objects, and "17" then 17 are one item.
  const std::string reply = R"({"code":"0","msg":null,"data":{"since":"s2","emoji":[)"
                            R"({"id":3,"content":")" +
                            b64("(^o^)\\n乐") +
                            R"(","lock":null,"status":null,"tag":"x","ctime":12,"extra":[null,1]},)"
                            R"({"content":")" +
                            b64("no id") +
                            R"(","ctime":"99"},)"
                            R"({"id":"1","content":"not base64!","ctime":"99"},)"
                            R"({"id":"2","content":"/w==","ctime":"99"},)"
                            R"({"id":4,"ctime":"98"},)"
                            R"(null, 7,)"
                            R"({"id":"17","content":")" +
                            b64("a") +
                            R"(","ctime":"9"},)"
                            R"({"id":17,"content":")" +
                            b64("b") + R"(","ctime":"9"}]}})";
  // A charset after text/plain is still taken.
  server_.script(pack.path, {{200, "text/plain; charset=utf-8", reply}});
  update(pack);

  PlistValue list = readList(pack);
  EXPECT_EQ(list["since"], PlistValue("s2"));
  const PlistValue& items = list["emoji"]["strings"];
  // Decoded, nulls dropped, the tag kept (emoji strings keep it), still locked.
  EXPECT_EQ(items["3"], PlistValue(Dictionary{{"id", 3},
                                              {"content", "(^o^)\\n乐"},
                                              {"tag", "x"},
                                              {"ctime", 12},
                                              {"extra", PlistValue::Array{1}}}));
  // Bad Base64 and bytes that are not UTF-8 leave the stored items alone.
  EXPECT_EQ(items["1"], stringList()["emoji"]["strings"]["1"]);
  EXPECT_EQ(items["2"], stringList()["emoji"]["strings"]["2"]);
  EXPECT_TRUE(items["4"].isNull());  // nothing to show
  // 17 and "17" are one item: the later one wins, listed once.
  EXPECT_EQ(items["17"]["content"], PlistValue("b"));
  // Newest first by the text of "ctime": "9" sorts above "12" and "11".
  EXPECT_EQ(keysOf(list), (std::vector<std::string>{"17", "3", "2", "1"}));
  // One warning sums the six refusals by kind. It names item 1, though the item without an id came
  // before it.
  EXPECT_EQ(warnings(),
            std::vector<std::string>{
                "the reply for EmojiString_New.plist: 6 of 9 items not stored (2 that are not "
                "objects; 1 without an id; 2 whose content is not Base64 of UTF-8 text; 1 "
                "without content), the first: item 1"});
}

TEST_F(KLEmojiListUpdateTest, DeletesReplacesAndKeepsSinceWhenTheReplyHasNone) {
  const auto& pack = KLEmojiListPack::emojiStrings();
  writeList(pack, stringList());
  // Item 1 is deleted, the delete of unknown 404 does nothing, and item 2 is replaced; ctime "08"
  // stays text.
  server_.script(
      pack.path,
      {{200, "text/plain",
        R"({"data":{"emoji":[{"id":"1","status":"delete"},{"id":"404","status":"delete"},)"
        R"({"id":"2","content":")" +
            b64("new") + R"(","ctime":"08"}]}})"}});
  update(pack);
  PlistValue list = readList(pack);
  // The reply has no since, so the stored 5 stays, as an integer.
  EXPECT_EQ(list["since"], PlistValue(5));
  EXPECT_TRUE(list["emoji"]["strings"]["1"].isNull());
  EXPECT_EQ(list["emoji"]["strings"]["2"]["content"], PlistValue("new"));
  // A deleted item leaves the keys too, so only "2" is listed.
  EXPECT_EQ(keysOf(list), std::vector<std::string>{"2"});

  // A delete of an unknown item still stores the new "since".
  server_.script(pack.path, {{200, "text/plain",
                              R"({"data":{"emoji":[{"id":"404","status":"delete"}],"since":6}})"}});
  update(pack);
  list = readList(pack);
  EXPECT_EQ(list["since"], PlistValue(6));
  EXPECT_EQ(keysOf(list), std::vector<std::string>{"2"});
}

// Nothing a list file cannot hold is stored (NUL, other control characters, in the text, the
// id, another member or "since"), and the ids the server sent reach the log escaped.
TEST_F(KLEmojiListUpdateTest, ItemsWithAnEmptyIdOrContentOrCharactersAListCannotHoldAreNotStored) {
  const auto& pack = KLEmojiListPack::emojiStrings();
  Dictionary list = stringList();
  // Eight items. The empty id counts as without an id, and "1" with empty content as without
  // content. The a-NUL-b text, the BEL text and the note holding U+0001 count as holding a
  // character a list cannot store. The id with a line break and escape codes is an id not taken,
  // and "@@@" is not Base64, so only item 3 is stored. The since holding ESC is refused as well.
  const std::string reply =
      R"({"data":{"since":"6\u001b","emoji":[{"id":"","content":")" + b64("x") +
      R"(","ctime":"9"},)" + R"({"id":"1","content":"","ctime":"9"},)" +
      R"({"id":"2","content":")" + b64(std::string("a\0b", 3)) + R"(","ctime":"9"},)" +
      R"({"id":"1","content":")" + b64("bell\x07") + R"(","ctime":"9"},)" +
      R"({"id":"2\n[warning] forged\u001b[2J","content":")" + b64("x") + R"(","ctime":"9"},)" +
      R"({"id":"2","content":")" + b64("x") + R"(","ctime":"9","note":"\u0001"},)" +
      R"({"id":"2","content":"@@@","ctime":"9"},)" + R"({"id":"3","content":")" + b64("ok") +
      R"(","ctime":"9"}]}})";
  // mergeReply is called on the dictionary directly, and returns true because item 3 changed the
  // list.
  ASSERT_TRUE(KLEmojiListUpdate::mergeReply(list, reply, pack));
  const PlistValue after(list);
  const PlistValue& items = after["emoji"]["strings"];
  EXPECT_TRUE(items[""].isNull());
  EXPECT_EQ(items["1"], stringList()["emoji"]["strings"]["1"]);
  EXPECT_EQ(items["2"], stringList()["emoji"]["strings"]["2"]);
  EXPECT_EQ(items["3"]["content"], PlistValue("ok"));
  // Nothing else entered: the empty-id item left no "" key.
  EXPECT_EQ(items.size(), 3u);
  EXPECT_EQ(keysOf(after), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(after["since"], PlistValue(5));
  EXPECT_TRUE(PropertyList::isStorable(after));
  // The merged list must still write out as a plist.
  ASSERT_TRUE(PropertyList::writeFile(KLEmojiListUpdate::listPath(pack), after));

  std::lock_guard lock(logMutex_);
  // No captured line holds a raw line break or ESC; the id with them reaches the log escaped.
  for (const auto& line : logged_)
    EXPECT_EQ(line.find_first_of("\n\x1b"), std::string::npos) << line;
  // Exactly one such line, not one per item.
  EXPECT_TRUE(std::count(logged_.begin(), logged_.end(),
                         "the reply for EmojiString_New.plist: 7 of 8 items not stored (1 without "
                         "an id; 1 with an id a list does not take (other than 1 to 64 letters, "
                         "digits, '_' and '-'); 1 whose content "
                         "is not Base64 of UTF-8 text; 1 without content; 3 holding a character a "
                         "list cannot store), the first: item 1") == 1);
}

// A server that sends 2,000 new items at every keyboard appearance.
std::string floodReply(int first, const char* tag) {
  // Ids run n<first> to n<first+1999>. ctime is 200000 plus the index, so later ids are newer, and
  // all are tagged for one group. The reply's since is first.
  std::string items;
  for (int i = first; i < first + 2000; ++i) {
    if (!items.empty()) items += ",";
    items += R"({"id":"n)" + std::to_string(i) + R"(","tag":")" + tag + R"(","content":")" +
             b64("item " + std::to_string(i)) + R"(","ctime":")" + std::to_string(200000 + i) +
             R"("})";
  }
  return R"({"data":{"since":)" + std::to_string(first) + R"(,"emoji":[)" + items + "]}}";
}

TEST_F(KLEmojiListUpdateTest, ListsKeepTheirNewestItemsWhateverTheServerSends) {
  const auto max = KLEmojiListUpdate::kMaxGroupItems;
  struct Case {
    const KLEmojiListPack& pack;
    std::string group;
  };
  for (const Case& c : {Case{KLEmojiListPack::emojiStrings(), "emoji"},
                        Case{KLEmojiListPack::textPictures(), "热门"}}) {
    SCOPED_TRACE(c.pack.listFile);
    Dictionary list;
    // "unused" has ctime "999999", which as text sorts above every flood ctime (for example
    // "206000"). Its absence at the end shows that an item outside the keys is dropped, not kept
    // as newest.
    for (const auto& group : c.pack.groups) {
      // An old item the keys list, and one they do not (unused), in every group.
      list[group] =
          Dictionary{{"keys", PlistValue::Array{"old"}},
                     {c.pack.itemMap, Dictionary{{"old", stored("old", "x", "1")},
                                                 {"unused", stored("unused", "y", "999999")}}}};
    }
    // Four replies of 2000 items with since 0, 2000, 4000 and 6000; after each, the group holds
    // exactly max keys and max items.
    for (int appearance = 0; appearance < 4; ++appearance) {
      ASSERT_TRUE(KLEmojiListUpdate::mergeReply(
          list, floodReply(appearance * 2000, c.group.c_str()), c.pack));
      const PlistValue after(list);
      ASSERT_EQ(after[c.group]["keys"].size(), max);
      ASSERT_EQ(after[c.group][c.pack.itemMap].size(), max);
    }
    // The newest of what the last reply could merge; the old and the unused are gone.
    const PlistValue after(list);
    const PlistValue& group = after[c.group];
    // A reply merges at most max items per group of its pack, counted in reply order. Of the last
    // reply, from n6000 on, only the first max × groups are merged, so the newest kept is n(6000 +
    // max × groups − 1).
    const std::size_t merged = max * c.pack.groups.size();
    EXPECT_EQ(group["keys"][0], PlistValue("n" + std::to_string(6000 + merged - 1)));
    EXPECT_TRUE(group[c.pack.itemMap]["old"].isNull());
    EXPECT_TRUE(group[c.pack.itemMap]["unused"].isNull());
    EXPECT_EQ(after["since"], PlistValue(6000));
  }
}

TEST_F(KLEmojiListUpdateTest, TextPicturesGoToTheGroupTheirTagNames) {
  const auto& pack = KLEmojiListPack::textPictures();
  // The pack starts unlocked, with since "a" and every group empty.
  Dictionary list{{"status", "unlocked"}, {"since", "a"}};
  for (const auto& group : pack.groups) {
    list[group] = Dictionary{{"keys", PlistValue::Array{}}, {"images", Dictionary{}}};
  }
  writeList(pack, list);
  // Item 1 names group 节日. Item 2 names 没有, which is no group of this pack, so it is stored
  // nowhere, as the loop below checks.
  server_.script(
      pack.path,
      {{200, "text/plain",
        R"({"data":{"since":"b","emoji":[{"id":1,"tag":"节日","lock":"locked","content":")" +
            b64("🏮\\n🏮") + R"(","ctime":"1"},{"id":2,"tag":"没有","content":")" + b64("x") +
            R"("}]}})"}});
  update(pack);
  PlistValue after = readList(pack);
  // The pack is unlocked, so the new item is stored unlocked, without its tag.
  EXPECT_EQ(after["节日"]["images"]["1"],
            PlistValue(
                Dictionary{{"id", 1}, {"lock", "unlocked"}, {"content", "🏮\\n🏮"}, {"ctime", "1"}}));
  EXPECT_EQ(keysOf(after, "节日"), std::vector<std::string>{"1"});
  for (const auto& group : pack.groups) {
    if (group != "节日") {
      EXPECT_EQ(after[group]["images"].size(), 0u) << group;
    }
  }
  EXPECT_EQ(after["since"], PlistValue("b"));
}

TEST_F(KLEmojiListUpdateTest, UnlockFlagIsAppliedBeforeTheRequestEvenIfItFails) {
  const auto& pack = KLEmojiListPack::textPictures();
  // The 热门 item is locked and the 群聊 item has an empty lock; both must end unlocked.
  Dictionary list{{"status", "locked"}, {"since", 1}};
  list["热门"] = Dictionary{{"keys", PlistValue::Array{"1"}},
                            {"images", Dictionary{{"1", stored("1", "x", "1")}}}};
  list["群聊"] = Dictionary{{"keys", PlistValue::Array{"2"}},
                            {"images", Dictionary{{"2", stored("2", "y", "2", "")}}}};
  writeList(pack, list);
  // 503 each time, so the request fails in both updates.
  server_.script(pack.path, {{503, "text/plain", "down"}});

  update(pack);  // no flag yet
  EXPECT_EQ(readList(pack)["status"], PlistValue("locked"));
  EXPECT_TRUE(logged("update emoji image error: "));

  SettingsStore::appGroup()->setBool(true, "emojiimage");
  SettingsStore::appGroup()->synchronize();
  // With the emojiimage flag set, the list is unlocked before the request, so the unlock is stored
  // even though the request fails again.
  update(pack);
  PlistValue after = readList(pack);
  EXPECT_EQ(after["status"], PlistValue("unlocked"));
  EXPECT_EQ(after["热门"]["images"]["1"]["lock"], PlistValue("unlocked"));
  EXPECT_EQ(after["群聊"]["images"]["2"]["lock"], PlistValue("unlocked"));
  EXPECT_TRUE(SettingsStore::appGroup()->boolForKey("emojiimage"));  // the flag stays

  // The flag of one pack does not unlock the other.
  Dictionary strings = stringList();
  writeList(KLEmojiListPack::emojiStrings(), strings);
  Dictionary copy = strings;
  // The strings pack reads its own flag, which this fixture never sets, so unlock reports no
  // change.
  EXPECT_FALSE(KLEmojiListUpdate::unlock(copy, KLEmojiListPack::emojiStrings()));
  // Without full access the flag is not read.
  Dictionary locked = list;
  Environment::setFullAccess(false);
  // Same list with the flag still set: without full access, unlock returns false.
  EXPECT_FALSE(KLEmojiListUpdate::unlock(locked, pack));
}

TEST_F(KLEmojiListUpdateTest, AMissingOrBrokenListSendsNothingAndStaysAsItIs) {
  const auto& pack = KLEmojiListPack::emojiStrings();
  // A reply is scripted, but no request may reach it.
  server_.script(pack.path, {{200, "text/plain", R"({"data":{"emoji":[{"id":1}]}})"}});
  update(pack);
  EXPECT_FALSE(FileManager::fileExists(KLEmojiListUpdate::listPath(pack)));
  FileManager::writeAtomically(KLEmojiListUpdate::listPath(pack), "not a plist");
  update(pack);
  // An unreadable file is left byte for byte, and neither update sent a request.
  EXPECT_EQ(FileManager::contentsAtPath(KLEmojiListUpdate::listPath(pack)), "not a plist");
  EXPECT_TRUE(server_.requests().empty());
}

// The merge of ids that would break or turn the text around them: none is stored, and the
// refusal is logged escaped.
// Ids that break or turn the text, read alike though they differ, or name a path are not
// stored; a reply of many such items says so in one line, naming the first escaped.
TEST_F(KLEmojiListUpdateTest, IdsThatBreakOrReadAlikeAreNotStoredAndSaidOnce) {
  const auto& pack = KLEmojiListPack::emojiStrings();
  Dictionary list = stringList();
  // The ids are JSON escapes, decoded by the parser. They cover marks of direction and zero-width
  // marks, line and paragraph separators, noncharacters, tag characters, path parts and a
  // 1000-digit id.
  const std::vector<std::string> refused = {"\\u202egnp.exe",
                                            "line\\nbreak",
                                            "tab\\t",
                                            "\\u007f",
                                            "\\u0085",
                                            "a\\u2028",
                                            "a\\u2029",
                                            "\\u2066x",
                                            "1\\u200e",
                                            "1\\u200f",
                                            "1\\u061c",
                                            "1\\u200b",
                                            "1\\u200c",
                                            "1\\u200d",
                                            "\\ufeff1",
                                            "1\\ufff9",
                                            "1\\ufffb",
                                            "1\\ufffc",
                                            "1\\ufdd0",
                                            "1\\uffff",
                                            "1\U0001FFFE",
                                            "1\U000E0031",
                                            "../../../etc/passwd",
                                            "..\\\\x",
                                            "..",
                                            std::string(1000, '7')};
  std::string items;
  // 158 refused items, as a server once sent, and one that is stored.
  for (std::size_t i = 0; i < 158; ++i) {
    // 158 = 6 × 26 + 2, so each of the 26 ids is sent six or seven times. Only the last item,
    // ok_Id-9, is acceptable.
    items += R"({"id":")" + refused[i % refused.size()] + R"(","content":")" + b64("x") +
             R"(","ctime":"9"},)";
  }
  items += R"({"id":"ok_Id-9","content":")" + b64("x") + R"(","ctime":"9"})";
  ASSERT_TRUE(KLEmojiListUpdate::mergeReply(list, R"({"data":{"emoji":[)" + items + "]}}", pack));
  // ok_Id-9's ctime "9" sorts above "11" and "10".
  EXPECT_EQ(keysOf(PlistValue(list)), (std::vector<std::string>{"ok_Id-9", "2", "1"}));
  // One warning covers all 158 refusals and names the first refused id escaped.
  EXPECT_EQ(warnings(), std::vector<std::string>{
                            "the reply for EmojiString_New.plist: 158 of 159 items not stored "
                            "(158 with an id a list does not take (other than 1 to 64 letters, "
                            "digits, '_' and '-')), the first: item \\u202egnp.exe"});
}

// An id is a text or an integer: true, a real or an array is no id, and is said as one.
TEST_F(KLEmojiListUpdateTest, IdsOfOtherJsonValuesAreNotStored) {
  const auto& pack = KLEmojiListPack::emojiStrings();
  Dictionary list = stringList();
  std::string items;
  // true, 2.5, [1] and {} are counted as ids a list does not take, not as missing ids, and no
  // first item is named; integer 17 is stored.
  for (const char* id : {"true", "2.5", "[1]", "{}"})
    items += R"({"id":)" + std::string(id) + R"(,"content":")" + b64("x") + R"(","ctime":"9"},)";
  items += R"({"id":17,"content":")" + b64("x") + R"(","ctime":"9"})";
  ASSERT_TRUE(KLEmojiListUpdate::mergeReply(list, R"({"data":{"emoji":[)" + items + "]}}", pack));
  EXPECT_EQ(keysOf(PlistValue(list)), (std::vector<std::string>{"17", "2", "1"}));
  EXPECT_EQ(warnings(), std::vector<std::string>{
                            "the reply for EmojiString_New.plist: 4 of 5 items not stored (4 "
                            "with an id a list does not take (other than 1 to 64 letters, "
                            "digits, '_' and '-'))"});
}

// Every reply that is refused in whole or in part says so in one warning line with its
// counts, whichever list it is for and wherever it is refused: items past what a reply
// merges or past the places of a list, replies that never end their lists, that hold more
// values than any list or that are longer than the lists hold.
TEST_F(KLEmojiListUpdateTest, EachRefusedReplySaysSoInOneLineWithCounts) {
  // Builds count items n0 onward, tagged 热门, after the raw text first; a comma goes before an item
  // only when something precedes it.
  auto items = [](std::size_t count, const std::string& first) {
    std::string all = first;
    for (std::size_t i = 0; i < count; ++i) {
      all += std::string(all.empty() ? "" : ",") + R"({"id":"n)" + std::to_string(i) +
             R"(","content":")" + b64("x") + R"(","ctime":"9","tag":"热门"})";
    }
    return R"({"data":{"emoji":[)" + all + "]}}";
  };
  // 100 open arrays, never closed.
  const std::string endless = R"({"data":{"emoji":)" + std::string(100, '[');
  // 40001 numbers in one array.
  const std::string wide = R"({"data":{"emoji":[)" + repeatedZeros(40000) + "0]}}";
  // 9000 items, checked to be past the byte cap.
  const std::string overLong = items(9000, "");
  ASSERT_GT(overLong.size(), KLEmojiModel::kMaxReplyBytes);
  const std::string tooDeep = "JSON text nested more than 8 deep";
  enum class Way { kMerge, kServer, kWords };
  struct Case {
    const char* what;
    Way way;
    const KLEmojiListPack& pack;
    std::string reply;
    std::string line;
  };
  const auto& strings = KLEmojiListPack::emojiStrings();
  const auto& pictures = KLEmojiListPack::textPictures();
  // In "refused and past them", the item without content takes the first of the 200 places, so
  // n199 is the one past the cap.
  const std::vector<Case> cases = {
      {"past the items a reply merges", Way::kMerge, strings, items(205, ""),
       "the reply for EmojiString_New.plist: 5 of 205 items not stored (5 past the first 200, "
       "which are all a reply merges)"},
      {"refused and past them", Way::kMerge, strings, items(200, R"({"id":"a"})"),
       "the reply for EmojiString_New.plist: 2 of 201 items not stored (1 without content; 1 "
       "past the first 200, which are all a reply merges), the first: item a"},
      {"pictures past them", Way::kMerge, pictures, items(1201, ""),
       "the reply for EmojiImage_New.plist: 1 of 1201 items not stored (1 past the first 1200, "
       "which are all a reply merges)"},
      {"never ends its lists", Way::kServer, strings, endless, tooDeep},
      {"never ends, for pictures", Way::kServer, pictures, endless, tooDeep},
      {"more values than a list", Way::kServer, strings, wide,
       "JSON text holding more than 32768 values"},
      {"longer than the lists hold", Way::kServer, strings, overLong,
       "a reply of more than 524288 bytes is more than the lists hold (/v1/emoji/chuan.do); "
       "not read"},
      {"longer, for pictures", Way::kServer, pictures, overLong,
       "a reply of more than 524288 bytes is more than the lists hold (/v1/emoji/hua.do); "
       "not read"},
      {"past the places of the word list", Way::kWords, strings,
       R"({"data":{"top":[)" + std::string(R"({"id":1,"content":")") + b64("a") + R"("},)" +
           R"({"id":2,"content":"%%"},{"id":3,"content":")" + b64("c") + R"("}]}})",
       "the reply for EmojiWord_New.plist: 2 of 3 items not stored (1 without an acceptable id "
       "or text; 1 past the places of the list)"},
      {"word list that never ends", Way::kWords, strings, endless, tooDeep},
      {"not an object", Way::kServer, strings, "[1]",
       "a reply of 3 bytes is not a JSON object; not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(logMutex_);
      // Cleared under the lock so each case sees only its own warnings.
      warnings_.clear();
    }
    // kMerge merges into a list of empty groups; kServer stores the shipped strings list and runs
    // a whole update. kWords merges into a word list of two places, so of its three items id 1 is
    // stored, "%%" is refused and id 3 falls past the places.
    if (c.way == Way::kMerge) {
      Dictionary list;
      for (const auto& group : c.pack.groups)
        list[group] = Dictionary{{"keys", PlistValue::Array{}}, {c.pack.itemMap, Dictionary{}}};
      EXPECT_TRUE(KLEmojiListUpdate::mergeReply(list, c.reply, c.pack));
    } else if (c.way == Way::kServer) {
      writeList(c.pack, stringList());
      server_.script(c.pack.path, {{200, "text/plain", c.reply}});
      update(c.pack);
    } else {
      const PlistValue list(
          Dictionary{{"top", PlistValue::Array{Dictionary{{"id", 7}, {"content", "x"}},
                                               Dictionary{{"id", 8}, {"content", "y"}}}}});
      (void)KLEmojiWordView::mergeReply(list, c.reply);
    }
    // Exactly one warning line per case.
    EXPECT_EQ(warnings(), std::vector<std::string>{c.line});
  }
}

TEST(KLEmojiModelTest, OnlyShortIdsThatReadAsTheyAreAreAcceptable) {
  struct Case {
    std::string id;
    bool acceptable;
  };
  // Acceptable ids are 1 to 64 ASCII letters, digits, '_' and '-': 64 nines pass and 65 do not.
  const std::vector<Case> cases = {
      {"17", true},
      {"a-Z_9", true},
      {"表情", false},
      {"2.5", false},
      {" 17", false},      // a leading space
      {"1\u00a0", false},  // no-break space
      {"1\u3000", false},  // ideographic space
      {"\u3164", false},   // Hangul filler
      {"\u2800", false},   // braille blank
      {"1\ufe0f", false},  // variation selector
      {"1\u0301", false},  // combining mark
      {"%2e%2e%2fx", false},
      {"C:x", false},
      {"👨‍👩‍👧", false},  // joiners: ids are numbers, and joined text reads as one
      {std::string(64, '9'), true},
      {std::string(65, '9'), false},
      {"", false},
      {"../../../etc/passwd", false},
      {"a\\b", false},
      {".", false},
      {"..", false},
      {"1\u200e", false},  // marks of direction
      {"1\u200f", false},
      {"1\u061c", false},
      {"1\u200b", false},  // zero-width space, non-joiner, joiner
      {"1\u200c", false},
      {"1\u200d", false},
      {"\ufeff1", false},  // byte-order mark
      {"1\u00ad", false},  // soft hyphen
      {"1\ufff9", false},  // interlinear annotation marks
      {"1\ufffb", false},
      {"1\ufffc", false},      // object replacement
      {"1\U000E0031", false},  // tag characters
      {"1\U000E0001", false},
      {"\uFFFF", false},  // noncharacters
      {"1\uFDD0", false},
      {"1\uFDEF", false},
      {"1\U0001FFFE", false},
      {"1\U0010FFFF", false},
      {"1\uFFFD", false},
      {"a\nb", false},
      {"\t", false},
      {std::string(1, '\0'), false},
      {"\x1f", false},
      {"\x7f", false},
      {"\u0080", false},
      {"\u009f", false},
      {"\u2028", false},
      {"\u2029", false},
      {"\u202a", false},
      {"\u202e", false},
      {"\u2069", false},
      {"bad\xff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Log::escape(c.id));
    EXPECT_EQ(KLEmojiItemModel::isAcceptableId(c.id), c.acceptable);
  }
}

// Replies of every shape, wide or deep, at growing sizes up to the body cap: each is read,
// or refused by its values, its depth or its size; none is read past those bounds.
TEST(KLEmojiModelTest, RepliesOfAnyShapeAreBoundedUpToTheBodyCap) {
  struct Shape {
    const char* what;
    std::string part;
  };
  const std::vector<Shape> shapes = {
      {"numbers", "0,"},
      {"empty objects", "{},"},
      {"empty arrays", "[],"},
      {"strings", R"("",)"},
      {"items", R"({"id":1,"content":"eA==","lock":"unlocked","ctime":1,"tag":"热门"},)"},
  };
  const std::string head = R"({"code":0,"data":{"emoji":[)", tail = "0]}}";
  for (const Shape& shape : shapes) {
    // Sizes 1024, 4096, 16384, 65536, 262144 and 1048576, up to twice the byte cap.
    for (std::size_t bytes = 1024; bytes <= 2 * KLEmojiModel::kMaxReplyBytes; bytes *= 4) {
      SCOPED_TRACE(std::string(shape.what) + " " + std::to_string(bytes));
      // head is 27 bytes and tail is 4, so numbers at 65536 bytes repeat (65536 − 31) / 2 = 32752
      // times.
      const std::size_t times = (bytes - head.size() - tail.size()) / shape.part.size();
      std::string text = head;
      for (std::size_t i = 0; i < times; ++i) text += shape.part;
      text += tail;
      // Values: the reply, its payload, the array, its members and what each part holds.
      const std::size_t perPart = shape.what == std::string("items") ? 6 : 1;
      // Numbers at 65536 bytes give 3 + 32752 + 2 = 32757 values, within the 32768 the warning
      // test names. At 262144 bytes they exceed it while the text is still under the byte cap.
      const bool fits = text.size() <= KLEmojiModel::kMaxReplyBytes &&
                        3 + (times * perPart) + 2 <= KLEmojiModel::kMaxReplyValues;
      EXPECT_EQ(KLEmojiModel::fromText(text).has_value(), fits);
    }
  }
}

TEST(KLEmojiModelTest, ItemTextsAreDescriptionsOfTheirValues) {
  EXPECT_EQ(KLEmojiItemModel::describe(PlistValue(17)), "17");
  EXPECT_EQ(KLEmojiItemModel::describe(PlistValue("17")), "17");
  EXPECT_EQ(KLEmojiItemModel::describe(PlistValue(2.5)), "2.5");
  // true describes as "1"; null and arrays have no description.
  EXPECT_EQ(KLEmojiItemModel::describe(PlistValue(true)), "1");
  EXPECT_EQ(KLEmojiItemModel::describe(PlistValue()), std::nullopt);
  EXPECT_EQ(KLEmojiItemModel::describe(PlistValue(PlistValue::Array{1})), std::nullopt);

  auto model = KLEmojiModel::fromText(R"({"code":200,"msg":"ok","list":[1],"data":{"a":1}})");
  ASSERT_TRUE(model.has_value());
  // An integer code becomes its text.
  EXPECT_EQ(model->code, "200");
  EXPECT_EQ(model->msg, "ok");
  // "list" fills dataArray and "data" fills dataDic.
  EXPECT_EQ(model->dataArray, (PlistValue::Array{1}));
  EXPECT_EQ(model->dataDic, (Dictionary{{"a", 1}}));
  // A top-level array and unfinished JSON give no model.
  EXPECT_FALSE(KLEmojiModel::fromText("[1,2]").has_value());
  EXPECT_FALSE(KLEmojiModel::fromText("{").has_value());
}

}  // namespace
}  // namespace pavona
