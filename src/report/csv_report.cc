#include "report/csv_report.h"

#include <cstdint>

#include "day/ftn_address.h"
#include "day/sort_order.h"
#include "report/cp437.h"

namespace quillmet {

namespace {

constexpr const char kHeader[] =
    "date,address,zone,net,node,point,bytesSent,bytesReceived,sessions,maxSpeed,cps,efficiency,"
    "onlineSeconds,transferSeconds,mailerName,mailerVersion,mailerInfo";
// With names from a nodelist, the last column.
constexpr const char kNameColumn[] = ",systemName";

constexpr std::size_t kIsoDateLength = 10;  // yyyy-mm-dd

// A tab or a carriage return would start a formula too, but the cell
// shows them as their pictures.
bool startsFormula(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=': case '+': case '-': case '@': return true;
    default: return false;
  }
}

// Byte counts and the other figures go out as 64-bit numbers, whatever the
// width the records keep them in.
void writeNumber(ReportOutput& out, std::int64_t value) {
  out.print(",%lld", static_cast<long long>(value));
}

void writeRow(ReportOutput& out, std::string_view date, const TrafficRecord& record,
              const SystemNames* names) {
  char address[kFtnAddressTextSize];
  formatFtnAddress(record.address, address);
  out.write(date);
  out.write(",");
  writeCsvText(out, address);
  writeNumber(out, record.address.zone);
  writeNumber(out, record.address.net);
  writeNumber(out, record.address.node);
  writeNumber(out, record.address.point);
  writeNumber(out, static_cast<std::int64_t>(record.bytesSent));
  writeNumber(out, static_cast<std::int64_t>(record.bytesReceived));
  writeNumber(out, record.sessions);
  writeNumber(out, static_cast<std::int64_t>(record.maxSpeed));
  writeNumber(out, static_cast<std::int64_t>(recordCps(record)));
  writeNumber(out, record.efficiency);
  writeNumber(out, static_cast<std::int64_t>(record.onlineSeconds));
  writeNumber(out, static_cast<std::int64_t>(record.transferSeconds));
  for (const auto* field : {&record.mailer.name, &record.mailer.version, &record.mailer.info}) {
    out.write(",");
    writeCsvText(out, mailerText(*field));
  }
  if (names != nullptr) {
    const std::string* name = names->nameOf(record.address);
    out.write(",");
    if (name != nullptr) writeCsvText(out, *name);
  }
  out.write("\r\n");
}

}  // namespace

void writeCsvText(ReportOutput& out, std::string_view text) {
  out.write(startsFormula(text) ? "\"'" : "\"");
  for (char byte : text) {
    // A quote inside a quoted cell is doubled; a control byte, a line end
    // too, shows as the console's picture of it.
    out.write(byte == '"' ? std::string_view("\"\"") : cp437GlyphToUtf8(static_cast<unsigned char>(byte)));
  }
  out.write("\"");
}

void writeCsvReport(ReportOutput& out, const DayReport& day) {
  // The local date of "2000-03-05T00:00:00+01:00".
  char start[kIsoTimeSize];
  formatIsoLocalTime(day.firstWindow().startTime, start);
  const std::string_view date(start, kIsoDateLength);
  out.write(kHeader);
  if (day.names != nullptr) out.write(kNameColumn);
  out.write("\r\n");
  for (const TrafficRecord& record : day.records.records) writeRow(out, date, record, day.names);
}

}  // namespace quillmet
