/*
 * Renders the view to PNG bytes, then writes them to a truncated binary file. Success returns
 * nothing; failure returns a message with the escaped path.
 */
#include "tools/pavona/sim/PngFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/Log.h"
#include "platform/Renderer.h"

namespace pavona::sim {

std::optional<std::string> writePngFile(const platform::View& view,
                                        const std::filesystem::path& path, double scale) {
  const std::optional<std::string> png = platform::Renderer::pngData(view, scale);
  const std::string shown = platform::Log::escape(path.string(), platform::Log::kWholePath);
  if (!png) return "nothing to paint into " + shown;
  // Cleared so that a reason is added only when the failed open, write or close set errno.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(png->data(), static_cast<std::streamsize>(png->size()));
  if (out) out.close();
  if (!out) {
    const int error = errno;
    return "cannot write " + shown + (error != 0 ? ": " + std::string(std::strerror(error)) : "");
  }
  return std::nullopt;
}

}  // namespace pavona::sim
