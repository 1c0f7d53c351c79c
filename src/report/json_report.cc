/*
 * Writes a day or a period as one JSON document in UTF-8, piece by piece as it goes.
 * writeJsonReport opens the root object and calls a section writer for each part that is asked for
 * or present. They all share one JsonWriter, whose stack of open containers decides on commas,
 * line ends and indentation, so a section writer only names its members and must close whatever it
 * opens. Text ends up in writeJsonStringPart, which escapes it and turns code page 437 bytes into
 * UTF-8.
 */
#include "report/json_report.h"

#include <cstdint>

#include "day/ftn_address.h"
#include "day/sort_order.h"
#include "day/system_names.h"
#include "report/cp437.h"
#include "report/day_figures.h"
#include "report/link_report.h"

namespace quillmet {

namespace {

// Writes a document member by member, with the commas, line ends and
// indentation between them. A container opened on one line keeps all its
// members on that line. The document is never deeper than kMaxDepth.
class JsonWriter {
 public:
  // multiLine gives each member a line of its own; oneLine parts them with a comma and a space.
  enum Layout { multiLine, oneLine };

  explicit JsonWriter(ReportOutput& out) : out_(out) {}

  // The name is null for the root and for elements of an array, and must be given for a member of
  // an object.
  void openObject(const char* name = nullptr, Layout layout = multiLine) {
    open(name, '{', '}', layout);
  }
  void openArray(const char* name = nullptr) { open(name, '[', ']', multiLine); }
  void close() {
    // The level is popped before the line end is written, so the closing bracket is indented like
    // the line that opened it. Each call must match an earlier open, as the index is not checked.
    const Level level = levels_[--depth_];
    // An empty container closes at once, as [] or {}, with neither space nor line end inside.
    if (level.members > 0) level.layout == oneLine ? out_.write(" ") : newLine();
    const char closer[] = {level.closer, '\0'};
    out_.write(closer);
  }

  void member(const char* name, std::int64_t value) {
    startValue(name);
    out_.print("%lld", static_cast<long long>(value));
  }
  void member(const char* name, std::string_view text) {
    startValue(name);
    writeJsonString(out_, text);
  }
  // Keeps a string literal from turning into a bool.
  void member(const char* name, const char* text) { member(name, std::string_view(text)); }
  // A template's wording, each field shown as U+2026.
  void wordingMember(const char* name, std::string_view templateText) {
    // The quotes are written by hand because the string is put together from several parts. The
    // parts are escaped, but the field mark goes straight to the output: the escaping would read
    // its bytes as code page 437.
    startValue(name);
    out_.write("\"");
    forEachWordingPart(
        templateText, [this](std::string_view text) { writeJsonStringPart(out_, text); },
        [this] { out_.write(kUnicodeFieldMark); });
    out_.write("\"");
  }
  void nullMember(const char* name) {
    startValue(name);
    out_.write("null");
  }
  void flag(const char* name, bool value) {
    startValue(name);
    out_.write(value ? "true" : "false");
  }

 private:
  // The deepest path at present is an entry of sessionEnds in a link record: root, links, records,
  // record, sessionEnds and the entry make six levels.
  static constexpr int kMaxDepth = 8;
  struct Level {
    char closer;
    Layout layout;
    // Values written so far. It tells whether a comma is due before the next one and whether
    // close() has anything to set apart from the bracket.
    int members;
  };

  void newLine() {
    out_.write("\n");
    for (int i = 0; i < depth_; ++i) out_.write("  ");
  }
  // The separator and, inside an object, the member's name.
  void startValue(const char* name) {
    // The root value has no container around it and so gets no separator.
    if (depth_ > 0) {
      Level& level = levels_[depth_ - 1];
      // The count is tested before it is raised, so the first member gets no comma. On one line,
      // two members come out as { "reason": 3, "sessions": 2 }.
      if (level.members++ > 0) out_.write(",");
      level.layout == oneLine ? out_.write(" ") : newLine();
    }
    if (name != nullptr) {
      writeJsonString(out_, name);
      out_.write(": ");
    }
  }
  void open(const char* name, char opener, char closer, Layout layout) {
    // Must run before the new level is pushed, since the container counts as a member of its
    // parent and takes the parent's comma and layout.
    startValue(name);
    const char text[] = {opener, '\0'};
    out_.write(text);
    // A container inside a one-line one stays on its line.
    const bool inLine = depth_ > 0 && levels_[depth_ - 1].layout == oneLine;
    if (depth_ < kMaxDepth) levels_[depth_++] = Level{closer, inLine ? oneLine : layout, 0};
  }

  ReportOutput& out_;
  Level levels_[kMaxDepth] = {};
  int depth_ = 0;
};

// With names from a nodelist, every address has one, null where the
// nodelist has none.
void writeSystemName(JsonWriter& json, const SystemNames* names, const FtnAddress& address) {
  // Without a nodelist the member is left out altogether, which a reader can tell from the null of
  // an address that was looked up and not found.
  if (names == nullptr) return;
  const std::string* name = names->nameOf(address);
  if (name == nullptr) {
    json.nullMember("systemName");
  } else {
    json.member("systemName", *name);
  }
}

void writeContactTime(JsonWriter& json, const char* name, std::int64_t time) {
  // Zero stands for a contact that never took place; written as a time it would look like a real
  // date.
  if (time == 0) return json.nullMember(name);
  char text[kIsoTimeSize];
  formatIsoLocalTime(time, text);
  json.member(name, text);
}

// Writes members into the object the caller has opened, the address both as text and in its parts,
// so that a reader need not take the text apart.
void writeAddress(JsonWriter& json, const FtnAddress& address, const SystemNames* names) {
  char text[kFtnAddressTextSize];
  formatFtnAddress(address, text);
  json.member("address", text);
  writeSystemName(json, names, address);
  json.member("zone", address.zone);
  json.member("net", address.net);
  json.member("node", address.node);
  json.member("point", address.point);
}

void writeProgram(JsonWriter& json, const DayReport& day) {
  json.openObject("program", JsonWriter::oneLine);
  json.member("name", "quillmet");
  json.member("version", day.programVersion);
  json.close();
}

// The day, or the period from its first day's start to its last day's end.
void writeWindow(JsonWriter& json, const DayReport& day) {
  const DayWindow& first = day.firstWindow();
  const DayWindow& last = day.lastWindow();
  char start[kIsoTimeSize];
  char end[kIsoTimeSize];
  formatIsoLocalTime(first.startTime, start);
  formatIsoLocalTime(last.endTime, end);
  json.openObject("window");
  json.member("start", start);
  json.member("end", end);
  json.member("startDate", first.startDateText);
  json.member("endDate", last.endDateText);
  json.member("startHour", first.startHour);
  json.member("days", day.days());
  json.close();
}

// Each clock hour, of the day or summed over the period's days.
void writeHours(JsonWriter& json, const HourColumns& columns, int days) {
  json.openArray("hours");
  for (std::size_t hour = 0; hour < columns.size(); ++hour) {
    // A copy, because normaliseColumn changes the slot it is given and the columns are also used
    // for the work-load. The free time is worked out from the normalised slot, so that call has to
    // come first.
    HourColumn slot = columns[hour];
    normaliseColumn(slot, days);
    json.openObject(nullptr, JsonWriter::oneLine);
    json.member("hour", static_cast<std::int64_t>(hour));
    json.member("outgoingCall", slot.outgoingCall);
    json.member("outgoingSession", slot.outgoingSession);
    json.member("incomingSession", slot.incomingSession);
    json.member("externalPrograms", slot.spawn);
    json.member("offline", slot.offline);
    json.member("free", freeSeconds(slot, days));
    json.close();
  }
  json.close();
}

void writeWorkloadRow(JsonWriter& json, const char* name, const WorkloadRow& row,
                      bool hasWorkShare = true) {
  json.openObject(name, JsonWriter::oneLine);
  json.member("minutes", row.minutes);
  // A row without a share of work time lacks the member, where the HTML table shows a dash.
  if (hasWorkShare) json.member("workShare", row.workShare);
  json.member("dayShare", row.dayShare);
  json.close();
}

void writeWorkload(JsonWriter& json, const HourColumns& columns, int days) {
  const WorkloadTable table = computeWorkloadTable(computeWorkloadTotals(columns, days), days);
  json.openObject("workload");
  writeWorkloadRow(json, "outgoingCall", table.outgoingCall);
  writeWorkloadRow(json, "outgoingSession", table.outgoingSession);
  writeWorkloadRow(json, "incomingSession", table.incomingSession);
  writeWorkloadRow(json, "externalPrograms", table.spawn);
  // Offline time is the one row without a share of work time.
  writeWorkloadRow(json, "offline", table.offline, false);
  writeWorkloadRow(json, "busy", table.busy);
  writeWorkloadRow(json, "free", table.free);
  json.close();
}

// Byte counts and the other figures go out as 64-bit numbers, whatever the
// width the records keep them in.
void writeRecord(JsonWriter& json, const TrafficRecord& record, const SystemNames* names) {
  json.openObject();
  writeAddress(json, record.address, names);
  json.member("bytesSent", static_cast<std::int64_t>(record.bytesSent));
  json.member("bytesReceived", static_cast<std::int64_t>(record.bytesReceived));
  json.member("sessions", record.sessions);
  json.member("maxSpeed", static_cast<std::int64_t>(record.maxSpeed));
  json.member("cps", static_cast<std::int64_t>(recordCps(record)));
  json.member("efficiency", record.efficiency);
  json.member("onlineSeconds", static_cast<std::int64_t>(record.onlineSeconds));
  json.member("transferSeconds", static_cast<std::int64_t>(record.transferSeconds));
  json.openObject("mailer", JsonWriter::oneLine);
  // Empty mailer strings are written too, unlike in the HTML cell, so that each record has the
  // same members.
  json.member("name", mailerText(record.mailer.name));
  json.member("version", mailerText(record.mailer.version));
  json.member("info", mailerText(record.mailer.info));
  json.close();
  json.close();
}

// The figures of the traffic table's total line, named as a record's.
void writeTrafficTotals(JsonWriter& json, const TrafficTotals& totals) {
  json.openObject("totals");
  json.member("addresses", totals.addresses);
  json.member("bytesSent", totals.bytesSent);
  json.member("bytesReceived", totals.bytesReceived);
  json.member("bytes", totals.bytes());
  json.member("sessions", totals.sessions);
  json.member("maxSpeed", totals.highestSpeed);
  json.member("cps", totals.cps());
  json.member("efficiency", totals.efficiency);
  json.member("onlineSeconds", totals.onlineSeconds);
  json.member("transferSeconds", totals.transferSeconds);
  json.close();
}

// Nothing is sorted here: the records go out in the order they are in, and sortedBy only names the
// order. It is true only if the caller has sorted them by that key.
void writeTraffic(JsonWriter& json, const TrafficRecordList& records, const SortOrder& order,
                  const SystemNames* names) {
  json.openObject("traffic");
  json.member("sortedBy", order.name);
  json.openArray("records");
  for (const TrafficRecord& record : records.records) writeRecord(json, record, names);
  json.close();
  writeTrafficTotals(json, computeTrafficTotals(records));
  json.close();
}

void writeMailers(JsonWriter& json, const MailerUsage& usage) {
  json.openArray("mailers");
  for (const MailerCount& mailer : usage) {
    json.openObject(nullptr, JsonWriter::oneLine);
    json.member("name", mailerText(mailer.name));
    json.member("addresses", mailer.addresses);
    json.close();
  }
  json.close();
}

// The calls and sessions of one record, or of all: the link report's
// columns, with the sessions by the number of their end reason.
void writeLinkCounts(JsonWriter& json, const LinkRecord& record, const LinkFigures& figures) {
  // Writes into an object opened by the caller, which lets a link record and the totals share
  // these members.
  json.member("calls", record.calls);
  json.member("answeredCalls", record.answeredCalls);
  json.member("failedCalls", record.failedCalls());
  json.member("incomingSessions", record.incomingSessions);
  json.member("outgoingSessions", record.outgoingSessions);
  json.member("abandonedSessions", record.abandonedSessions);
  json.openArray("sessionEnds");
  for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
    const std::int32_t sessions = figures.sessionsEndedBy(record, i);
    // Reasons that ended no session are left out, so a reader has to take a missing number as
    // zero.
    if (sessions == 0) continue;
    json.openObject(nullptr, JsonWriter::oneLine);
    // Numbered from 1: the reason at index 2 goes out as 3, the same number it has in endReasons.
    json.member("reason", static_cast<std::int64_t>(i + 1));
    json.member("sessions", sessions);
    json.close();
  }
  json.close();
}

// The record may be null, for an expected link of which there is none. Both times then become null
// and the streak 0, so the members are the same either way.
void writeLastContact(JsonWriter& json, const LinkRecord* record) {
  writeContactTime(json, "lastSession", record != nullptr ? record->lastSessionTime : 0);
  writeContactTime(json, "lastFailedCall", record != nullptr ? record->lastFailedCallTime : 0);
  json.member("failureStreak", record != nullptr ? record->failureStreak : 0);
}

void writeLinks(JsonWriter& json, const LinkFigures& figures, const SystemNames* names) {
  json.openObject("links");
  json.openArray("records");
  for (const LinkRecord* record : figures.records) {
    json.openObject();
    writeAddress(json, record->address, names);
    writeLinkCounts(json, *record, figures);
    writeLastContact(json, record);
    json.close();
  }
  json.close();
  // The array depends on whether links are expected, not on whether some are missing. An empty
  // array therefore says that none is missing, and no array that none was expected.
  if (figures.expectsLinks) {
    json.openArray("expected");
    for (const MissingLink& link : figures.missing) {
      json.openObject();
      writeAddress(json, link.address, names);
      writeLastContact(json, link.record);
      json.close();
    }
    json.close();
  }
  json.openObject("totals");
  json.member("addresses", figures.addresses);
  writeLinkCounts(json, figures.totals, figures);
  json.close();
  // Lists each reason, even one that ended no session, so that the numbers in sessionEnds can be
  // looked up here.
  json.openArray("endReasons");
  for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
    json.openObject(nullptr, JsonWriter::oneLine);
    json.member("reason", static_cast<std::int64_t>(i + 1));
    json.member("messageId", figures.reasons[i].messageId);
    // The text is a message template, so its fields have to be replaced by the mark rather than
    // written as a plain string.
    json.wordingMember("wording", figures.reasons[i].templateText);
    json.close();
  }
  json.close();
  json.close();
}

void writeDailyRow(JsonWriter& json, const char* name, const DailyRow& row) {
  json.openObject(name, JsonWriter::oneLine);
  // A null name means an element of the days array, which needs its date and the mark for a
  // missing log. The named total row has neither.
  if (name == nullptr) {
    json.member("date", row.dateText);
    json.flag("noLog", row.noLog);
  }
  json.member("outgoingCalls", row.outgoingCalls);
  json.member("incomingSessions", row.incomingSessions);
  json.member("outgoingSessions", row.outgoingSessions);
  json.member("bytesReceived", row.bytesReceived);
  json.member("bytesSent", row.bytesSent);
  json.member("onlineSeconds", row.onlineSeconds);
  json.member("busyShare", row.busyShare);
  json.member("offlineShare", row.offlineShare);
  json.close();
}

void writeDaily(JsonWriter& json, const DailySummary& summary) {
  json.openObject("daily");
  json.openArray("days");
  for (const DailyRow& row : summary.days) writeDailyRow(json, nullptr, row);
  json.close();
  writeDailyRow(json, "total", summary.total);
  json.close();
}

// The bytes that cannot go out as they are: JSON's own, the markup that
// could end a script element, and those that are no ASCII text.
bool needsEscape(unsigned char byte) {
  // Bytes from 0x80 up are not covered here; writeJsonStringPart tests for them itself.
  return byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\' || byte == '<' ||
         byte == '>' || byte == '&';
}

}  // namespace

void writeJsonString(ReportOutput& out, std::string_view text) {
  out.write("\"");
  writeJsonStringPart(out, text);
  out.write("\"");
}

void writeJsonStringPart(ReportOutput& out, std::string_view text) {
  std::size_t plain = 0;  // the start of a run of ASCII that goes out as it is
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte from 0x80 up would be negative and pass the test for ASCII.
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80 && !needsEscape(byte)) continue;
    // The run is empty when two replaced bytes follow each other.
    out.write(text.substr(plain, i - plain));
    plain = i + 1;
    if (byte == '"') {
      out.write("\\\"");
    } else if (byte == '\\') {
      out.write("\\\\");
    } else if (byte == '<' || byte == '>' || byte == '&' || byte == '\0') {
      out.print("\\u%04x", byte);
    } else {
      // A control byte as the console's picture of it, so that no reader
      // passes it on to a terminal.
      out.write(cp437GlyphToUtf8(byte));
    }
  }
  // The tail after the last replaced byte, or the whole text if there was none. If the last byte
  // was replaced, plain equals the size and the piece is empty.
  out.write(text.substr(plain));
}

void writeJsonReport(ReportOutput& out, const DayReport& day) {
  JsonWriter json(out);
  json.openObject();
  json.member("schemaVersion", kJsonSchemaVersion);
  writeProgram(json, day);
  writeWindow(json, day);
  // Worked out once for both the hours and the work-load, so the two sections rest on the same
  // figures.
  const HourColumns columns = day.period != nullptr ? periodColumns(*day.period)
                                                    : dayColumns(day.hours);
  if (day.options.showGraph) writeHours(json, columns, day.days());
  if (day.options.showWorkLoad) writeWorkload(json, columns, day.days());
  if (day.options.showTraffic) {
    // The name of the order comes from the same option that chose the sort key.
    writeTraffic(json, day.records, sortOrderFor(day.options.sortKey), day.names);
  }
  if (day.options.showMailers) writeMailers(json, computeMailerUsage(day.records));
  // The option alone is not enough, as a single day has no period to sum up.
  if (day.options.showDaily && day.period != nullptr) {
    writeDaily(json, computeDailySummary(*day.period));
  }
  // Links have no option of their own here: the section appears whenever the day carries link
  // figures.
  if (day.links != nullptr) writeLinks(json, *day.links, day.names);
  json.close();
  // Closing the root writes no line end, so the last line gets its own here.
  out.write("\n");
}

}  // namespace quillmet
