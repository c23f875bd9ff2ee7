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

// Builds a binary property list by hand from its objects, for shapes our writer never makes:
// shared objects, cycles, bad references. References inside the objects are `refSize` bytes;
// offsets take two bytes once the file outgrows one.
std::string binaryPlist(const std::vector<std::string>& objects, std::uint8_t top = 0,
                        std::uint8_t refSize = 1) {
  std::string out = "bplist00";
  std::vector<std::size_t> at;
  for (const std::string& object : objects) {
    at.push_back(out.size());
    out += object;
  }
  const std::size_t table = out.size();
  const std::uint8_t offsetSize = table > 0xFF ? 2 : 1;
  for (std::size_t offset : at) {
    if (offsetSize == 2) out.push_back(static_cast<char>(offset >> 8));
    out.push_back(static_cast<char>(offset & 0xFF));
  }
  std::string trailer(32, '\0');
  trailer[6] = static_cast<char>(offsetSize);
  trailer[7] = static_cast<char>(refSize);
  trailer[15] = static_cast<char>(objects.size());
  trailer[23] = static_cast<char>(top);
  trailer[30] = static_cast<char>(table >> 8);
  trailer[31] = static_cast<char>(table & 0xFF);
  return out + trailer;
}

// A marker with a length that follows as a two-byte integer object.
std::string longMarker(char kind, std::size_t n) {
  return std::string{kind, '\x11', static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
}

// An array of `n` two-byte references, all to object `ref`.
std::string arrayOfSame(std::size_t n, std::uint8_t ref) {
  std::string out = longMarker('\xAF', n);
  for (std::size_t i = 0; i < n; ++i) out += std::string{'\0', static_cast<char>(ref)};
  return out;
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

  // Small files whose shared objects would be copied into gigabytes: refused, not built.
  const std::string kilobyte = longMarker('\x5F', 1024) + std::string(1024, 'x');
  const struct {
    const char* shape;
    std::vector<std::string> objects;
    std::size_t fileBytes;
  } bombs[] = {
      // 1,024 x 1,024 copies of a 1 KB string: 1 GB.
      {"5 KB to 1 GB", {arrayOfSame(1024, 1), arrayOfSame(1024, 2), kilobyte}, 5 * 1024},
      // 10 x 1,500 x 1,500 copies of a 1 KB string: 23 GB.
      {"8 KB to 23 GB",
       {arrayOfSame(10, 1), arrayOfSame(1500, 2), arrayOfSame(1500, 3), kilobyte},
       8 * 1024},
  };
  for (const auto& bomb : bombs) {
    SCOPED_TRACE(bomb.shape);
    const std::string file = binaryPlist(bomb.objects, 0, 2);
    EXPECT_LE(file.size(), bomb.fileBytes + 512);
    EXPECT_FALSE(PropertyList::parse(file));
  }
  // The same shape within the bounds (10 MB) reads whole.
  std::optional<PlistValue> modest =
      PropertyList::parse(binaryPlist({arrayOfSame(100, 1), arrayOfSame(100, 2), kilobyte}, 0, 2));
  ASSERT_TRUE(modest);
  EXPECT_EQ(modest->size(), 100u);
  EXPECT_EQ((*modest)[99][99].asString().size(), 1024u);
}

// NUL would be cut by the writer; the other characters XML cannot hold would make a file that
// strict readers refuse.
TEST(PropertyListTest, ValuesXmlCannotHoldAreRefusedNotCut) {
  QuietLog quiet;
  TemporaryHome home;
  auto path = home.path() / "list.plist";
  ASSERT_TRUE(PropertyList::writeFile(path, PlistValue(PlistValue::Dictionary{{"k", "old"}})));
  using std::string_literals::operator""s;
  const PlistValue cases[] = {
      PlistValue("a\0b"s),
      PlistValue(PlistValue::Dictionary{{"k", PlistValue::Array{"x", "a\0b"s}}}),
      PlistValue(PlistValue::Dictionary{{"a\0b"s, 1}}),
      PlistValue("\x1b[2Jforged"),
      PlistValue(PlistValue::Array{"ok", "bell\x07"}),
      PlistValue(PlistValue::Dictionary{{"id\x0b", 1}}),
      PlistValue("\xef\xbf\xbe"),  // U+FFFE
      PlistValue("\xef\xbf\xbf"),  // U+FFFF
      PlistValue("\xff not UTF-8"),
  };
  for (const PlistValue& value : cases) {
    EXPECT_FALSE(PropertyList::isStorable(value));
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary})
      EXPECT_EQ(PropertyList::serialize(value, format), "");
    EXPECT_FALSE(PropertyList::writeFile(path, value));
    EXPECT_EQ((*PropertyList::readFile(path))["k"].asString(), "old");
  }
  EXPECT_TRUE(PropertyList::isStorable(sample()));
  EXPECT_TRUE(
      PropertyList::isStorable(PlistValue("tab\tline\nreturn\r del\x7f 表情😀 \xef\xbf\xbd")));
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

// Nesting past the limit is refused where it starts: eight megabytes of "[" cost no more than
// eight bytes of it, and a deep value is never half kept.
TEST(JsonTest, NestingDeeperThanAllowedIsRefusedAsSoonAsItIsSeen) {
  QuietLog quiet;
  auto nested = [](int depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
  };
  EXPECT_TRUE(Json::parse(nested(4, "1"), 4));
  EXPECT_FALSE(Json::parse(nested(5, "1"), 4));
  EXPECT_FALSE(Json::parse(R"({"a":{"b":{"c":{"d":{}}}}})", 4));
  EXPECT_TRUE(Json::parse(R"({"a":[{"b":1},{"c":[2]}]})", 4));
  EXPECT_TRUE(Json::parse(nested(Json::kMaxDepth, "")));
  EXPECT_FALSE(Json::parse(nested(Json::kMaxDepth + 1, "")));
  EXPECT_FALSE(Json::parse(std::string(8u << 20, '['), 8));
  EXPECT_FALSE(Json::parse(std::string(8u << 20, '[')));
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
