// Counting days of the calendar without the C library, which stops at 1970
// on some systems.
#ifndef QUILLMET_PLATFORM_CIVIL_DATE_H_
#define QUILLMET_PLATFORM_CIVIL_DATE_H_

#include <cstdint>

namespace quillmet {

// Days from 1 Jan 1970 to a date of the proleptic Gregorian calendar.
inline std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace quillmet

#endif  // QUILLMET_PLATFORM_CIVIL_DATE_H_
