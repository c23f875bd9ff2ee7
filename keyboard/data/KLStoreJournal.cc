#include "keyboard/data/KLStoreJournal.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include <signal.h>
#include <unistd.h>

#include "platform/FileManager.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;
using platform::FileManager;
using platform::Log;

constexpr std::string_view kJournalArea = "store";
constexpr std::string_view kJournalHeader = "pavona kept records 1";
constexpr std::string_view kJournalTrailer = "end ";

// Fields are separated by tabs and records by line breaks: both, and the escape itself, are
// escaped inside a field.
void appendJournalField(std::string& out, std::string_view field) {
  for (char c : field) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

std::optional<std::string> journalField(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::optional<long> journalNumber(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A program of that id runs (it may be another's now: its journal then waits a while more).
bool programRuns(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace

KLStoreJournal::KLStoreJournal(fs::path folder, std::string store)
    : folder_(std::move(folder)), prefix_("." + std::move(store) + ".pending.") {}

fs::path KLStoreJournal::ownPath() const {
  return folder_ / (prefix_ + std::to_string(::getpid()));
}

std::string KLStoreJournal::encode(const std::vector<Record>& records) {
  std::string text(kJournalHeader);
  text += '\n';
  for (const Record& record : records) {
    for (std::size_t i = 0; i < record.size(); ++i) {
      if (i > 0) text += '\t';
      appendJournalField(text, record[i]);
    }
    text += '\n';
  }
  text += kJournalTrailer;
  text += std::to_string(records.size());
  text += '\n';
  return text;
}

bool KLStoreJournal::decode(const std::string& text, std::vector<Record>& records) {
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;  // cut short
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  if (lines.size() < 2 || lines.front() != kJournalHeader ||
      !lines.back().starts_with(kJournalTrailer))
    return false;
  const auto count = journalNumber(lines.back().substr(kJournalTrailer.size()));
  if (!count || static_cast<std::size_t>(*count) != lines.size() - 2) return false;
  std::vector<Record> read;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    Record record;
    std::string_view line = lines[i];
    for (;;) {
      const std::size_t tab = line.find('\t');
      auto field = journalField(line.substr(0, tab));
      if (!field) return false;
      record.push_back(std::move(*field));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    read.push_back(std::move(record));
  }
  for (Record& record : read) records.push_back(std::move(record));
  return true;
}

bool KLStoreJournal::write(const std::vector<Record>& records) {
  const fs::path own = ownPath();
  if (records.empty()) {
    if (written_) FileManager::removeItem(own);
    written_ = false;
    return true;
  }
  fs::path temporary = own;
  temporary += ".tmp";
  if (!platform::FileWriter::writeFile(own, encode(records), temporary)) {
    if (!failedSaid_) {
      Log::warning(kJournalArea, "cannot keep " + own.filename().string() +
                                     ": what is kept lives until this program ends");
    }
    failedSaid_ = true;
    return false;
  }
  written_ = true;
  failedSaid_ = false;
  return true;
}

std::vector<KLStoreJournal::Record> KLStoreJournal::takeIn() {
  std::vector<Record> records;
  const long self = ::getpid();
  for (const std::string& name : FileManager::contentsOfDirectory(folder_)) {
    if (!name.starts_with(prefix_)) continue;
    // ".<store>.pending.<pid>", or ".<pid>.<n>" once claimed by that program.
    std::string_view rest = std::string_view(name).substr(prefix_.size());
    const std::size_t dot = rest.find('.');
    const auto pid = journalNumber(rest.substr(0, dot));
    const std::string_view suffix =
        dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    if (!pid || (!suffix.empty() && !journalNumber(suffix)))
      continue;  // a temporary, a damaged one
    if (*pid == self || programRuns(*pid)) continue;
    // Claimed by renaming it to a name of this process's own: of two programs, one wins.
    const fs::path from = folder_ / name;
    const fs::path claimed =
        folder_ / (prefix_ + std::to_string(self) + "." + std::to_string(taken_.size() + 1));
    std::error_code error;
    if (fs::exists(claimed, error)) continue;
    fs::rename(from, claimed, error);
    if (error) continue;
    const auto text = FileManager::contentsAtPath(claimed);
    if (!text || !decode(*text, records)) {
      const fs::path aside = folder_ / (prefix_ + "damaged." + std::to_string(*pid));
      FileManager::removeItem(aside);
      fs::rename(claimed, aside, error);
      Log::warning(kJournalArea,
                   name + " is damaged: not taken in, kept aside as " + aside.filename().string());
      continue;
    }
    taken_.push_back(claimed);
  }
  return records;
}

void KLStoreJournal::dropTaken() {
  for (const fs::path& path : taken_) FileManager::removeItem(path);
  taken_.clear();
}

}  // namespace pavona
