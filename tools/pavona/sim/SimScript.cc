/*
 * Turns a simulator script into a list of SimStep values, or into the first error, which names the
 * step by its number and its escaped token. The script is checked as UTF-8 first, then cut into
 * tokens at spaces, tabs and newlines. Each token is split at its first colons into a verb, an
 * argument and a rest. Each verb checks its own arguments, and key points "@X,Y" are read here so
 * a bad point fails the parse rather than a later run. Parsing stops at the first fault, and any
 * steps already read are kept in the result beside the error.
 */
#include "tools/pavona/sim/SimScript.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/Log.h"
#include "platform/Utf.h"

namespace pavona::sim {
namespace {

// Cuts at no more than maxParts - 1 colons and leaves the rest whole in the last part: with 3,
// "swipe:a:b:c" gives "swipe", "a", "b:c" and "tap::" gives "tap", "", "". A token with no colon
// comes back as one part.
std::vector<std::string_view> splitColon(std::string_view token, std::size_t maxParts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < maxParts) {
    auto colon = token.find(':');
    if (colon == std::string_view::npos) break;
    parts.push_back(token.substr(0, colon));
    token.remove_prefix(colon + 1);
  }
  parts.push_back(token);
  return parts;
}

// The whole text must be a number: "1.5s" and "" fail, because from_chars stops early or reads
// nothing. NaN, infinity, negatives and anything above 3600 are refused too.
std::optional<double> parseSeconds(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0 ||
      value > 3600) {
    return std::nullopt;
  }
  return value;
}

// Digits only, with nothing left over; a value too big for int makes from_chars report out of
// range, so it fails too.
std::optional<int> parseIndex(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// The offset of the first byte that does not belong to a UTF-8 character, if any.
std::optional<std::size_t> firstNonUtf8Byte(std::string_view text) {
  // On a bad byte this returns at once. It reports either the lead byte itself or the first byte
  // after the part of a character that was read.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (platform::Utf::next(text, at)) continue;
    // The walk took the longest start of a character: the byte after it breaks it, unless the
    // text ends inside it or the first byte begins no character.
    const auto lead = static_cast<unsigned char>(text[start]);
    // 0xC2 to 0xF4 is the range of lead bytes that start a multi-byte UTF-8 sequence.
    const bool begins = lead >= 0xC2 && lead <= 0xF4;
    return at == text.size() || !begins ? start : at;
  }
  return std::nullopt;
}

// Only these three separate steps, so a carriage return stays inside a token.
constexpr std::string_view kSpaces = " \t\n";

bool isSpace(char c) { return kSpaces.find(c) != std::string_view::npos; }

// How many steps end before byte `at` of `script` (a step being a run of non-spaces).
std::size_t stepsBefore(std::string_view script, std::size_t at) {
  // A token ends at i when the next byte is a space or the script ends. In "ab cd" with at = 4,
  // only the token ending at i = 1 counts, giving 1, so the error names step 2.
  std::size_t steps = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (!isSpace(script[i]) && (i + 1 == script.size() || isSpace(script[i + 1]))) ++steps;
  }
  return steps;
}

}  // namespace

// Needs at least one byte after '@', so a key titled "@" is tapped by its title.
bool isKeyPoint(std::string_view key) { return key.size() > 1 && key[0] == '@'; }

// Both numbers must fill their side of the first comma exactly: "@1,2,3" fails because y stops at
// the second comma, and "@,5" fails because x is empty.
std::optional<std::pair<double, double>> keyPoint(std::string_view key) {
  if (!isKeyPoint(key)) return std::nullopt;
  const std::size_t comma = key.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  double x = 0, y = 0;
  const char* middle = key.data() + comma;
  const char* last = key.data() + key.size();
  const auto [xEnd, xError] = std::from_chars(key.data() + 1, middle, x);
  const auto [yEnd, yError] = std::from_chars(middle + 1, last, y);
  if (xError != std::errc() || yError != std::errc() || xEnd != middle || yEnd != last ||
      !std::isfinite(x) || !std::isfinite(y))
    return std::nullopt;
  return std::pair{x, y};
}

SimScriptResult parseSimScript(std::string_view script) {
  SimScriptResult result;
  // Checked before tokenizing, so the error can still name the step holding the byte.
  if (auto bad = firstNonUtf8Byte(script)) {
    char byte[8];
    // "0xFF" plus its terminator fits in 8 bytes.
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(script[*bad]));
    result.error = "the script is not UTF-8 text: byte " + std::string(byte) + " in step " +
                   std::to_string(stepsBefore(script, *bad) + 1);
    return result;
  }
  std::size_t pos = 0;
  std::size_t number = 0;
  while (pos < script.size()) {
    if (isSpace(script[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = script.find_first_of(kSpaces, pos);
    if (end == std::string_view::npos) end = script.size();
    const std::string_view token = script.substr(pos, end - pos);
    ++number;
    // Captures the current number and token, so every message names the step being parsed.
    auto fail = [&](const std::string& why) {
      result.error =
          "step " + std::to_string(number) + " \"" + platform::Log::escape(token) + "\": " + why;
    };
    SimStep step;
    step.number = number;
    // Three parts at most: verb, argument, and a rest that may itself hold colons.
    const auto parts = splitColon(token, 3);
    const std::string_view verb = parts[0];
    const std::string_view arg = parts.size() > 1 ? parts[1] : std::string_view{};
    // Any token without a colon, such as "tap" or "wait", types its letters. The one exception is
    // "rotate", which flips the device.
    if (parts.size() == 1 && verb != "rotate") {
      step.kind = SimStep::Kind::Type;
      step.text = verb;
    } else if (verb == "tap" || verb == "type" || verb == "shot" || verb == "double" ||
               verb == "press") {
      // "tap:a:b" gives text "a:b", and "tap::" gives ":", since everything after the first colon
      // is taken.
      if (arg.empty() || parts.size() > 2) {
        // A colon inside the argument belongs to it ("tap::" taps the colon key).
        step.text = std::string(token.substr(verb.size() + 1));
      } else {
        step.text = std::string(arg);
      }
      if (step.text.empty()) {
        fail("needs an argument");
        return result;
      }
      step.kind = verb == "tap"      ? SimStep::Kind::Tap
                  : verb == "type"   ? SimStep::Kind::Type
                  : verb == "double" ? SimStep::Kind::DoubleTap
                  : verb == "press"  ? SimStep::Kind::Press
                                     : SimStep::Kind::Shot;
    } else if (verb == "pick") {
      // Everything after "pick:", so "pick:=a:b" looks for the candidate "a:b".
      const std::string_view rest = token.substr(verb.size() + 1);
      if (!rest.empty() && rest[0] == '=') {
        step.kind = SimStep::Kind::PickText;
        step.text = std::string(rest.substr(1));
        if (step.text.empty()) {
          fail("needs the candidate's text after '='");
          return result;
        }
      } else if (auto index = parseIndex(rest)) {
        step.kind = SimStep::Kind::Pick;
        step.index = *index;
      } else {
        fail("needs a candidate number (0 is the first) or =TEXT");
        return result;
      }
    } else if (verb == "hold") {
      step.kind = SimStep::Kind::Hold;
      step.text = std::string(arg);
      // One second unless a third part is given; "hold:a:" has an empty third part and fails the
      // seconds check.
      step.seconds = 1;
      if (parts.size() == 3) {
        auto seconds = parseSeconds(parts[2]);
        if (!seconds) {
          fail("the hold time must be seconds between 0 and 3600");
          return result;
        }
        step.seconds = *seconds;
      }
      if (step.text.empty()) {
        fail("needs a key");
        return result;
      }
    } else if (verb == "swipe") {
      step.kind = SimStep::Kind::Swipe;
      step.text = std::string(arg);
      // A swipe without a third part gets an empty direction, which fails the check below.
      step.direction = parts.size() == 3 ? std::string(parts[2]) : "";
      if (step.text.empty() || (step.direction != "left" && step.direction != "right" &&
                                step.direction != "up" && step.direction != "down")) {
        fail("needs a key and a direction: swipe:KEY:left|right|up|down");
        return result;
      }
    } else if (verb == "rotate") {
      step.kind = SimStep::Kind::Rotate;
      step.text = std::string(arg);
      // "rotate" alone turns the device; "rotate:" names no way to turn it.
      if (parts.size() > 2 ||
          (parts.size() == 2 && step.text != "landscape" && step.text != "portrait")) {
        fail("turns the device: rotate, rotate:landscape or rotate:portrait");
        return result;
      }
    } else if (verb == "lift") {
      if (arg != "all" || parts.size() > 2) {
        fail("lifts every finger: lift:all");
        return result;
      }
      step.kind = SimStep::Kind::Lift;
    } else if (verb == "host") {
      if ((arg != "hide" && arg != "show") || parts.size() > 2) {
        fail("the host hides or shows the keyboard: host:hide or host:show");
        return result;
      }
      step.kind = arg == "hide" ? SimStep::Kind::Hide : SimStep::Kind::Show;
    } else if (verb == "wait") {
      step.kind = SimStep::Kind::Wait;
      // "wait:" gives an empty argument, which parseSeconds refuses.
      auto seconds = parseSeconds(arg);
      if (!seconds) {
        fail("needs seconds between 0 and 3600");
        return result;
      }
      step.seconds = *seconds;
    } else {
      fail(
          "unknown step (known: tap type pick hold swipe rotate wait shot double press lift host)");
      return result;
    }
    // A point is read here, with the rest of the script: one that does not read is the
    // script's fault, not a key the keyboard lacks.
    const bool takesKey = step.kind == SimStep::Kind::Tap || step.kind == SimStep::Kind::Hold ||
                          step.kind == SimStep::Kind::Swipe ||
                          step.kind == SimStep::Kind::DoubleTap ||
                          step.kind == SimStep::Kind::Press;
    if (takesKey && isKeyPoint(step.text) && !keyPoint(step.text)) {
      fail("a point of the keyboard is @X,Y, two numbers, e.g. @100,50");
      return result;
    }
    result.steps.push_back(std::move(step));
    // The next loop pass skips the separator that ended this token.
    pos = end;
  }
  return result;
}

// The verbs listed here match the ones the parser accepts and names in its unknown-step message.
std::string simScriptHelp() {
  return "A script is steps separated by spaces:\n"
         "  tap:KEY            tap a key by its title (a, 确定, 符), or #TAG, or space, return,\n"
         "                     backspace; picture keys by name: 中 (or 英, the Chinese/English\n"
         "                     key), shift, globe, and on the bar emoji, settings, hide,\n"
         "                     expand (the list's open and close key); a list cell by its\n"
         "                     caption (嘿嘿); or @X,Y, the point X,Y of the keyboard\n"
         "  double:KEY         tap a key twice quickly\n"
         "  type:LETTERS       tap the key of each letter or digit (a bare word does the same);\n"
         "                     on the keypad a digit is the key of its letters (6 is MNO)\n"
         "  pick:N             tap candidate N of the candidate bar (0 is the first)\n"
         "  pick:=TEXT         tap the candidate showing TEXT\n"
         "  hold:KEY[:SECONDS] hold a key (1 s by default)\n"
         "  swipe:KEY:DIR      swipe from a key left, right, up or down\n"
         "  press:KEY          put a finger down on a key and keep it there\n"
         "  lift:all           lift every finger still down\n"
         "  host:hide          the host dismisses the keyboard; host:show brings it back\n"
         "  rotate[:landscape|portrait]  turn the device\n"
         "  wait:SECONDS       let time pass\n"
         "  shot:FILE          paint the keyboard now\n"
         "Example: pavona sim --script \"nihao pick:0 tap:space\"\n";
}

}  // namespace pavona::sim
