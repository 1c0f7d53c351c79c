// What one session leaves for the traffic line that follows it.
#ifndef QUILLMET_DAY_CURRENT_SESSION_H_
#define QUILLMET_DAY_CURRENT_SESSION_H_

#include <cstdint>

#include "day/ftn_address.h"
#include "day/mailer_strings.h"

namespace quillmet {

struct CurrentSession {
  std::int32_t connectSpeed = 0;
  FtnAddress remoteAddress;
  MailerStrings mailer;
  std::int32_t transferSeconds = 0;
  std::int32_t onlineSeconds = 0;
};

}  // namespace quillmet

#endif  // QUILLMET_DAY_CURRENT_SESSION_H_
