#include "driver/help.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "day/show_options.h"
#include "day/sort_order.h"
#include "support/help_text.h"

namespace quillmet {
namespace {

bool hasLine(const std::string& text, const std::string& line) {
  std::istringstream lines(text);
  for (std::string each; std::getline(lines, each);) {
    if (each == line) return true;
  }
  return false;
}

// Every option of the program has its line, in one column, with what it
// does; an option added without words for the help fails here.
TEST(Help, ListsEveryOptionWithWhatItDoes) {
  const std::string help = testing::helpText();
  for (const OptionSpec& option : programOptions()) {
    ASSERT_NE(option.summary, nullptr) << option.name;
    ASSERT_NE(option.summary[0], '\0') << option.name;
    EXPECT_EQ(option.takesValue, option.valueName != nullptr) << option.name;
    std::string named = option.name;
    if (option.valueName != nullptr) named += std::string(" ") + option.valueName;
    named.resize(17, ' ');
    EXPECT_TRUE(hasLine(help, "      " + named + option.summary)) << option.name << "\n" << help;
  }
  EXPECT_TRUE(hasLine(help, "      --               end the options: a LOGFILE may begin with --"))
      << help;
}

// The arguments: standard input, the forms of the day, each letter of the
// show-list as the parser reads it and each sort key with the name the
// traffic table's title gives it.
TEST(Help, NamesTheArgumentsAndTheLettersOfTheShowList) {
  const std::string help = testing::helpText();
  for (const char* text : {"LOGFILE     the mailer's log, - for standard input", "dd.mm.yy",
                           "dd.mm.yyyy", "yyyy-mm-dd", "/y: yesterday", "none: the 24 hours"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  const struct {
    char letter;
    bool ShowOptions::*flag;
  } kReports[] = {
      {'g', &ShowOptions::showGraph},   {'w', &ShowOptions::showWorkLoad},
      {'t', &ShowOptions::showTraffic}, {'m', &ShowOptions::showMailers},
      {'d', &ShowOptions::showDaily},
  };
  for (const auto& report : kReports) {
    ShowOptions options;
    options.showDaily = false;
    parseShowList((std::string("/") + report.letter).c_str(), options);
    EXPECT_TRUE(options.*report.flag) << report.letter;
    const std::string line = std::string(16, ' ') + report.letter + "  the ";
    EXPECT_NE(help.find("\n" + line), std::string::npos) << report.letter;
  }
  for (const char key : {'a', 't', 'c', 'o', 's', 'e'}) {
    const SortOrder& order = sortOrderFor(key);
    ASSERT_EQ(order.key, key);
    EXPECT_NE(help.find(std::string(" ") + key + " " + order.name), std::string::npos) << key;
  }
}

// The manual page's synopsis names every option of the table, as roff
// writes it ("\\-\\-days").
TEST(Help, TheManualPageSynopsisNamesEveryOption) {
  std::ifstream file(QUILLMET_SOURCE_DIR "/doc/quillmet.1");
  std::stringstream page;
  page << file.rdbuf();
  const std::string text = page.str();
  const std::size_t start = text.find("\n.SH SYNOPSIS\n");
  ASSERT_NE(start, std::string::npos);
  const std::string synopsis = text.substr(start, text.find("\n.SH ", start + 1) - start);
  for (const OptionSpec& option : programOptions()) {
    std::string written;
    for (const char* character = option.name; *character != '\0'; ++character) {
      if (*character == '-') written += '\\';
      written += *character;
    }
    EXPECT_NE(synopsis.find(written), std::string::npos) << option.name << "\n" << synopsis;
  }
}

TEST(Help, FitsATerminalOf80Columns) {
  std::istringstream lines(testing::helpText());
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace quillmet
