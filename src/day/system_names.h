// The names of remote systems, as a nodelist gives them: one per node,
// which its points share.
#ifndef QUILLMET_DAY_SYSTEM_NAMES_H_
#define QUILLMET_DAY_SYSTEM_NAMES_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "day/ftn_address.h"

namespace quillmet {

// The node a point belongs to: its boss, the address without the point.
inline FtnAddress bossNode(FtnAddress address) {
  address.point = 0;
  return address;
}

class SystemNames {
 public:
  // The nodes whose names are asked for; each is asked for once, however
  // many addresses name it. Throws std::bad_alloc.
  void want(const FtnAddress& address);
  // Whether the node is one whose name is wanted.
  bool wanted(const FtnAddress& node) const;
  // Keeps the node's name, unless it has one already: the first entry of a
  // node counts. Nodes not wanted are passed over. Throws std::bad_alloc.
  void setName(const FtnAddress& node, std::string_view name);
  // The name of the address's node, in the nodelist's bytes; nullptr when
  // it has none.
  const std::string* nameOf(const FtnAddress& address) const;

 private:
  struct Entry {
    bool named = false;
    std::string name;
  };

  // By the node's four numbers, each as an unsigned 16-bit one.
  std::map<std::uint64_t, Entry> entries_;
};

}  // namespace quillmet

#endif  // QUILLMET_DAY_SYSTEM_NAMES_H_
