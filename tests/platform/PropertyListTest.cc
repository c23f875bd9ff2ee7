#include <gtest/gtest.h>

#include "platform/BinaryPlistReader.h"
#include "platform/FileManager.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/TemporaryHome.h"
#include "tests/platform/BinaryPlistFixture.h"

namespace pavona::platform {
namespace {

using test::arrayOfSame;
using test::binaryPlist;
using test::longMarker;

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

// What the object view hands out of object 0 of a hand-built list, or "refused".
std::string describe(std::string_view file) {
  const auto objects = BinaryPlistReader::Objects::open(file);
  if (!objects) return "no list";
  BinaryPlistReader::Objects::Object o;
  if (!objects->object(0, o)) return "refused";
  using Kind = BinaryPlistReader::Objects::Kind;
  auto refs = [&](std::uint64_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += " " + std::to_string(objects->ref(o, i));
    return out;
  };
  switch (o.kind) {
    case Kind::Simple:
      return "simple " + std::to_string(o.info);
    case Kind::Integer:
      return "integer " + std::to_string(objects->integer(o));
    case Kind::Uid:
      return "uid " + std::to_string(objects->integer(o));
    case Kind::Real:
    case Kind::Date:
      return "bits " + std::to_string(o.length) + " " + std::to_string(objects->bits(o));
    case Kind::Data:
    case Kind::Ascii:
    case Kind::Utf8:
      return "bytes " + std::string(objects->bytes(o));
    case Kind::Utf16: {
      std::string units;
      for (std::size_t i = 0; i < o.length; ++i) units += static_cast<char>(objects->unit(o, i));
      return "utf16 " + units;
    }
    case Kind::Array:
    case Kind::Set:
      return "refs" + refs(o.length);
    case Kind::Dictionary:
      return "entries " + std::to_string(o.length) + refs(2 * o.length);
  }
  return "?";
}

// The view the word list reads through takes every kind as the tree reader does, and hands out
// nothing whose contents run past the objects (into the offset table).
TEST(PropertyListTest, TheObjectViewReadsEveryKindWithinTheObjects) {
  using std::string_literals::operator""s;
  const struct {
    std::vector<std::string> objects;
    std::string expected;
  } cases[] = {
      {{"\x09"s}, "simple 9"},
      {{"\x10\x7F"s}, "integer 127"},
      {{"\x11\x12\x34"s}, "integer 4660"},
      {{"\x12\xFF\xFF\xFF\xFF"s}, "integer 4294967295"},   // 4 bytes unsigned
      {{"\x13"s + std::string(8, '\xFF')}, "integer -1"},  // 8 signed
      {{"\x14"s + std::string(15, '\x01') + "\x05"s}, "integer 72340172838076677"},  // low half
      {{"\x15"s + std::string(32, '\0')}, "refused"},
      {{"\x13\x00\x00"s}, "refused"},  // runs into the offset table
      {{"\x81\x01\x02"s}, "uid 258"},
      {{"\x22\x3F\x80\x00\x00"s}, "bits 4 1065353216"},
      {{"\x23"s + std::string(8, '\0')}, "bits 8 0"},
      {{"\x21\x00\x00"s}, "refused"},
      {{"\x33"s + std::string(8, '\0')}, "bits 8 0"},
      {{"\x32\x00\x00\x00\x00"s}, "refused"},
      {{"\x53"
        "abc"s},
       "bytes abc"},
      {{"\x5F\x10\x03"
        "abc"s},
       "bytes abc"},  // the length in an integer after the marker
      {{"\x5F\x10\x04"
        "abc"s},
       "refused"},  // one byte too long
      {{"\x5F\x20\x03"
        "abc"s},
       "refused"},                                         // the length not an integer
      {{"\x5F\x14"s + std::string(16, '\0')}, "refused"},  // nor one of 16 bytes
      {{"\x5F\x13\x7F"s + std::string(7, '\xFF')}, "refused"},
      {{"\x43\x01\x02\x03"s}, "bytes \x01\x02\x03"s},
      {{"\x72\xC3\xA9"s}, "bytes \xC3\xA9"s},
      {{"\x62\x00\x41\x00\x42"s}, "utf16 AB"},
      {{"\x62\x00\x41\x00"s}, "refused"},
      {{"\xA2\x01\x00"s, "\x51x"s}, "refs 1 0"},  // references are checked when followed
      {{"\xC1\x01"s, "\x51x"s}, "refs 1"},
      {{"\xA3\x00\x00"s}, "refused"},
      {{"\xD1\x01\x02"s, "\x51k"s, "\x10\x07"s}, "entries 1 1 2"},
      {{"\xD2\x00\x00\x00"s}, "refused"},  // four references needed
      {{"\x90"s}, "refused"},
      {{"\xB0"s}, "refused"},
      {{"\xE0"s}, "refused"},
      {{"\xF0"s}, "refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(describe(binaryPlist(c.objects)), c.expected);
  }
  // References of two bytes, and lists whose offsets take two bytes.
  EXPECT_EQ(describe(binaryPlist({"\xA2\x00\x01\x01\x02"s, "\x51x"s}, 0, 2)), "refs 1 258");
  const std::string far = binaryPlist({"\x5F\x11\x01\x2C"s + std::string(300, 'y'), "\x09"s});
  EXPECT_EQ(describe(far).size(), 6u + 300u);
  // No object past the last, and none whose offset points outside the objects.
  std::string file = binaryPlist({"\x09"s});
  const auto objects = BinaryPlistReader::Objects::open(file);
  ASSERT_TRUE(objects);
  BinaryPlistReader::Objects::Object o;
  EXPECT_FALSE(objects->object(1, o));
  for (char offset : {'\x00', '\x07', '\x09', '\xFF'}) {
    file[9] = offset;  // the offset table follows the one-byte object
    SCOPED_TRACE(static_cast<int>(offset));
    EXPECT_EQ(describe(file), "refused");
  }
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
