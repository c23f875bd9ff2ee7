#include "platform/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/Utf.h"

namespace pavona::platform {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
// Never destroyed: stores that save their values as the program exits still log through it
// after the statics made after it are gone.
Log::Sink& sink() {
  static auto* s = new Log::Sink;
  return *s;
}
std::atomic<LogLevel> threshold{LogLevel::Info};

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

// Whether a decoded character is written as it is: not one that breaks, turns or hides.
bool showsAsItself(char32_t c) {
  return !Utf::breaksOrTurnsText(c) && !Utf::isFormatCharacter(c) && !Utf::isNoncharacter(c);
}

// Whether escape() would change nothing of the text but its backslashes.
bool isPlainLine(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7f) return false;
      ++i;
      continue;
    }
    const auto decoded = Utf::next(text, i);
    if (!decoded || !showsAsItself(*decoded)) return false;
  }
  return true;
}

}  // namespace

void Log::write(LogLevel level, std::string_view area, std::string_view line) {
  if (level < threshold.load()) return;
  std::lock_guard lock(sinkMutex());
  if (sink()) {
    sink()(level, area, line);
    return;
  }
  print(level, area, line);
}

void Log::print(LogLevel level, std::string_view area, std::string_view line) {
  // A line made of escaped pieces stays as it is; one that is not (a path or an error
  // message holding a newline) is escaped whole rather than split or left to steer.
  std::string escaped;
  if (!isPlainLine(line)) {
    escaped = escape(line, std::string::npos);
    line = escaped;
  }
  std::fprintf(stderr, "[%s] %.*s: %.*s\n", levelName(level), static_cast<int>(area.size()),
               area.data(), static_cast<int>(line.size()), line.data());
}

std::string Log::escape(std::string_view text, std::size_t most) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (out.size() >= most) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t end = i;
    // A byte of an ill-formed sequence is escaped alone, and the next is tried afresh.
    if (const auto decoded = byte >= 0x80 ? Utf::next(text, end) : std::nullopt) {
      const char32_t c = *decoded;
      if (!showsAsItself(c)) {
        // Upper-half controls, separators, invisible format characters (direction marks,
        // zero-width spaces...) and noncharacters as code points.
        out += c > 0xffff ? "\\U" : "\\u";
        for (int shift = c > 0xffff ? 28 : 12; shift >= 0; shift -= 4)
          out += kHex[(c >> shift) & 15];
      } else {
        out += text.substr(i, end - i);
      }
      i = end;
      continue;
    }
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte >= 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += static_cast<char>(byte);
    }
    ++i;
  }
  return out;
}

Log::Sink Log::setSink(Sink s) {
  std::lock_guard lock(sinkMutex());
  Sink previous = std::move(sink());
  sink() = std::move(s);
  return previous;
}

void Log::setMinimumLevel(LogLevel level) { threshold.store(level); }

LogLevel Log::minimumLevel() { return threshold.load(); }

}  // namespace pavona::platform
