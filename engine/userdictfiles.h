#pragma once
// How the user dictionary's saves reach its file when several programs share its folder: the
// lock and the conditional writer of the layer above, given through the decoder's open call,
// so that the dictionary takes the same lock and writes through the same writer as every
// other file of the home. Either left empty: the dictionary's own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pavona::engine {

struct UserDictFiles {
  /// Locks `lock_path` while the returned hold lives. *state: 1 taken; 0 another program held
  /// it past the wait (the save writes nothing and keeps its changes); -1 it cannot be locked
  /// (the save goes on with its conditional rename alone).
  std::function<std::shared_ptr<void>(const std::string& lock_path, int* state)> lock;
  /// Writes `bytes` as the whole of `path`, renamed over it only while `unchanged()` holds,
  /// asked right before the rename: 1 written; 0 the file changed (nothing written); -1 failed
  /// (*error says why).
  std::function<int(const std::string& path, const std::vector<uint8_t>& bytes,
                    const std::function<bool()>& unchanged, std::string* error)>
      commit_if;
  /// Told each named step of every save ("read", "merged", "written", "renamed"), as the
  /// layer above tells its own files' steps.
  std::function<void(const char* step)> step;
};

}  // namespace pavona::engine
