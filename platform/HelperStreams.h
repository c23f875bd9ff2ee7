#pragma once

#include <cstddef>
#include <string>

namespace pavona::platform {

/// A helper program's side of its socket: reads `fd` until it ends into `into`; false when
/// reading fails or more than `most` bytes come.
bool readAllFrom(int fd, std::string* into, std::size_t most);
/// Writes all of `bytes` to `fd`; false when it cannot.
bool writeAllTo(int fd, const std::string& bytes);

}  // namespace pavona::platform
