/*
 * Wraps ICU's SimpleDateFormat to format and strictly parse times given as seconds since 1970, and
 * computes local day numbers. When a formatter or dayNumber gets no zone, a process-wide default
 * zone is used, guarded by its own mutex; unknown zone ids fall back to UTC with a warning. Each
 * formatter's ICU object sits behind Impl and is used only while holding the formatter's mutex. A
 * bad pattern leaves that object null, so every later call returns empty.
 */
#include "platform/DateFormatter.h"

#include <cmath>

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/Log.h"

namespace pavona::platform {
namespace {

// Function-local statics give the default zone and its lock a well-defined initialisation on first
// use.
std::mutex& zoneMutex() {
  static std::mutex m;
  return m;
}
std::string& zoneSlot() {
  static std::string zone;
  return zone;
}

icu::UnicodeString fromUtf8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::unique_ptr<icu::TimeZone> makeZone(std::string_view requested) {
  std::string id(requested);
  // An empty request falls back to the process default, and when that is empty too, to ICU's own
  // default zone.
  if (id.empty()) id = DateFormatter::defaultTimeZone();
  if (id.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(fromUtf8(id)));
  // ICU returns its unknown zone rather than null for an unrecognised id, so both cases are
  // checked.
  if (!zone || *zone == icu::TimeZone::getUnknown()) {
    Log::warning("date", "unknown time zone " + id + ", using UTC");
    zone.reset(icu::TimeZone::createTimeZone("UTC"));
  }
  return zone;
}

}  // namespace

struct DateFormatter::Impl {
  std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(std::string_view pattern, std::string_view timeZone,
                             std::string_view locale)
    : impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale loc(std::string(locale).c_str());
  impl_->format = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pattern), loc, status);
  if (U_FAILURE(status)) {
    Log::error("date", "bad date pattern " + std::string(pattern));
    impl_->format.reset();
    return;
  }
  impl_->format->adoptTimeZone(makeZone(timeZone).release());
  // Strict parsing makes out-of-range fields fail instead of rolling over into the next month or
  // day.
  impl_->format->setLenient(false);
}

DateFormatter::~DateFormatter() = default;

std::string DateFormatter::stringFromDate(double secondsSince1970) const {
  std::lock_guard lock(mutex_);
  if (!impl_->format || !std::isfinite(secondsSince1970)) return {};
  icu::UnicodeString out;
  // UDate counts milliseconds, hence the factor of 1000.
  impl_->format->format(static_cast<UDate>(secondsSince1970 * 1000.0), out);
  std::string result;
  out.toUTF8String(result);
  return result;
}

namespace {

void setAmPm(icu::SimpleDateFormat& format, int index, std::string_view symbol) {
  // Copies the symbols, replaces one of the two strings (0 is AM, 1 is PM), and hands the copy to
  // the format, which takes ownership.
  auto symbols = std::make_unique<icu::DateFormatSymbols>(*format.getDateFormatSymbols());
  int32_t count = 0;
  const icu::UnicodeString* current = symbols->getAmPmStrings(count);
  // Symbol sets with fewer than two strings are left as they are.
  if (count < 2) return;
  icu::UnicodeString both[2] = {current[0], current[1]};
  both[index] = fromUtf8(symbol);
  symbols->setAmPmStrings(both, 2);
  format.adoptDateFormatSymbols(symbols.release());
}

}  // namespace

void DateFormatter::setAMSymbol(std::string_view symbol) {
  std::lock_guard lock(mutex_);
  if (impl_->format) setAmPm(*impl_->format, 0, symbol);
}

void DateFormatter::setPMSymbol(std::string_view symbol) {
  std::lock_guard lock(mutex_);
  if (impl_->format) setAmPm(*impl_->format, 1, symbol);
}

std::optional<double> DateFormatter::dateFromString(std::string_view text) const {
  std::lock_guard lock(mutex_);
  if (!impl_->format) return std::nullopt;
  icu::UnicodeString input = fromUtf8(text);
  icu::ParsePosition pos(0);
  UDate date = impl_->format->parse(input, pos);
  // Rejects empty input, a parse error, or trailing text: the whole string must be consumed, so a
  // valid time followed by " x" fails.
  if (input.isEmpty() || pos.getErrorIndex() >= 0 || pos.getIndex() != input.length()) {
    return std::nullopt;
  }
  return date / 1000.0;
}

void DateFormatter::setDefaultTimeZone(std::string_view timeZone) {
  std::lock_guard lock(zoneMutex());
  zoneSlot() = std::string(timeZone);
}

std::string DateFormatter::defaultTimeZone() {
  std::lock_guard lock(zoneMutex());
  return zoneSlot();
}

std::int64_t DateFormatter::dayNumber(double secondsSince1970, std::string_view timeZone) {
  // A non-finite time, or one beyond 1e15 seconds, gives day 0.
  if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > 1e15) return 0;
  std::unique_ptr<icu::TimeZone> zone = makeZone(timeZone);
  int32_t rawOffset = 0, dstOffset = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffset(secondsSince1970 * 1000.0, false, rawOffset, dstOffset, status);
  if (U_FAILURE(status)) rawOffset = dstOffset = 0;
  // Adds the zone's offset, including daylight time, before flooring. Example: 82800 s with an
  // offset of 7200000 ms gives 90000 s, which is day 1; -1 s in UTC gives day -1.
  double local = secondsSince1970 + (rawOffset + dstOffset) / 1000.0;
  return static_cast<std::int64_t>(std::floor(local / 86400.0));
}

}  // namespace pavona::platform
