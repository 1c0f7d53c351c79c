/*
 * Writes the day's figures as gauges in the OpenMetrics text format. The traffic records and the
 * link records are first merged into one list sorted by address. The station's own figures go out
 * next, then one family per figure, each a full pass over that list, since the format wants the
 * lines of a family together. The list only points into the caller's records, so these must stay
 * in place until the writing is done.
 */
#include "report/openmetrics_report.h"

#include <algorithm>
#include <vector>

#include "day/ftn_address.h"
#include "report/cp437.h"
#include "report/day_figures.h"

namespace quillmet {

namespace {

// A remote address with its traffic record and its link record, either
// of which it may lack.
struct AddressFigures {
  FtnAddress address;
  // Neither pointer owns its record. An entry made by addressesOf has at least one of them set.
  const TrafficRecord* traffic = nullptr;
  const LinkRecord* link = nullptr;
};

// Packs zone, net, node and point into one number, zone highest, so that a single comparison
// orders by all four: 2:5020/1042 comes before 2:5020/1042.1. The casts to 16 unsigned bits keep a
// negative part out of its neighbours' bits; -1 counts as 65535 and sorts last. The binary search
// in addressesOf needs the link records to be in this same order.
bool inAddressOrder(const AddressFigures& a, const AddressFigures& b) {
  const auto key = [](const FtnAddress& address) {
    return std::uint64_t{static_cast<std::uint16_t>(address.zone)} << 48 |
           std::uint64_t{static_cast<std::uint16_t>(address.net)} << 32 |
           std::uint64_t{static_cast<std::uint16_t>(address.node)} << 16 |
           std::uint64_t{static_cast<std::uint16_t>(address.point)};
  };
  return key(a.address) < key(b.address);
}

std::vector<AddressFigures> addressesOf(const TrafficRecordList& traffic,
                                        const LinkFigures& links) {
  std::vector<AddressFigures> addresses;
  for (const LinkRecord* record : links.records) {
    addresses.push_back(AddressFigures{record->address, nullptr, record});
  }
  // The link records are in address order already.
  for (const TrafficRecord& record : traffic.records) {
    // Only the address of this entry matters to the search.
    const AddressFigures wanted{record.address, nullptr, nullptr};
    const auto at = std::lower_bound(addresses.begin(), addresses.end(), wanted, inAddressOrder);
    // The search gives the first entry not below the address, which may be a higher one or the
    // end, so equality is tested separately.
    if (at != addresses.end() && at->address == record.address) {
      at->traffic = &record;
    } else {
      // Inserting at the place found keeps the list sorted for the next search. It may also move
      // the entries, so no iterator is kept from one record to the next.
      addresses.insert(at, AddressFigures{record.address, &record, nullptr});
    }
  }
  return addresses;
}

// The lines that name a family: its type, its unit when it has one, and
// what it means.
void writeFamily(ReportOutput& out, const char* name, const char* unit, const char* help) {
  out.print("# TYPE %s gauge\n", name);
  if (unit != nullptr) out.print("# UNIT %s %s\n", name, unit);
  out.print("# HELP %s %s\n", name, help);
}

// The label set of one sample, such as {address="2:5020/1042"}. The system label is left out
// altogether when there is no name list or the list has no name for the address.
void writeAddressLabels(ReportOutput& out, const FtnAddress& address, const SystemNames* names) {
  char text[kFtnAddressTextSize];
  formatFtnAddress(address, text);
  out.print("{address=\"%s\"", text);
  const std::string* name = names != nullptr ? names->nameOf(address) : nullptr;
  if (name != nullptr) {
    out.print(",system=\"");
    writeLabelValue(out, *name);
    out.print("\"");
  }
  out.print("}");
}

// A family of one figure per address; `value` gives false for an address
// that has none.
template <typename Value>
void writeAddressFamily(ReportOutput& out, const std::vector<AddressFigures>& addresses,
                        const SystemNames* names, const char* name, const char* unit,
                        const char* help, Value value) {
  writeFamily(out, name, unit, help);
  for (const AddressFigures& figures : addresses) {
    std::int64_t figure = 0;
    // An address without a figure gets no line at all, which a reader can tell from a figure of
    // zero.
    if (!value(figures, figure)) continue;
    out.print("%s", name);
    writeAddressLabels(out, figures.address, names);
    out.print(" %lld\n", static_cast<long long>(figure));
  }
}

void writeStation(ReportOutput& out, const DayReport& day) {
  writeFamily(out, "quillmet_window_start_seconds", "seconds",
              "Start of the analysed window, in seconds since 1970.");
  out.print("quillmet_window_start_seconds %lld\n",
            static_cast<long long>(day.firstWindow().startTime));
  writeFamily(out, "quillmet_window_end_seconds", "seconds",
              "End of the analysed window, in seconds since 1970.");
  out.print("quillmet_window_end_seconds %lld\n",
            static_cast<long long>(day.lastWindow().endTime));

  // The work-load table's figures before they are rounded to minutes.
  const int days = day.days();
  // A period brings its own columns; a single day's are made from its hour table.
  const HourColumns columns =
      day.period != nullptr ? periodColumns(*day.period) : dayColumns(day.hours);
  HourColumn sums;
  // Each column is a copy, because normaliseColumn changes it. It has to run before the adding, so
  // that the sums are made of normalised seconds.
  for (HourColumn column : columns) {
    normaliseColumn(column, days);
    sums.outgoingCall += column.outgoingCall;
    sums.outgoingSession += column.outgoingSession;
    sums.incomingSession += column.incomingSession;
    sums.spawn += column.spawn;
    sums.offline += column.offline;
  }
  writeFamily(out, "quillmet_activity_seconds", "seconds",
              "Seconds of the window the station spent in each activity.");
  const struct {
    const char* activity;
    std::int32_t seconds;
  } activities[] = {{"outgoing_call", sums.outgoingCall},
                    {"outgoing_session", sums.outgoingSession},
                    {"incoming_session", sums.incomingSession},
                    {"external_programs", sums.spawn},
                    {"offline", sums.offline}};
  for (const auto& activity : activities) {
    out.print("quillmet_activity_seconds{activity=\"%s\"} %ld\n", activity.activity,
              static_cast<long>(activity.seconds));
  }
}

}  // namespace

// Backslash and quote are escaped because they would otherwise end or garble the quoted value: a\b
// becomes a\\b. The other bytes go out as UTF-8, and the cast keeps those from 0x80 up from
// turning negative where char is signed.
void writeLabelValue(ReportOutput& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\\') {
      out.write("\\\\");
    } else if (c == '"') {
      out.write("\\\"");
    } else {
      out.write(cp437GlyphToUtf8(static_cast<unsigned char>(c)));
    }
  }
}

void writeOpenMetricsReport(ReportOutput& out, const DayReport& day, const LinkFigures& links,
                            std::int64_t now) {
  const std::vector<AddressFigures> addresses = addressesOf(day.records, links);
  writeStation(out, day);
  const SystemNames* names = day.names;
  writeAddressFamily(out, addresses, names, "quillmet_link_sessions", nullptr,
                     "Sessions with the remote address, as the traffic table counts them.",
                     [](const AddressFigures& a, std::int64_t& v) {
                       // An address known only from its link record still gets a line, with 0; the
                       // failed calls, bytes and online seconds below treat a lacking record
                       // likewise.
                       v = a.traffic != nullptr ? a.traffic->sessions : 0;
                       return true;
                     });
  writeAddressFamily(out, addresses, names, "quillmet_link_failed_calls", nullptr,
                     "Calls to the remote address that no CONNECT answered.",
                     [](const AddressFigures& a, std::int64_t& v) {
                       v = a.link != nullptr ? a.link->failedCalls() : 0;
                       return true;
                     });
  writeAddressFamily(out, addresses, names, "quillmet_link_sent_bytes", "bytes",
                     "Bytes sent to the remote address.",
                     [](const AddressFigures& a, std::int64_t& v) {
                       v = a.traffic != nullptr ? a.traffic->bytesSent : 0;
                       return true;
                     });
  writeAddressFamily(out, addresses, names, "quillmet_link_received_bytes", "bytes",
                     "Bytes received from the remote address.",
                     [](const AddressFigures& a, std::int64_t& v) {
                       v = a.traffic != nullptr ? a.traffic->bytesReceived : 0;
                       return true;
                     });
  writeAddressFamily(out, addresses, names, "quillmet_link_online_seconds", "seconds",
                     "Seconds on line with the remote address.",
                     [](const AddressFigures& a, std::int64_t& v) {
                       v = a.traffic != nullptr ? a.traffic->onlineSeconds : 0;
                       return true;
                     });
  writeAddressFamily(out, addresses, names, "quillmet_link_last_session_age_seconds", "seconds",
                     "Seconds since the last session with the remote address ended; none "
                     "without a session in the window.",
                     [now](const AddressFigures& a, std::int64_t& v) {
                       // A time of 0 means no session. Taking it as a time would give an age
                       // counted from 1970, so the address is skipped instead.
                       if (a.link == nullptr || a.link->lastSessionTime == 0) return false;
                       // With now at 4600 and the last session at 1000 the age is 3600 seconds.
                       v = now - a.link->lastSessionTime;
                       return true;
                     });
  // The format's end mark, by which a reader knows the text is complete. Any new family has to be
  // written before it.
  out.print("# EOF\n");
}

}  // namespace quillmet
