// The remote system an outgoing-call line names, and the session-end
// message a line is: the two facts of a line that the link records need.
#ifndef QUILLMET_SCAN_CALL_ADDRESS_H_
#define QUILLMET_SCAN_CALL_ADDRESS_H_

#include <cstdint>
#include <string_view>

#include "day/ftn_address.h"
#include "lang/matcher.h"

namespace quillmet {

// The address an outgoing-call line's message text names. The wording of a
// call differs from one message to the next ("Calling %1 (%2)", "Dialing
// %1") and from one language to the next, which may put the address in
// any field: so the fields are those of the template the text matched
// first, and the address is the first of them, by placeholder number,
// that reads as a whole address (zone:net/node, a point and a domain
// allowed). 0:0/0 when none does.
FtnAddress calledAddressOf(const CategoryMatcher& matcher, std::string_view text);

// Which session-end message a session-end line's message text is: the
// index of the first session-end template it matches, or -1.
std::int16_t sessionEndOf(const CategoryMatcher& matcher, std::string_view text);

// True when the field reads as a whole address, which it then holds:
// zone:net/node, optionally .point and @domain, followed by nothing, a
// blank or a comma.
bool readWholeAddress(const char* field, FtnAddress& address);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_CALL_ADDRESS_H_
