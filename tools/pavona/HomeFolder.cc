#include "tools/pavona/HomeFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "keyboard/data/KLResourceManager.h"
#include "platform/FileManager.h"
#include "platform/Log.h"

namespace pavona::tools {
namespace {

namespace fs = std::filesystem;
using platform::Log;
using platform::LogLevel;

// From here on, lines about files of the read-only home are dropped: each names a write the
// home refused, which the warning already said.
void quietWritesInto(const fs::path& home) {
  if (Log::minimumLevel() <= LogLevel::Info) return;  // --verbose shows everything
  const std::string path = home.string();
  Log::setSink([path](LogLevel level, std::string_view area, std::string_view line) {
    if (line.find(path) == std::string_view::npos) Log::print(level, area, line);
  });
}

}  // namespace

int writeErrorIn(const fs::path& folder) {
  // Something standing at the probe's name (a folder, a file, a link) says nothing about the
  // folder: the probe takes another name then.
  const std::string stem = ".pavona-write-check-" + std::to_string(getpid());
  for (int attempt = 0;; ++attempt) {
    const fs::path probe = folder / (attempt == 0 ? stem : stem + "." + std::to_string(attempt));
    const int fd =
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST && attempt < 64) continue;
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
  }
}

bool prepareHomeFolder(std::string_view command) {
  const std::string prefix =
      command.empty() ? std::string("pavona: ") : "pavona " + std::string(command) + ": ";
  // Without one named, the program would keep what it learns where no later run finds it.
  if (!platform::FileManager::homeDirectoryNamed()) {
    std::cerr << prefix
              << "no home folder: PAVONA_HOME, XDG_DATA_HOME and HOME are all unset or empty; "
                 "give one with --home DIR\n";
    return false;
  }
  const fs::path home = platform::FileManager::homeDirectory();
  const std::string another = "; give another with --home DIR";
  std::error_code ec;
  const std::string shown = Log::escape(home.string(), Log::kWholePath);
  if (fs::exists(home, ec) && !fs::is_directory(home, ec)) {
    std::cerr << prefix << "the home folder " << shown << " is a file, not a folder" << another
              << "\n";
    return false;
  }
  // Another program started on the same fresh home may make it first: false then, and no
  // error, so what counts is whether a folder stands there after.
  if (!fs::is_directory(home, ec) && !fs::create_directories(home, ec) &&
      (ec || !fs::is_directory(home, ec))) {
    std::cerr << prefix << "cannot create the home folder " << shown << ": " << ec.message()
              << another << "\n";
    return false;
  }
  const int writeError = writeErrorIn(home);
  if (writeError == 0) return true;
  const std::string why = std::strerror(writeError);
  // First, so that no line about a file of the home comes before the one about the home.
  quietWritesInto(home);
  // Installed already: what is there can be read, only nothing new can be stored. A settings
  // file that does not read loses the data version, not the data.
  const fs::path documents = home / "Documents";
  const bool installed =
      fs::is_directory(documents, ec) && (KLResourceManager::sharedManager()->isDateNew() ||
                                          (fs::exists(documents / "usr_dict.dat", ec) &&
                                           fs::exists(documents / "dict_pinyin.dat", ec)));
  if (!installed) {
    std::cerr << prefix << "cannot write into the home folder " << shown << " (" << why << ")"
              << another << "\n";
    return false;
  }
  std::cerr << prefix << "the home folder " << shown
            << " is read-only: learning and settings are off\n";
  return true;
}

}  // namespace pavona::tools
