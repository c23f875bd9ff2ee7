#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pavona::sim {

/// One step of a simulator script.
struct SimStep {
  enum class Kind {
    Tap,        // tap the key with this title, or "#TAG"
    Type,       // tap the key of each letter or digit in turn
    Pick,       // tap candidate number N of the visible candidate list (0 = the first)
    PickText,   // tap the visible candidate showing this text
    Hold,       // hold a key for `seconds`
    Swipe,      // swipe from a key in `direction`
    Rotate,     // turn the device: "landscape", "portrait", or empty to flip
    Wait,       // let `seconds` pass on the main loop
    Shot,       // paint the keyboard now into `text` (a PNG path)
    DoubleTap,  // two quick taps on a key
    Press,      // a finger goes down on a key and stays there
    Lift,       // every finger still down comes up where it is
    Hide,       // the host dismisses the keyboard
    Show,       // the host shows it again
  };
  Kind kind = Kind::Tap;
  std::string text;  // key title or "#TAG", letters to type, candidate text, rotation, path
  int index = 0;
  double seconds = 0;
  std::string direction;   // "left", "right", "up", "down"
  std::size_t number = 0;  // its place in the script, from 1, for messages
};

/// The outcome of parsing: the steps, or the first error naming its token and its step number.
struct SimScriptResult {
  std::vector<SimStep> steps;
  std::optional<std::string> error;
};

/// Parses a script of space-separated steps:
///   tap:KEY  type:LETTERS  pick:N  pick:=TEXT  hold:KEY[:SECONDS]  swipe:KEY:DIRECTION
///   rotate[:landscape|portrait]  wait:SECONDS  shot:FILE  double:KEY  press:KEY
///   lift:all  host:hide  host:show
/// KEY is a key's title ("a", "space", "确定"), "#TAG" (a view tag) or "@X,Y" (a point in
/// the keyboard's coordinates). A bare word is short for type:WORD.
SimScriptResult parseSimScript(std::string_view script);

/// The point a KEY of the form "@X,Y" names (two finite numbers, the keyboard's coordinates),
/// or nothing when it does not read as one. "@" alone is a key's title, not a point.
bool isKeyPoint(std::string_view key);
std::optional<std::pair<double, double>> keyPoint(std::string_view key);

/// The script language in a few lines, for --help and error messages.
std::string simScriptHelp();

}  // namespace pavona::sim
