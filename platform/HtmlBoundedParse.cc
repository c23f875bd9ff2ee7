#include "platform/HtmlBoundedParse.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <gumbo.h>

#include "platform/HtmlParseArena.h"

namespace pavona::platform {

// Every block the parser asks for, from chunks freed together; a block it frees stays until
// then, so nothing it still points at is ever handed out again. The checks run in the
// allocator, the one call the parser makes into us while it works: each element it creates
// asks for memory, so the depth and the time are seen as they grow.
class HtmlBoundedParse::Arena {
 public:
  explicit Arena(const Bounds& bounds) : bounds_(bounds), memory_(bounds.bytes) {}

  std::jmp_buf stop{};
  const char* why = nullptr;

  void* allocate(std::size_t size) {
    for (std::size_t k = 0; k < pending_.size();) {
      if (isLinkedNode(pending_[k]))
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(k));
      else
        ++k;
    }
    // A tag's attributes, and each error the parser records, are read before the next node
    // is made: an element of thousands of attributes, each compared with those before it, or
    // a run of errors each copying the open tags, stops here.
    if (++sinceNode_ > bounds_.callsPerNode) halt("the page takes too much work to read");
    if (++calls_ % 256 == 0 && cpuSeconds() - start_ > bounds_.seconds)
      halt("the page takes too long to read");
    void* block = memory_.allocate(size);
    if (block == nullptr) halt("the page takes too much memory to read");
    if (((size + 15) & ~std::size_t{15}) == ((sizeof(GumboNode) + 15) & ~std::size_t{15})) {
      // A node is linked in within a few calls; a block that never is was no node.
      if (pending_.size() == kPending) pending_.erase(pending_.begin());
      pending_.push_back(block);
      sinceNode_ = 0;
    }
    return block;
  }

  void release(void* block) { nodes_.erase(block); }

 private:
  [[noreturn]] void halt(const char* reason) {
    why = reason;
    std::longjmp(stop, 1);
  }

  static double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }

  // A block the size of a node is one once its parent, a node known to be one, holds it where
  // it says: a string of that size cannot point at a node. From then on its depth is counted
  // up the parent links, which only ever lead to nodes.
  bool isLinkedNode(void* block) {
    GumboNode candidate;
    std::memcpy(&candidate, block, sizeof candidate);
    if (candidate.parent == nullptr) {
      // Its kind read as the number it is: a block of text holds none of the kinds' values.
      std::underlying_type_t<GumboNodeType> type = 0;
      std::memcpy(&type, static_cast<const unsigned char*>(block) + offsetof(GumboNode, type),
                  sizeof type);
      if (type != GUMBO_NODE_DOCUMENT) return false;
      nodes_.insert(block);
      return true;
    }
    // Known nodes only, and of the kinds that hold others: nothing else is read through it.
    if (nodes_.count(candidate.parent) == 0) return false;
    const GumboNodeType parentType = candidate.parent->type;
    if (parentType != GUMBO_NODE_DOCUMENT && parentType != GUMBO_NODE_ELEMENT &&
        parentType != GUMBO_NODE_TEMPLATE)
      return false;
    const GumboVector& siblings = candidate.parent->v.element.children;
    if (candidate.index_within_parent >= siblings.length ||
        siblings.data[candidate.index_within_parent] != block)
      return false;
    nodes_.insert(block);
    int depth = 0;
    for (const GumboNode* up = candidate.parent; up != nullptr; up = up->parent) {
      // The document and the html element stand above what a page nests.
      if (++depth > bounds_.nesting + 2) halt("the page nests too deep");
    }
    return true;
  }

  static constexpr std::size_t kPending = 8;
  Bounds bounds_;
  HtmlParseArena memory_;
  std::unordered_set<const void*> nodes_;
  std::vector<void*> pending_;
  std::uint64_t calls_ = 0;
  std::size_t sinceNode_ = 0;
  double start_ = cpuSeconds();
};

namespace {

void* arenaAllocate(void* arena, size_t size) {
  return static_cast<HtmlBoundedParse::Arena*>(arena)->allocate(size);
}

void arenaRelease(void* arena, void* block) {
  static_cast<HtmlBoundedParse::Arena*>(arena)->release(block);
}

// Only plain values live in this frame: the arena's halt leaves it by longjmp.
GumboOutput* parseInArena(HtmlBoundedParse::Arena* arena, const char* html, std::size_t size) {
  // The engine parses with the default options: the same tree, the same errors recorded.
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = arenaAllocate;
  options.deallocator = arenaRelease;
  options.userdata = arena;
  if (setjmp(arena->stop) != 0) return nullptr;
  return gumbo_parse_with_options(&options, html, size);
}

}  // namespace

HtmlBoundedParse::HtmlBoundedParse(std::string_view html, const Bounds& bounds)
    : arena_(std::make_unique<Arena>(bounds)) {
  // The engine hands the parser a C string: it reads up to the first NUL.
  html = html.substr(0, html.find('\0'));
  output_ = parseInArena(arena_.get(), html.data(), html.size());
  if (output_ == nullptr) stopped_ = arena_->why ? arena_->why : "the page could not be read";
}

// The output's memory is the arena's: it goes with it.
HtmlBoundedParse::~HtmlBoundedParse() = default;

}  // namespace pavona::platform
