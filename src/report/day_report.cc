/*
 * Breaks a time into local fields, derives the zone offset from those same fields, and joins both
 * in a scratch buffer before copying to the caller's array.
 */
#include "report/day_report.h"

#include <cstdio>
#include <ctime>

#include "platform/civil_date.h"
#include "platform/platform.h"

namespace quillmet {

void formatIsoLocalTime(std::int64_t time, char (&text)[kIsoTimeSize]) {
  const std::tm local = localTimeOf(time);
  // The local time read as if it were universal time, less the time itself.
  const std::int64_t localSeconds =
      daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * 86400 +
      local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // Whole dates are compared, so a local day ahead of or behind the universal one needs no special
  // case.
  const std::int64_t offset = localSeconds - time;
  // With the sign held apart, -12600 splits into 3 hours and 30 minutes, giving "-03:30".
  const std::int64_t size = offset < 0 ? -offset : offset;
  const char sign = offset < 0 ? '-' : '+';
  const long offsetHours = static_cast<long>(size / 3600);
  const long offsetMinutes = static_cast<long>(size % 3600 / 60);
  const long offsetSeconds = static_cast<long>(size % 60);
  char full[96];
  const int written = std::snprintf(full, sizeof full, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                                    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec, sign, offsetHours,
                                    offsetMinutes);
  // A failed or truncated print would make the append position invalid.
  if (offsetSeconds != 0 && written > 0 && static_cast<std::size_t>(written) < sizeof full) {
    std::snprintf(full + written, sizeof full - static_cast<std::size_t>(written), ":%02ld",
                  offsetSeconds);
  }
  // The precision 31 is kIsoTimeSize less the terminator; change them together.
  std::snprintf(text, sizeof text, "%.31s", full);
}

}  // namespace quillmet
