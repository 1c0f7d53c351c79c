// The values taken out of a line must be those the session accounting
// would take from the text itself.
#include <gtest/gtest.h>

#include <string>

#include "scan/field_extraction.h"
#include "scan/line_classifier.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

// The texts break off at different points, carry junk or hold numbers past 16 bits, so they differ
// in which fields they give.
TEST(FieldExtraction, AnAddressChangesTheFieldsParsingItsTextWould) {
  const CategoryMatcher matcher(testing::englishCategories());
  const char* texts[] = {"1:234/56",  "1:234/56.7,", "1:234/56.", "1:234 x", "x1:2/3",
                         "2:5020/1@fidonet", "65537:99999/70000.65536", "3:", "4:5/", ""};
  for (const char* address : texts) {
    const std::string line = std::string("10:00:00  Remote address ") + address + "\n";
    LineRecord record;
    LineValues values;
    MailerStrings mailer;
    classifyLine(matcher, line, line.size(), record, &values, &mailer);
    ASSERT_TRUE(record.matches(kCategoryRemoteAddress)) << address;
    // A field the text does not give must keep its old value. Starting from nines shows a field
    // wrongly set to 0, which starting from zeros would hide.
    for (const FtnAddress before : {FtnAddress{9, 9, 9, 9}, FtnAddress{0, 0, 0, 0}}) {
      FtnAddress parsed = before;
      parseFtnAddress(address, parsed);
      FtnAddress updated = before;
      values.address.applyTo(updated);
      EXPECT_EQ(updated, parsed) << address;
    }
  }
}

}  // namespace
}  // namespace quillmet
