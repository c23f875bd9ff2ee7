#pragma once
// Damage inside a store, as a failing disk or a torn write leaves it: one page of the database
// file gets a page type no page has, and the change counter moves, as a writer's would, so that
// connections already open read the page again.

#include <filesystem>
#include <fstream>

namespace pavona::test {

/// Damages page `page` (counted from 0, 4,096 bytes each) of the database at `store`; false if
/// the file cannot be opened.
inline bool damageStorePage(const std::filesystem::path& store, unsigned page) {
  std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
  if (!file) return false;
  file.seekp(static_cast<std::streamoff>(page) * 4096);
  file.put('\x7f');
  file.seekg(24);
  char counter[4];
  file.read(counter, 4);
  counter[3] = static_cast<char>(counter[3] + 1);
  file.seekp(24);
  file.write(counter, 4);
  return static_cast<bool>(file);
}

}  // namespace pavona::test
