// The reports chosen on the command line, and the order of the traffic table.
#ifndef QUILLMET_DAY_SHOW_OPTIONS_H_
#define QUILLMET_DAY_SHOW_OPTIONS_H_

namespace quillmet {

struct ShowOptions {
  bool showGraph = true;
  bool showWorkLoad = true;
  bool showTraffic = true;
  bool showMailers = true;
  // The daily summary of a run with --days; letter d, which a run without
  // it passes over like any letter it does not know.
  bool showDaily = false;
  char sortKey = 'a';  // one of "atcose"
};

// Reads a show-list such as "/gwtcm" into the options.
void parseShowList(const char* showList, ShowOptions& options);

}  // namespace quillmet

#endif  // QUILLMET_DAY_SHOW_OPTIONS_H_
