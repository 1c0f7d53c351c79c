/*
 * Switches each report on or off by whether its letter, in either case, occurs anywhere in the
 * list.
 */
#include "day/show_options.h"

#include <cstring>
#include <string>

namespace quillmet {

void parseShowList(const char* showList, ShowOptions& options) {
  std::string text(showList);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto contains = [&text](char letter) { return text.find(letter) != std::string::npos; };
  options.showGraph = contains('g');
  options.showWorkLoad = contains('w');
  const std::size_t traffic = text.find('t');
  options.showTraffic = traffic != std::string::npos;
  // Only the letter right after the first t can be the sort key: "/gwtcm" gives c, "/tm" keeps the
  // earlier key.
  if (options.showTraffic && traffic + 1 < text.size() &&
      std::strchr("atcose", text[traffic + 1]) != nullptr) {
    options.sortKey = text[traffic + 1];
  }
  options.showMailers = contains('m');
  options.showDaily = contains('d');
}

}  // namespace quillmet
