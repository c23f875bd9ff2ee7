// Every data builder the build runs, run as the build runs it and cut short halfway through its
// largest output: by the file size limit's signal (a kill) or by the write failing. What it
// leaves must be the old outputs or none, never a torn file, so that make runs it again.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/GeneratedFiles.h"

namespace pavona::tools {
namespace {

namespace fs = std::filesystem;

const std::string kSource = PAVONA_SOURCE_DIR;

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Regular files of a folder by name, with what they hold.
std::map<std::string, std::string> folderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = fileBytes(entry.path());
  return files;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string name = (fs::temp_directory_path() / "pavona-generated-XXXXXX").string();
    path_ = ::mkdtemp(name.data());
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

enum class Cut { None, Killed, Failing };

// Runs argv with no input and its output thrown away (not into a file: the size limit would cut
// that too). With a cut, files grow to `limit` bytes at most: past it a write kills the program
// (the limit's signal as it comes) or fails (the signal ignored). Answers the wait status.
int run(const std::vector<std::string>& argv, Cut cut, rlim_t limit) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (cut != Cut::None) {
      const rlimit size{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &size);
      ::signal(SIGXFSZ, cut == Cut::Killed ? SIG_DFL : SIG_IGN);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

struct Builder {
  const char* name;
  // The command; "IN" stands for the inputs' folder, "OUT" for the output folder.
  std::vector<std::string> argv;
  // Cut halfway through the smallest output instead of the largest, that is in the first one
  // written: skinart paints its hundreds of images for seconds under the sanitizers.
  bool cutEarly = false;
};

void PrintTo(const Builder& builder, std::ostream* out) { *out << builder.name; }

std::string replaced(std::string text, const std::string& key, const std::string& value) {
  const size_t at = text.find(key);
  return at == std::string::npos ? text : text.replace(at, key.size(), value);
}

std::vector<std::string> withFolders(const std::vector<std::string>& argv, const fs::path& in,
                                     const fs::path& out) {
  std::vector<std::string> args;
  for (const std::string& arg : argv)
    args.push_back(replaced(replaced(arg, "IN", in.string()), "OUT", out.string()));
  return args;
}

// The first lines of a file of ours, as a smaller input.
void writeHead(const fs::path& from, const fs::path& to, size_t lines) {
  std::ifstream in(from);
  std::ofstream out(to);
  std::string line;
  for (size_t i = 0; i < lines && std::getline(in, line); ++i) out << line << '\n';
}

// Each output of every rule that writes into the bundle (tools/*/CMakeLists.txt; the agreement
// page is copied by cmake into a temporary and renamed), from inputs small enough to run in a
// blink.
const std::vector<Builder>& builders() {
  static const std::vector<Builder> list = {
      {"dictbuild_dictionary_and_archive",
       {PAVONA_DICTBUILD, "--quiet", "--lexicon", "IN/lexicon.tsv", "--spellings",
        "IN/spellings.txt", "--dict", "OUT/dict_pinyin.dat", "--zip", "OUT/datfile.zip"}},
      {"dictbuild_user_seed", {PAVONA_DICTBUILD, "--user-seed", "OUT/usr_dict.dat"}},
      {"kbdata_pinyin_number", {PAVONA_KBDATA, "pinyin-number", "OUT/pinyin_number.plist"}},
      {"kbdata_en_word", {PAVONA_KBDATA, "en-word", "IN/words.tsv", "OUT/en_word.plist"}},
      {"kbdata_number_frequency",
       {PAVONA_KBDATA, "number-frequency", "IN/lexicon.tsv", "OUT/number_frequency.db"}},
      {"kbdata_first_letter_cache",
       {PAVONA_KBDATA, "first-letter-cache", "IN/lexicon.tsv", "OUT/first_letter_cache"}},
      {"kbdata_hanzi_tables",
       {PAVONA_KBDATA, "hanzi-tables", "IN/customary.tsv", "IN/readings.tsv", "IN/phrases.tsv",
        "OUT/hanzi_pinyin.txt"}},
      {"exprdata_emoji",
       {PAVONA_EXPRDATA, "emoji", PAVONA_EMOJI_TEST, PAVONA_CLDR_ZH, PAVONA_CLDR_ZH_DERIVED,
        "OUT/Emoji_New.plist"}},
      {"exprdata_text_pictures",
       {PAVONA_EXPRDATA, "text-pictures", kSource + "/resources/expressions/text_pictures.tsv",
        "OUT/EmojiImage_New.plist"}},
      {"exprdata_emoji_strings",
       {PAVONA_EXPRDATA, "emoji-strings", kSource + "/resources/expressions/emoji_strings.tsv",
        PAVONA_EMOJI_TEST, "OUT/EmojiString_New.plist"}},
      {"exprdata_emoji_words",
       {PAVONA_EXPRDATA, "emoji-words", kSource + "/resources/expressions/emoji_words.tsv",
        PAVONA_EMOJI_TEST, PAVONA_CLDR_ZH, PAVONA_CLDR_ZH_DERIVED, "OUT/EmojiWord_New.plist"}},
      {"exprdata_hzk12", {PAVONA_EXPRDATA, "hzk12", PAVONA_HZK_FONT, "OUT/HZK12"}},
      {"pinyinfreq", {PAVONA_PINYINFREQ, "IN/lexicon.tsv", "OUT/pinyin_freq.dat"}},
      {"store_seeds",
       {PAVONA_STORE_SEEDS, "--chinese", kSource + "/resources/user_symbol/chinesesymbol.tsv",
        "--english", kSource + "/resources/user_symbol/englishsymbol.tsv", "--out", "OUT"}},
      {"skinart", {PAVONA_SKINART, "OUT"}, true},
  };
  return list;
}

class GeneratedFilesTest : public ::testing::TestWithParam<Builder> {
 protected:
  static void SetUpTestSuite() {
    inputs_ = new ScratchFolder;
    const fs::path in = inputs_->path();
    // The engine fixture's lines before its deliberately bad ones.
    writeHead(kSource + "/tests/engine/fixtures/small_lexicon.tsv", in / "lexicon.tsv", 52);
    fs::copy_file(kSource + "/resources/dict/spellings.txt", in / "spellings.txt");
    writeHead(kSource + "/resources/english/words.tsv", in / "words.tsv", 2000);
    for (const char* table : {"customary.tsv", "readings.tsv", "phrases.tsv"})
      writeHead(kSource + "/resources/unihan/" + table, in / table, 3000);
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }
  int run(const fs::path& out, Cut cut = Cut::None, rlim_t limit = 0) {
    return tools::run(withFolders(GetParam().argv, inputs_->path(), out), cut, limit);
  }

  static ScratchFolder* inputs_;
};

ScratchFolder* GeneratedFilesTest::inputs_ = nullptr;

TEST_P(GeneratedFilesTest, ABuilderCutShortLeavesTheOldOutputsOrNone) {
  ScratchFolder made;
  ASSERT_EQ(run(made.path()), 0);
  const auto outputs = folderFiles(made.path());
  ASSERT_FALSE(outputs.empty());
  size_t smallest = SIZE_MAX, largest = 0;
  for (const auto& [name, bytes] : outputs) {
    smallest = std::min(smallest, bytes.size());
    largest = std::max(largest, bytes.size());
  }
  const size_t limit = (GetParam().cutEarly ? smallest : largest) / 2;
  ASSERT_GE(limit, 1u);

  struct Case {
    Cut cut;
    bool old;  // old outputs there before
  };
  for (const Case& c : {Case{Cut::Killed, true}, Case{Cut::Failing, false}}) {
    SCOPED_TRACE(std::string(c.cut == Cut::Killed ? "killed" : "failing") +
                 (c.old ? ", old outputs there" : ", no outputs yet"));
    ScratchFolder folder;
    std::map<std::string, std::string> before;
    if (c.old) {
      for (const auto& [name, bytes] : outputs) {
        before[name] = "old " + name;
        std::ofstream(folder.path() / name, std::ios::binary) << before[name];
      }
    }
    const int status = run(folder.path(), c.cut, limit);
    if (c.cut == Cut::Killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    }
    // A temporary of the killed run may stay beside them (the next run removes it); no output
    // is touched.
    auto after = folderFiles(folder.path());
    std::erase_if(after,
                  [](const auto& file) { return file.first.find(".tmp.") != std::string::npos; });
    EXPECT_EQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBuilder, GeneratedFilesTest, ::testing::ValuesIn(builders()),
                         [](const auto& info) { return std::string(info.param.name); });

// The outputs are dated when the builder started: an input replaced while it ran stays newer
// than what was made from the old one.
TEST(GeneratedFilesHelperTest, OutputsAreDatedWhenTheBuilderStarted) {
  ScratchFolder folder;
  const fs::path input = folder.path() / "input";
  const fs::path output = folder.path() / "output";
  std::string error;
  GeneratedFiles outputs;
  ASSERT_TRUE(outputs.write(output, "made from the old input", &error)) << error;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ofstream(input) << "replaced meanwhile";
  ASSERT_TRUE(outputs.commit(&error)) << error;
  EXPECT_LT(fs::last_write_time(output), fs::last_write_time(input));
  EXPECT_EQ(fileBytes(output), "made from the old input");
}

// A temporary left by a killed run goes with the next run that writes the same output; one of a
// run still going stays.
TEST(GeneratedFilesHelperTest, TemporariesOfKilledRunsAreRemoved) {
  ScratchFolder folder;
  const fs::path output = folder.path() / "output.db";
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string goneName = "output.db.tmp." + std::to_string(gone);
  const std::string liveName = "output.db.tmp." + std::to_string(::getppid());
  for (const std::string& name : {goneName, goneName + "-journal", liveName})
    std::ofstream(folder.path() / name) << "left";
  std::string error;
  GeneratedFiles outputs;
  ASSERT_TRUE(outputs.write(output, "new", &error)) << error;
  ASSERT_TRUE(outputs.commit(&error)) << error;
  const auto files = folderFiles(folder.path());
  EXPECT_EQ(files, (std::map<std::string, std::string>{{liveName, "left"}, {"output.db", "new"}}));
}

}  // namespace
}  // namespace pavona::tools
