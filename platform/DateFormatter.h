#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pavona::platform {

/// Formats dates with a fixed pattern in local time (ICU). Pattern letters are the usual
/// ones: "yyyyMMddHHmm", "HH:mm" (24-hour), "hh:mm" (12-hour, no AM/PM unless "a" is asked
/// for), "M月d日", "yyyy年M月d日"; any non-letter is copied as is, 'quoted' letters too.
/// The time zone is the process default (the system's unless a test sets another with
/// setDefaultTimeZone) or the one given. Thread-safe.
class DateFormatter {
 public:
  /// `timeZone` is an IANA id ("Asia/Shanghai", "UTC"); empty means the default.
  explicit DateFormatter(std::string_view pattern, std::string_view timeZone = {},
                         std::string_view locale = "zh_CN");
  ~DateFormatter();
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;

  std::string stringFromDate(double secondsSince1970) const;
  /// Text written for the "a" pattern letter (default: the locale's, "上午"/"下午" in zh_CN).
  void setAMSymbol(std::string_view symbol);
  void setPMSymbol(std::string_view symbol);
  /// Parses text written in the pattern; std::nullopt when it does not match.
  std::optional<double> dateFromString(std::string_view text) const;

  /// Sets the default time zone for formatters made afterwards; empty restores the system's.
  /// An unknown id falls back to UTC.
  static void setDefaultTimeZone(std::string_view timeZone);
  static std::string defaultTimeZone();
  /// Whole days since 1970-01-01 in the default (or given) time zone's calendar: two times on
  /// the same local date give the same number.
  static std::int64_t dayNumber(double secondsSince1970, std::string_view timeZone = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  mutable std::mutex mutex_;
};

}  // namespace pavona::platform
