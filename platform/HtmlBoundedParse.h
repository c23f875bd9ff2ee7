#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct GumboInternalOutput;

namespace pavona::platform {

/// The tree the HTML engine's own parser (gumbo, with the options the engine gives it) builds
/// from a page, read under bounds enforced inside the parser's work: its memory comes from an
/// arena of its own, an element that opens deeper than the bounds allow stops it at once, and
/// so does a parse that runs past its time. Whatever the parser built is freed with this
/// object, a stopped parse included.
class HtmlBoundedParse {
 public:
  struct Bounds {
    /// Elements inside each other, below the document and its html element.
    int nesting = 256;
    /// Processor time of the parse.
    double seconds = 1;
    /// Memory the parser takes in all.
    std::size_t bytes = 128u << 20;
    /// Calls the parser makes for memory between two nodes (for a tag's attributes, for the
    /// errors it records).
    std::size_t callsPerNode = 8000;
  };

  /// Parses `html`; stopped() says why when it did not finish.
  HtmlBoundedParse(std::string_view html, const Bounds& bounds);
  ~HtmlBoundedParse();
  HtmlBoundedParse(const HtmlBoundedParse&) = delete;
  HtmlBoundedParse& operator=(const HtmlBoundedParse&) = delete;

  /// The parser's output; null when it was stopped.
  const GumboInternalOutput* output() const { return output_; }
  /// Why the parse was stopped; empty when it finished.
  const std::string& stopped() const { return stopped_; }

  class Arena;

 private:
  std::unique_ptr<Arena> arena_;
  const GumboInternalOutput* output_ = nullptr;
  std::string stopped_;
};

}  // namespace pavona::platform
