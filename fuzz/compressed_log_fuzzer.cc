// Any bytes as a compressed log: the input, with the gzip magic put in
// front where it lacks it, is read by the log reader as a compressed log.
// Whatever the bytes, the reader must not read outside them nor fail in any
// other way than by saying why. Where they decompress without a failure,
// the lines and the scan of the compressed log must be those of its
// decompressed bytes read as a plain log, as for a terminal and for a file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "day/day_window.h"
#include "day/hour_table.h"
#include "day/traffic_records.h"
#include "lang/language_file.h"
#include "scan/compressed_input.h"
#include "scan/log_reader.h"
#include "scan/scan.h"
#include "support/fake_console.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

const quillmet::CategoryTable& categories() {
  static const quillmet::CategoryTable table = [] {
    quillmet::CategoryTable built;
    const std::pair<int, const char*> templates[] = {
        {quillmet::kCategoryOutgoingCall, "Calling %1"},
        {quillmet::kCategorySessionStart, "Handshake started"},
        {quillmet::kCategorySessionEnd, "Session ended"},
        {quillmet::kCategorySpawn, "Running %1"},
        {quillmet::kCategoryOffline, "Mailer going offline"},
        {quillmet::kCategorySessionTraffic, "Sent %1 bytes, received %2 bytes"},
        {quillmet::kCategoryRemoteMailer, "Remote uses %1 %2 (%3)"},
        {quillmet::kCategoryRemoteAddress, "Remote address %1"},
    };
    for (const auto& [category, text] : templates) {
      built.templates[static_cast<std::size_t>(category)].emplace_back(text);
    }
    return built;
  }();
  return table;
}

// Every line the reader hands out, with a mark between them, and whether
// the reading failed.
std::string readLines(std::string_view log, bool& failed) {
  quillmet::testing::FakeConsole console;
  quillmet::LogReader reader(console);
  reader.openBuffer(log);
  std::string lines;
  while (!reader.atEnd() && reader.readLine()) {
    lines += reader.line();
    lines += '\x01';
  }
  failed = reader.readFailure() != nullptr;
  reader.close();
  check(failed == (reader.readFailure() != nullptr));
  return lines;
}

struct Scanned {
  quillmet::HourTable hours;
  quillmet::TrafficRecordList records;
  std::string terminal;
  bool failed = false;
};

Scanned scan(std::string_view log, bool onTerminal) {
  quillmet::testing::FakeConsole console;
  console.outputIsTerminal = onTerminal;
  quillmet::LogReader reader(console);
  reader.openBuffer(log);
  Scanned scanned;
  quillmet::CurrentSession session;
  std::int64_t windowEnd = 0;
  bool explicitDate = false;
  quillmet::windowEndFromArgument("5.3.00", 0, windowEnd, explicitDate);
  const quillmet::DayWindow window = quillmet::computeDayWindow(windowEnd, explicitDate);
  quillmet::ScanContext context{reader, categories(), window, scanned.hours, scanned.records,
                                session};
  quillmet::scanLog(context);
  reader.readCompressedRest();
  scanned.failed = reader.readFailure() != nullptr;
  reader.close();
  scanned.terminal = console.terminal;
  return scanned;
}

bool sameScan(const Scanned& a, const Scanned& b) {
  if (std::memcmp(&a.hours, &b.hours, sizeof a.hours) != 0) return false;
  if (a.records.count() != b.records.count() || a.records.totalBytes != b.records.totalBytes) {
    return false;
  }
  for (std::size_t i = 0; i < a.records.records.size(); ++i) {
    const quillmet::TrafficRecord& x = a.records.records[i];
    const quillmet::TrafficRecord& y = b.records.records[i];
    if (!(x.address == y.address) || x.bytesSent != y.bytesSent ||
        x.bytesReceived != y.bytesReceived || x.sessions != y.sessions) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setenv("TZ", "UTC0", 1);
  // The bytes in a block of their own size, so that a read past them is
  // caught.
  const std::string_view given(reinterpret_cast<const char*>(data), size);
  std::vector<char> bytes;
  if (!quillmet::beginsAsGzip(given)) bytes.assign(quillmet::kGzipMagic.begin(), quillmet::kGzipMagic.end());
  bytes.insert(bytes.end(), given.begin(), given.end());
  char* compressed = new char[bytes.size()];
  std::memcpy(compressed, bytes.data(), bytes.size());
  const std::string_view log(compressed, bytes.size());

  // What the data decompresses to, read straight from the decompressor in
  // pieces of a size the input chooses.
  std::string plain;
  bool decompressFailed = false;
  {
    auto input = quillmet::GzipInput::fromBytes(log);
    check(input != nullptr);
    const std::size_t piece = 1 + (size > 2 ? data[2] : 0) * 37;
    std::vector<char> buffer(piece);
    for (;;) {
      const std::size_t got = input->read(buffer.data(), piece);
      check(got <= piece);
      plain.append(buffer.data(), got);
      check(input->inputPosition() >= 0 &&
            input->inputPosition() <= static_cast<std::int64_t>(log.size()));
      if (got < piece) break;
      // A decompression bomb is cut short; so much the fuzzer cannot
      // make of a few kilobytes honestly.
      if (plain.size() > (std::size_t{64} << 20)) break;
    }
    decompressFailed = input->failure() != nullptr;
    if (decompressFailed) check(std::strlen(input->failure()) > 0);
  }
  // The same bytes read from a stream, as from a file, after the two the
  // reader reads first to tell a compressed log: the same bytes come out.
  if (plain.size() <= (std::size_t{64} << 20)) {
    std::FILE* stream = fmemopen(compressed, bytes.size(), "rb");
    check(stream != nullptr);
    char first[2];
    const std::size_t firstLength = std::fread(first, 1, sizeof first, stream);
    auto input = quillmet::GzipInput::fromFile(stream, std::string_view(first, firstLength));
    check(input != nullptr);
    std::string fromStream;
    std::vector<char> buffer(4096 + (size > 3 ? data[3] : 0));
    for (;;) {
      const std::size_t got = input->read(buffer.data(), buffer.size());
      fromStream.append(buffer.data(), got);
      if (got < buffer.size() || fromStream.size() > plain.size()) break;
    }
    check((input->failure() != nullptr) == decompressFailed);
    // Up to damage, the decompressor may hand out more or less of the good
    // bytes before it, as the size of the reads lets it; never other bytes.
    if (decompressFailed) {
      const std::size_t shorter = std::min(fromStream.size(), plain.size());
      check(fromStream.compare(0, shorter, plain, 0, shorter) == 0);
    } else {
      check(fromStream == plain);
    }
    input.reset();
    std::fclose(stream);
  }
  if (plain.size() <= (std::size_t{64} << 20)) {
    bool failed = false;
    const std::string lines = readLines(log, failed);
    check(failed == decompressFailed);
    if (!failed) {
      bool plainFailed = true;
      check(lines == readLines(plain, plainFailed));
      check(!plainFailed);
      for (const bool onTerminal : {false, true}) {
        const Scanned fromCompressed = scan(log, onTerminal);
        const Scanned fromPlain = scan(plain, onTerminal);
        check(!fromCompressed.failed && !fromPlain.failed);
        check(sameScan(fromCompressed, fromPlain));
      }
    }
  }
  delete[] compressed;
  return 0;
}
