/*
 * Carries session-end messages between the language file's table, which keeps wordings and numbers
 * in two parallel lists, and the list of pairs that goes with stored days, and tells whether a
 * scanned day is partial.
 */
#include "driver/stored_days.h"

namespace quillmet {

std::vector<SessionEndMessage> sessionEndMessages(const CategoryTable& categories) {
  const auto& templates = categories.templates[kCategorySessionEnd];
  const auto& numbers = categories.messageIds[kCategorySessionEnd];
  std::vector<SessionEndMessage> messages;
  messages.reserve(templates.size());
  // Stopping at the shorter list keeps each wording paired with its own number.
  for (std::size_t i = 0; i < templates.size() && i < numbers.size(); ++i) {
    messages.push_back({numbers[i], templates[i]});
  }
  return messages;
}

CategoryTable sessionEndCategories(const std::vector<SessionEndMessage>& messages) {
  CategoryTable categories;
  for (const SessionEndMessage& message : messages) {
    categories.templates[kCategorySessionEnd].push_back(message.wording);
    categories.messageIds[kCategorySessionEnd].push_back(message.messageId);
  }
  return categories;
}

// A window that ends exactly at now has ended.
bool isPartialDay(const DayWindow& window, std::int64_t now, bool logShowedTheEnd) {
  return window.endTime > now || !logShowedTheEnd;
}

}  // namespace quillmet
