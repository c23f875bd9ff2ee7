#include "platform/TextDocumentProxy.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace pavona::platform {
namespace {

// Byte length of the last grapheme of `utf8` (ICU character boundaries; a code point when
// ICU cannot help).
std::size_t lastGraphemeBytes(const std::string& utf8) {
  if (utf8.empty()) return 0;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(utf8);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Starts at the end, so the fallback below applies when the iterator cannot be made or finds no
  // earlier boundary.
  int32_t start = u.length();
  if (U_SUCCESS(status) && it) {
    it->setText(u);
    int32_t last = it->last();
    // previous() from the last boundary gives the start of the final grapheme; for "e" followed by
    // U+0301 (1 + 2 bytes) it lands before the 'e', so 3 bytes are returned.
    int32_t prev = it->previous();
    if (prev != icu::BreakIterator::DONE) start = prev;
    (void)last;
  }
  // Without a usable boundary, steps back a single code point.
  if (start == u.length()) start = u.moveIndex32(u.length(), -1);
  std::string tail;
  u.tempSubString(start).toUTF8String(tail);
  // Clamped because re-encoding can lengthen the tail, for example when invalid bytes come back as
  // U+FFFD, which is three bytes.
  return std::min(tail.size(), utf8.size());
}

}  // namespace

void HostTextField::insertText(const std::string& text) {
  // The cursor moves by the byte length of the inserted text, so it stays just after that text.
  text_.insert(cursor_, text);
  cursor_ += text.size();
  log_.push_back({Edit::Kind::Insert, text});
}

void HostTextField::deleteBackward() {
  // With the cursor at 0 this is empty, n is 0, and nothing is erased.
  std::string before = text_.substr(0, cursor_);
  std::size_t n = lastGraphemeBytes(before);
  std::string removed = before.substr(before.size() - n);
  text_.erase(cursor_ - n, n);
  cursor_ -= n;
  // An empty delete directly after another empty delete only bumps that entry's count.
  if (removed.empty() && !log_.empty() && log_.back().kind == Edit::Kind::Delete &&
      log_.back().text.empty()) {
    ++log_.back().count;
    return;
  }
  log_.push_back({Edit::Kind::Delete, removed});
}

std::optional<std::string> HostTextField::documentContextBeforeInput() const {
  // At the start it reports no context, rather than an empty string.
  if (cursor_ == 0) return std::nullopt;
  return text_.substr(0, cursor_);
}

std::optional<std::string> HostTextField::documentContextAfterInput() const {
  if (cursor_ >= text_.size()) return std::nullopt;
  return text_.substr(cursor_);
}

void HostTextField::setText(std::string text) {
  text_ = std::move(text);
  cursor_ = text_.size();
}

void HostTextField::setCursor(std::size_t byteOffset) {
  cursor_ = std::min(byteOffset, text_.size());
}

std::vector<std::string> HostTextField::insertions() const {
  std::vector<std::string> out;
  for (auto& e : log_) {
    if (e.kind == Edit::Kind::Insert) out.push_back(e.text);
  }
  return out;
}

int HostTextField::deleteCount() const {
  int n = 0;
  // Adds up the counts, so merged empty deletes still count once per press.
  for (auto& e : log_) n += e.kind == Edit::Kind::Delete ? e.count : 0;
  return n;
}

}  // namespace pavona::platform
