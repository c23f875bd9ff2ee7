#include <cmath>
#include <cstdlib>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>

#include "keyboard/ui/NSDate+Additions.h"
#include "platform/Clock.h"

namespace pavona::NSDateAdditions {

int daysToNow(double date) {
  double now = platform::Clock::now();
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(status);
  if (U_FAILURE(status)) return static_cast<int>(std::fabs(now - date) / 86400);
  calendar.setTime(date * 1000.0, status);
  // Whole days to add to the date without passing now; negative for a date ahead of now.
  int32_t days = calendar.fieldDifference(now * 1000.0, UCAL_DATE, status);
  if (U_FAILURE(status)) return static_cast<int>(std::fabs(now - date) / 86400);
  return std::abs(days);
}

}  // namespace pavona::NSDateAdditions
