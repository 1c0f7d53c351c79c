/*
 * Builds the inputs of a log scan, runs scanLog over them and turns the results into text that
 * tests can compare. Message tables, log lines and day windows come from small helpers; scanText
 * and scanFile differ only in how they open the reader and share scanWith for the rest. That
 * function seeds the outcome with the setup's earlier state, lets the scan work on it and adds
 * what the context, reader and console hold afterwards.
 */
#include "support/scan_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "scan/link_tracking.h"
#include "support/fake_console.h"

namespace quillmet::testing {

CategoryTable categoriesFrom(std::initializer_list<std::pair<int, const char*>> templates) {
  CategoryTable table;
  for (const auto& [category, text] : templates) {
    // The category is used directly as an index, without a range check, so it must be one the
    // table has room for.
    table.templates[static_cast<std::size_t>(category)].emplace_back(text);
  }
  return table;
}

CategoryTable sessionEndMessages(
    std::initializer_list<std::pair<std::uint16_t, const char*>> messages) {
  CategoryTable table;
  for (const auto& [id, text] : messages) {
    table.templates[kCategorySessionEnd].emplace_back(text);
    // Both lists grow together, so the number at an index belongs to the template at the same
    // index.
    table.messageIds[kCategorySessionEnd].push_back(id);
  }
  return table;
}

const CategoryTable& englishCategories() {
  // Built on first use and shared by later calls. Its message numbers stay empty, because
  // categoriesFrom fills in templates alone.
  static const CategoryTable table = categoriesFrom({
      {kCategoryOutgoingCall, "Calling %1 (%2)"},
      {kCategoryOutgoingCall, "Dialing %1"},
      {kCategorySessionStart, "Handshake started"},
      {kCategorySessionEnd, "Session ended normally"},
      {kCategorySessionEnd, "Session aborted: carrier lost"},
      {kCategorySessionEnd, "Session ended: %1"},
      {kCategorySpawn, "Running external program %1"},
      {kCategorySpawn, "Spawning %1"},
      {kCategoryOffline, "Mailer going offline"},
      {kCategoryOffline, "Exiting with errorlevel %1"},
      {kCategorySessionTraffic, "Sent %1 bytes, received %2 bytes"},
      {kCategoryRemoteMailer, "Remote uses %1 %2 (%3)"},
      {kCategoryRemoteAddress, "Remote address %1"},
      {kCategoryTransferMark, "File transfer started"},
  });
  return table;
}

std::string daySeparator(std::string_view dateText) {
  // Ten line bytes and two blanks put the date at column 12, counted from 0.
  return std::string(10, '\xC4') + "  " + std::string(dateText);
}

// The time is given as hh:mm, so "10:15" yields lines from 10:15:00 to 10:15:03; lines inside
// should not be earlier if times are to rise. The inside text is appended unchanged and must bring
// its own line feeds, as logOf supplies them.
std::string sessionFrom(const char* at, const char* address, const std::string& inside) {
  const std::string time(at);
  return logOf({time + ":00  MDM CONNECT 33600/ARQ", time + ":01  Handshake started",
                time + ":02  Remote address " + address,
                time + ":03  Remote uses tmail 2.1 (unregistered)"}) +
         inside;
}

std::string logOf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

namespace {

void setDateText(char (&field)[kDateTextSize], const char* text) {
  std::strncpy(field, text, kDateTextSize - 1);
  // strncpy writes no terminator when the text fills the space, so the last byte is set here.
  // Longer text is cut to kDateTextSize - 1 characters.
  field[kDateTextSize - 1] = '\0';
}

}  // namespace

DayWindow lastDayWindow(int startHour, const char* startDate, const char* endDate) {
  DayWindow window;
  window.startHour = startHour;
  setDateText(window.startDateText, startDate);
  setDateText(window.endDateText, endDate);
  window.explicitDate = false;
  return window;
}

DayWindow dateWindow(const char* date, const char* nextDate) {
  // Both kinds of window share the same fields; a dated one starts at hour 0 and differs in the
  // flag set next.
  DayWindow window = lastDayWindow(0, date, nextDate);
  window.explicitDate = true;
  return window;
}

namespace {

// The scan with the setup's categories and earlier state, over a reader
// that `open` makes ready; nothing is scanned when it returns false.
template <typename Open>
ScanOutcome scanWith(const DayWindow& window, const ScanSetup& setup, Open open) {
  FakeConsole console;
  console.outputIsTerminal = setup.outputIsTerminal;
  const CategoryTable& categories =
      setup.categories != nullptr ? *setup.categories : englishCategories();
  ScanOutcome outcome;
  // The scan continues from copies of the earlier state, so one setup can serve several scans.
  outcome.session = setup.session;
  outcome.sessions = setup.sessions;
  LogReader reader(console);
  // A reader that fails to open leaves the seeded state and the default result, done. The result
  // alone therefore does not show the failure.
  if (!open(reader)) return outcome;
  // The context works on the outcome's own hours, sessions and current session; the activity, by
  // contrast, has to be copied out after the scan.
  ScanContext context{reader,         categories,       window,
                      outcome.hours,  outcome.sessions, outcome.session};
  context.in.prefetch = setup.prefetch;
  // The tracker must live as long as the scan, since the context receives just a pointer to it.
  // The links list stays empty unless tracking is asked for.
  LinkTracking tracking(outcome.links);
  if (setup.trackLinks) context.in.links = &tracking;
  outcome.result = scanLog(context);
  outcome.activity = context.cursor.activity;
  outcome.linesReadAhead = reader.linesReadAhead();
  reader.close();
  outcome.terminal = console.terminal;
  return outcome;
}

}  // namespace

ScanOutcome scanText(std::string_view log, const DayWindow& window, const ScanSetup& setup) {
  return scanWith(window, setup, [log](LogReader& reader) {
    reader.openBuffer(log);
    return true;
  });
}

ScanOutcome scanFile(const std::string& path, const DayWindow& window, const ScanSetup& setup) {
  return scanWith(window, setup, [&path, &setup](LogReader& reader) {
    if (!reader.open(path.c_str())) {
      // This marks the test as failed without ending it, so the caller still receives an outcome.
      ADD_FAILURE() << "cannot open " << path;
      return false;
    }
    if (setup.readSize != 0) reader.setReadSize(setup.readSize);
    return true;
  });
}

namespace {

struct CounterName {
  HourCounter counter;
  const char* name;
};

// The order here is the order of the counters in hourSummary's text.
constexpr CounterName kCounterNames[] = {
    {&HourSlot::outgoingCall, "call"},   {&HourSlot::outgoingSession, "out"},
    {&HourSlot::incomingSession, "in"},  {&HourSlot::spawn, "spawn"},
    {&HourSlot::offline, "off"},
};

}  // namespace

std::string hourSummary(const HourTable& hours) {
  std::string summary;
  for (const CounterName& entry : kCounterNames) {
    std::size_t hour = 0;
    while (hour < hours.slots.size()) {
      const std::int16_t value = hours.slots[hour].*entry.counter;
      std::size_t last = hour;
      // The bound is checked before the next slot is read, so a run ends at the last hour. Equal
      // values at the end and start of the table are not joined.
      while (last + 1 < hours.slots.size() && hours.slots[last + 1].*entry.counter == value) {
        ++last;
      }
      // Runs of zero are measured like others but left out. With call at 60 in hours 10 and 11
      // alone, the runs are 0-9, 10-11 and the rest, giving "call10-11=60".
      if (value != 0) {
        if (!summary.empty()) summary += ' ';
        summary += entry.name + std::to_string(hour);
        if (last != hour) summary += '-' + std::to_string(last);
        summary += '=' + std::to_string(value);
      }
      hour = last + 1;
    }
  }
  return summary;
}

// Each column gives five numbers and a trailing blank, zeros included: 60 seconds of calls alone
// read "60,0,0,0,0 ". Expected text must end in that blank too.
std::string columnsText(const HourColumns& columns) {
  std::string text;
  for (const HourColumn& c : columns) {
    text += std::to_string(c.outgoingCall) + "," + std::to_string(c.outgoingSession) + "," +
            std::to_string(c.incomingSession) + "," + std::to_string(c.spawn) + "," +
            std::to_string(c.offline) + " ";
  }
  return text;
}

}  // namespace quillmet::testing
