#pragma once
// Binary property lists built by hand, for the shapes a writer never makes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pavona::test {

// Builds a binary property list by hand from its objects, for shapes our writer never makes:
// shared objects, cycles, bad references. References inside the objects are `refSize` bytes;
// offsets take two bytes once the file outgrows one.
inline std::string binaryPlist(const std::vector<std::string>& objects, std::uint8_t top = 0,
                               std::uint8_t refSize = 1) {
  std::string out = "bplist00";
  std::vector<std::size_t> at;
  for (const std::string& object : objects) {
    at.push_back(out.size());
    out += object;
  }
  const std::size_t table = out.size();
  const std::uint8_t offsetSize = table > 0xFF ? 2 : 1;
  for (std::size_t offset : at) {
    if (offsetSize == 2) out.push_back(static_cast<char>(offset >> 8));
    out.push_back(static_cast<char>(offset & 0xFF));
  }
  std::string trailer(32, '\0');
  trailer[6] = static_cast<char>(offsetSize);
  trailer[7] = static_cast<char>(refSize);
  trailer[15] = static_cast<char>(objects.size());
  trailer[23] = static_cast<char>(top);
  trailer[30] = static_cast<char>(table >> 8);
  trailer[31] = static_cast<char>(table & 0xFF);
  return out + trailer;
}

// A marker with a length that follows as a two-byte integer object.
inline std::string longMarker(char kind, std::size_t n) {
  return std::string{kind, '\x11', static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
}

// An array of `n` two-byte references, all to object `ref`.
inline std::string arrayOfSame(std::size_t n, std::uint8_t ref) {
  std::string out = longMarker('\xAF', n);
  for (std::size_t i = 0; i < n; ++i) out += std::string{'\0', static_cast<char>(ref)};
  return out;
}

}  // namespace pavona::test
