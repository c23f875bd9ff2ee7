#include <gtest/gtest.h>

#include "platform/FileManager.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/TemporaryHome.h"

namespace pavona::platform {
namespace {

PlistValue sample() {
  PlistValue::Dictionary inner{{"name", "微笑"}, {"locked", true}};
  PlistValue::Dictionary root{
      {"count", 42},
      {"negative", -7},
      {"big", 5'000'000'000LL},
      {"ratio", 0.25},
      {"title", "表情 😀"},
      {"empty", ""},
      {"when", PlistValue::Date{1'500'000'000}},
      {"bytes", PlistValue::Data{0, 1, 2, 255}},
      {"items", PlistValue::Array{1, "two", PlistValue(inner), PlistValue::Array{}}},
  };
  return PlistValue(root);
}

class QuietLog {
 public:
  QuietLog() : previous_(Log::setSink([](LogLevel, std::string_view, std::string_view) {})) {}
  ~QuietLog() { Log::setSink(previous_); }

 private:
  Log::Sink previous_;
};

TEST(PropertyListTest, RoundTripsEveryTypeInBothFormats) {
  for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
    SCOPED_TRACE(format == PropertyList::Format::Xml ? "xml" : "binary");
    std::string bytes = PropertyList::serialize(sample(), format);
    ASSERT_FALSE(bytes.empty());
    std::optional<PlistValue> back = PropertyList::parse(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
  }
}

TEST(PropertyListTest, ReadsHandWrittenXml) {
  const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<array>
  <dict><key>word</key><string>你好</string><key>n</key><integer>3</integer><key>on</key><false/></dict>
  <real>1.5</real>
  <date>2001-01-01T00:00:10Z</date>
</array>
</plist>)";
  std::optional<PlistValue> v = PropertyList::parse(xml);
  ASSERT_TRUE(v);
  ASSERT_EQ(v->size(), 3u);
  EXPECT_EQ((*v)[0]["word"].asString(), "你好");
  EXPECT_EQ((*v)[0]["n"].asInteger(), 3);
  EXPECT_FALSE((*v)[0]["on"].asBool(true));
  EXPECT_DOUBLE_EQ((*v)[1].asReal(), 1.5);
  ASSERT_TRUE((*v)[2].date());
  EXPECT_DOUBLE_EQ((*v)[2].date()->secondsSince1970, 978307210.0);
  // Missing members and wrong types read as null / fallback.
  EXPECT_TRUE((*v)[0]["absent"].isNull());
  EXPECT_TRUE((*v)[7].isNull());
  EXPECT_EQ((*v)[1].asString("x"), "x");
}

TEST(PropertyListTest, MalformedInputGivesNothing) {
  QuietLog quiet;
  std::string binary = PropertyList::serialize(sample(), PropertyList::Format::Binary);
  const std::string cases[] = {
      "",
      "not a plist",
      "<plist><dict><key>a</key>",
      "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1</integer>",
      binary.substr(0, binary.size() / 2),
      std::string("bplist00") + std::string(40, '\xff'),
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c.substr(0, 30));
    EXPECT_FALSE(PropertyList::parse(c));
  }
}

TEST(PropertyListTest, BinaryKeyWithNulByteDoesNotAbort) {
  QuietLog quiet;
  std::string bytes = PropertyList::serialize(PlistValue(PlistValue::Dictionary{{"中b", 1}}),
                                              PropertyList::Format::Binary);
  // The key is a two-unit UTF-16 string object: 0x62, then 4E2D 0062 big-endian.
  auto at = bytes.find(std::string("\x62\x4e\x2d\x00\x62", 5));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 4] = '\0';                                      // "中" followed by U+0000
  std::optional<PlistValue> v = PropertyList::parse(bytes);  // must return, either way
  if (v) {
    EXPECT_EQ(v->type(), PlistValue::Type::Dictionary);
  }
}

// Builds a binary property list by hand from its objects (one-byte offsets and references),
// for shapes our writer never makes: shared objects, cycles, bad references.
std::string binaryPlist(const std::vector<std::string>& objects, std::uint8_t top = 0) {
  std::string out = "bplist00";
  std::string offsets;
  for (const std::string& object : objects) {
    offsets.push_back(static_cast<char>(out.size()));
    out += object;
  }
  const auto table = static_cast<char>(out.size());
  out += offsets;
  std::string trailer(32, '\0');
  trailer[6] = 1;  // offset size
  trailer[7] = 1;  // reference size
  trailer[15] = static_cast<char>(objects.size());
  trailer[23] = static_cast<char>(top);
  trailer[31] = table;
  return out + trailer;
}

TEST(PropertyListTest, HandBuiltBinaryListsReadSafely) {
  QuietLog quiet;
  using std::string_literals::operator""s;
  // An array holding one string object twice, and a dictionary sharing its key string.
  std::optional<PlistValue> shared = PropertyList::parse(binaryPlist({"\xA2\x01\x01"s, "\x51x"s}));
  ASSERT_TRUE(shared);
  EXPECT_EQ(*shared, PlistValue(PlistValue::Array{"x", "x"}));
  std::optional<PlistValue> dict =
      PropertyList::parse(binaryPlist({"\xD1\x01\x02"s, "\x51k"s, "\x10\x07"s}));
  ASSERT_TRUE(dict);
  EXPECT_EQ((*dict)["k"].asInteger(), 7);

  const std::vector<std::string> broken[] = {
      {"\xA1\x00"s},                   // an array that holds itself
      {"\xD1\x01\x01"s, "\x10\x07"s},  // a key that is not a string
      {"\xA1\x05"s},                   // a reference past the last object
      {"\x58short"s},                  // a string running into the offset table
      {"\xC1\x01"s, "\x10\x01"s},      // a set, which has no value type
  };
  for (const auto& objects : broken) {
    SCOPED_TRACE(objects.front());
    EXPECT_FALSE(PropertyList::parse(binaryPlist(objects)));
  }
}

TEST(PropertyListTest, FilesAreWrittenAtomicallyAndMissingFilesReadAsNothing) {
  TemporaryHome home;
  auto path = home.path() / "sub" / "list.plist";
  EXPECT_FALSE(PropertyList::readFile(path));
  ASSERT_TRUE(PropertyList::writeFile(path, sample(), PropertyList::Format::Binary));
  EXPECT_FALSE(FileManager::fileExists(home.path() / "sub" / "list.plist.tmp"));
  EXPECT_EQ(PropertyList::readFile(path), sample());
}

TEST(JsonTest, ParsesAndSerialisesThroughPlistValues) {
  std::optional<PlistValue> v =
      Json::parse(R"({"code":200,"data":[{"id":1,"c":"5L2g"}],"r":0.5,"n":null,"ok":true})");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["code"].asInteger(), 200);
  EXPECT_EQ((*v)["data"][0]["c"].asString(), "5L2g");
  EXPECT_EQ((*v)["r"].asReal(), 0.5);
  EXPECT_TRUE((*v)["n"].isNull());
  EXPECT_TRUE((*v)["ok"].asBool());
  EXPECT_EQ(Json::parse(Json::serialize(*v)), v);

  QuietLog quiet;
  for (const char* bad : {"", "{", "[1,]", "{\"a\":}", "nul"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Json::parse(bad));
  }
  // Invalid UTF-8 is replaced, never thrown.
  EXPECT_FALSE(Json::serialize(PlistValue("\xff\xfe")).empty());
}

TEST(PlistValueTest, LenientReadsFollowSettingsRules) {
  struct Case {
    PlistValue value;
    std::int64_t integer;
    bool boolean;
  };
  const Case cases[] = {
      {PlistValue(), 0, false},
      {PlistValue(true), 1, true},
      {PlistValue(3.9), 3, true},
      {PlistValue("12"), 12, true},
      {PlistValue("abc"), 0, false},
      {PlistValue("YES"), 0, true},
      {PlistValue(PlistValue::Array{1}), 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.asInteger(), c.integer);
    EXPECT_EQ(c.value.asBool(), c.boolean);
  }
}

}  // namespace
}  // namespace pavona::platform
