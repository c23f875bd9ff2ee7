#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pavona {

/// What a store's owner kept while another program held the store, in a file of this
/// process's own beside the store (".<store>.pending.<pid>"), so that a program that ends
/// before the store is free loses nothing: the next program to open the store takes it in.
/// A record is a list of text fields. Used on the owner's queue only.
class KLStoreJournal {
 public:
  using Record = std::vector<std::string>;

  /// `folder`: where the store lies; `store`: its name without extension ("user_word").
  KLStoreJournal(std::filesystem::path folder, std::string store);

  /// Writes this process's journal whole, or removes it when nothing is kept. False (said in
  /// one line) when it could not be written.
  bool write(const std::vector<Record>& records);
  /// Claims the journals of programs that have ended (each by one program only: renamed to a
  /// name of this process's own first) and returns their records, oldest first. The owner
  /// writes its own journal with them (write) and then calls dropTaken(), so that a stop in
  /// between loses nothing. A damaged journal is set aside and said in one line.
  std::vector<Record> takeIn();
  /// Removes the journals claimed by takeIn().
  void dropTaken();

  /// The file of this process's journal.
  std::filesystem::path ownPath() const;

  /// The text of records, and the records of a text (nothing when it is not a whole
  /// journal).
  static std::string encode(const std::vector<Record>& records);
  static bool decode(const std::string& text, std::vector<Record>& records);

 private:
  std::filesystem::path folder_;
  std::string prefix_;  // ".<store>.pending."
  std::vector<std::filesystem::path> taken_;
  bool written_ = false;
  bool failedSaid_ = false;
};

}  // namespace pavona
