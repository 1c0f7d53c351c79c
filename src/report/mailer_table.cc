/*
 * Prints each mailer with its count of addresses as a framed table in code page 437, one row per
 * usage entry in the order given; without entries the frame stands empty.
 */
#include <cstdio>
#include <cstring>
#include <string_view>

#include "report/reports.h"

namespace quillmet {

namespace {

// The characters between a row's two side lines. It must equal the 52 line characters of each
// border below.
constexpr std::size_t kRowContentWidth = 52;

void printRow(ReportOutput& out, const MailerCount& mailer) {
  char shown[kMailerStringSize];
  const std::string_view name = mailerText(mailer.name);
  name.copy(shown, name.size());
  out.prepareLogText(std::span(shown, name.size()));
  out.print("\xB3%.*s", static_cast<int>(name.size()), shown);
  char count[8];
  std::snprintf(count, sizeof count, "%d", mailer.addresses);
  // Dots push the count to the right edge: a 10-character name and the count 7 get 41, as 10 + 41
  // + 1 = 52.
  std::size_t dots = 0;
  while (name.size() + dots + std::strlen(count) < kRowContentWidth) {
    out.write(".");
    ++dots;
  }
  out.print("%s\xB3\n", count);
}

}  // namespace

void printMailerTable(ReportOutput& out, const MailerUsage& usage, const char* startDateText) {
  out.print("Mailer usage statistics for %s\n", startDateText);
  out.print("\xDA"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xBF\n");
  for (const MailerCount& mailer : usage) printRow(out, mailer);
  out.print("\xC0"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xD9\n\n");
}

}  // namespace quillmet
