// What the run hands the store of days and takes back from it, in the
// terms of the language file and the clock.
#ifndef QUILLMET_DRIVER_STORED_DAYS_H_
#define QUILLMET_DRIVER_STORED_DAYS_H_

#include <cstdint>
#include <vector>

#include "day/day_data.h"
#include "day/day_window.h"
#include "lang/language_file.h"

namespace quillmet {

// The exit status of a run whose store cannot be used.
inline constexpr int kExitStoreFailure = 5;

// The language file's session-end messages, in its order, as a day keeps
// them beside the link records that count by them.
std::vector<SessionEndMessage> sessionEndMessages(const CategoryTable& categories);

// A table that words the end reasons of days loaded from the store, for
// the link report: the session-end category holds the messages, nothing
// else is filled.
CategoryTable sessionEndCategories(const std::vector<SessionEndMessage>& messages);

// A scanned day is partial when its window has not ended by now, or when
// the log ended before it showed the day's end (no line or separator of a
// later day): a later run may see more of it.
bool isPartialDay(const DayWindow& window, std::int64_t now, bool logShowedTheEnd);

}  // namespace quillmet

#endif  // QUILLMET_DRIVER_STORED_DAYS_H_
