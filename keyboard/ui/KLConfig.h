#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace pavona {

/// The process-wide configuration object. One field is in use: the title of the expression
/// panel's send key, which that panel reads when it is built. The controller sets it with every
/// return-key title; before the first one it reads "发送".
class KLConfig {
 public:
  /// The one instance, made on first call (thread-safe).
  static KLConfig& sharedInstans();

  std::optional<std::string> okButtonTitle() const;
  void setOkButtonTitle(std::optional<std::string> title);

  KLConfig(const KLConfig&) = delete;
  KLConfig& operator=(const KLConfig&) = delete;

 private:
  KLConfig() = default;
  mutable std::mutex mutex_;
  std::optional<std::string> okButtonTitle_ = "发送";
};

}  // namespace pavona
