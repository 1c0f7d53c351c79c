// The links a station expects to hold sessions with: a list of addresses,
// one a line, that the link report names when one of them held none.
#ifndef QUILLMET_DAY_EXPECTED_LINKS_H_
#define QUILLMET_DAY_EXPECTED_LINKS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "day/ftn_address.h"

namespace quillmet {

struct ExpectedLinks {
  std::vector<FtnAddress> addresses;  // each once, in the order of the list
  // The numbers (from 1) of the lines that hold no address.
  std::vector<std::uint32_t> badLines;
};

// Reads the list: on each line an address as the log writes it
// (zone:net/node, .point when there is one, @domain allowed), blanks
// around it; "#" begins a comment to the line's end, and blank lines are
// passed over. An address that came before counts once. Throws
// std::bad_alloc.
ExpectedLinks parseExpectedLinks(std::string_view text);

}  // namespace quillmet

#endif  // QUILLMET_DAY_EXPECTED_LINKS_H_
