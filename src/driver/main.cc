/*
 * Prepares the standard streams before the run writes to them, then returns runQuillmet's result
 * as the exit status.
 */
#include <ctime>

#include "driver/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  quillmet::prepareStandardStreams();
  return quillmet::runQuillmet(argc, argv, std::time(nullptr), quillmet::systemConsole());
}
