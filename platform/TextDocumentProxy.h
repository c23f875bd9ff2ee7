#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pavona::platform {

/// The host field's return-key kinds, by their numbers on the phone.
enum class ReturnKeyType {
  Default = 0,
  Go = 1,
  Google = 2,
  Join = 3,
  Next = 4,
  Route = 5,
  Search = 6,
  Send = 7,
  Yahoo = 8,
  Done = 9,
  EmergencyCall = 10,
  Continue = 11
};
enum class KeyboardAppearance { Default = 0, Dark = 1, Light = 2 };

/// What a keyboard may do to the text of the application it types into.
class TextDocumentProxy {
 public:
  virtual ~TextDocumentProxy() = default;
  /// Inserts at the cursor.
  virtual void insertText(const std::string& text) = 0;
  /// Deletes the character (grapheme) before the cursor; nothing at the start.
  virtual void deleteBackward() = 0;
  virtual std::optional<std::string> documentContextBeforeInput() const = 0;
  virtual std::optional<std::string> documentContextAfterInput() const = 0;
  virtual bool hasText() const = 0;
  virtual ReturnKeyType returnKeyType() const = 0;
  virtual KeyboardAppearance keyboardAppearance() const = 0;
};

/// A stand-in for the host application's text field: holds the text and a cursor and logs
/// every insert and delete, so tests read what the keyboard committed; its log grows with the
/// text that passes through it, not with the deletes that find nothing. Not thread-safe (the
/// keyboard calls it on the main thread).
class HostTextField : public TextDocumentProxy {
 public:
  struct Edit {
    enum class Kind { Insert, Delete } kind;
    /// The inserted text, or the text a delete removed (empty when there was none).
    std::string text;
    /// Deletes in a row that removed nothing share one entry, so that a delete key held on an
    /// empty field for any time logs no more.
    int count = 1;
    bool operator==(const Edit&) const = default;
  };

  void insertText(const std::string& text) override;
  void deleteBackward() override;
  std::optional<std::string> documentContextBeforeInput() const override;
  std::optional<std::string> documentContextAfterInput() const override;
  bool hasText() const override { return !text_.empty(); }
  ReturnKeyType returnKeyType() const override { return returnKeyType_; }
  KeyboardAppearance keyboardAppearance() const override { return appearance_; }

  const std::string& text() const { return text_; }
  /// Replaces the text and puts the cursor at its end (the log is kept).
  void setText(std::string text);
  /// Cursor position as a byte offset into text().
  std::size_t cursor() const { return cursor_; }
  void setCursor(std::size_t byteOffset);
  void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
  void setKeyboardAppearance(KeyboardAppearance a) { appearance_ = a; }
  const std::vector<Edit>& log() const { return log_; }
  /// The inserted texts, in order.
  std::vector<std::string> insertions() const;
  int deleteCount() const;
  void clearLog() { log_.clear(); }

 private:
  std::string text_;
  std::size_t cursor_ = 0;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  KeyboardAppearance appearance_ = KeyboardAppearance::Default;
  std::vector<Edit> log_;
};

}  // namespace pavona::platform
