/*
 * Keeps names only for nodes asked for beforehand: want makes the entries, setName fills them and
 * nameOf reads them, with points reduced to their node by want and nameOf but not by wanted and
 * setName.
 */
#include "day/system_names.h"

namespace quillmet {

namespace {

std::uint64_t keyOf(const FtnAddress& node) {
  return std::uint64_t{static_cast<std::uint16_t>(node.zone)} << 48 |
         std::uint64_t{static_cast<std::uint16_t>(node.net)} << 32 |
         std::uint64_t{static_cast<std::uint16_t>(node.node)} << 16 |
         std::uint64_t{static_cast<std::uint16_t>(node.point)};
}

}  // namespace

void SystemNames::want(const FtnAddress& address) { entries_.try_emplace(keyOf(bossNode(address))); }

bool SystemNames::wanted(const FtnAddress& node) const {
  return entries_.find(keyOf(node)) != entries_.end();
}

void SystemNames::setName(const FtnAddress& node, std::string_view name) {
  const auto entry = entries_.find(keyOf(node));
  if (entry == entries_.end() || entry->second.named) return;
  // A flag rather than the text marks the entry, so an empty name also shuts out later ones.
  entry->second.named = true;
  entry->second.name.assign(name);
}

const std::string* SystemNames::nameOf(const FtnAddress& address) const {
  const auto entry = entries_.find(keyOf(bossNode(address)));
  return entry != entries_.end() && entry->second.named ? &entry->second.name : nullptr;
}

}  // namespace quillmet
