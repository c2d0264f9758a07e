// Peak heap use of reading and parsing the largest answers, as each product's build reads its
// downloaded file and parses it. Every operator new of this program is counted, so each case
// reports the most it held at once above what it started with ("peak_MiB"), also as a multiple of
// the answer's size ("peak_per_answer"): a whole copy of the answer more shows as one more. What
// the parsed records hold ("records_MiB") is part of the peak that no parse can avoid.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include "../program_bench.h"
#include "foundations/globals.h"
#include "products/feed_times.h"
#include "products/observation_records.h"
#include "products/severe_texts.h"
#include "products/tropical_feeds.h"
#include "products/warning_products.h"
#include "products/warning_texts.h"

namespace {

std::atomic<std::int64_t> HeapInUse{0}, HeapPeak{0};
// The heap in use when the parse being measured started, and what its records held.
std::int64_t HeapAtStart = 0, RecordsHeap = 0;

void CountHeap(std::int64_t Bytes) {
  const std::int64_t now = HeapInUse.fetch_add(Bytes) + Bytes;
  std::int64_t peak = HeapPeak.load();
  while (now > peak && !HeapPeak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(std::size_t Size) {
  void* block = std::malloc(std::max<std::size_t>(Size, 1));
  if (!block)
    throw std::bad_alloc();
  CountHeap(std::int64_t(malloc_usable_size(block)));
  return block;
}

void operator delete(void* Block) noexcept {
  if (!Block)
    return;
  CountHeap(-std::int64_t(malloc_usable_size(Block)));
  std::free(Block);
}

void operator delete(void* Block, std::size_t) noexcept { operator delete(Block); }

namespace {

namespace fs = std::filesystem;

// Each answer is about this large: enough that what the parse copies of it outweighs the rest.
constexpr std::size_t AnswerBytes = std::size_t(16) << 20;

const fs::path Fixtures = fs::path(__FILE__).parent_path() / "../../tests/fixtures/products";

std::string FixtureText(const fs::path& Name) {
  std::ifstream in(Fixtures / Name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Head once, then Body again and again until the whole is Bytes long.
std::string Repeated(const std::string& Head, const std::string& Body,
                     std::size_t Bytes = AnswerBytes) {
  std::string text = Head;
  while (text.size() < Bytes)
    text += Body;
  return text;
}

// The bulletins end their lines with CR CR LF.
std::string WithBulletinLineEnds(const std::string& Text) {
  std::string out;
  for (const char c : Text)
    out += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
  return out;
}

struct TAnswerCase {
  // Writes the answer into the folder given and gives its size.
  std::function<std::size_t(const fs::path&)> Write;
  // Reads and parses the answer in the folder given, as the build does; gives the records kept.
  std::function<std::size_t(const fs::path&)> ReadAndParse;
};

// The number of records Parsed, noting the heap they hold once the answer is gone.
template <typename Records>
std::size_t Kept(const Records& Parsed) {
  RecordsHeap = HeapInUse.load() - HeapAtStart;
  return Parsed.size();
}

std::size_t WriteFile(const fs::path& File, const std::string& Bytes) {
  std::ofstream(File, std::ios::binary) << Bytes;
  return Bytes.size();
}

// A case whose answer is the one text file File, which the build reads as a text file and
// parses with Parse.
template <typename Parse>
TAnswerCase TextFileCase(const char* File, std::function<std::string()> Answer, Parse ParseText) {
  return {[=](const fs::path& Folder) { return WriteFile(Folder / File, Answer()); },
          [=](const fs::path& Folder) {
            const auto records = ParseText(sq::ReadTextFile((Folder / File).string()));
            return Kept(records);
          }};
}

// Writes and reads Case's answer in a folder of its own, counting the heap around each parse.
void PeakHeapOfParse(benchmark::State& State, const TAnswerCase& Case) {
  const fs::path folder =
      sqbench::ScratchFolder() / std::to_string(reinterpret_cast<std::uintptr_t>(&Case));
  fs::create_directories(folder);
  const std::size_t answer = Case.Write(folder);
  std::int64_t peak = 0;
  std::size_t kept = 0;
  for (auto _ : State) {
    HeapAtStart = HeapInUse.load();
    HeapPeak.store(HeapAtStart);
    kept = Case.ReadAndParse(folder);
    peak = std::max(peak, HeapPeak.load() - HeapAtStart);
  }
  State.counters["records"] = double(kept);
  State.counters["records_MiB"] = double(RecordsHeap) / double(1 << 20);
  State.counters["peak_MiB"] = double(peak) / double(1 << 20);
  State.counters["peak_per_answer"] = double(peak) / double(answer);
}

// The answer of a table: its first HeadLines lines once, then its other lines again and again.
std::string RepeatedTable(const fs::path& Fixture, int HeadLines) {
  const std::string table = FixtureText(Fixture);
  std::size_t head = 0;
  for (int line = 0; line < HeadLines && head != std::string::npos; ++line)
    head = table.find('\n', head) + 1;
  return Repeated(table.substr(0, head), table.substr(head));
}

// The warnings: the hourly archive texts, read and joined, then parsed. Most products of an
// hour are no warnings.
constexpr int WarningHours = 7;
const TAnswerCase WarningTexts{
    [](const fs::path& Folder) {
      const std::string products = "\x01" + FixtureText("warnings/tor_svr.txt") + "\x01" +
                                   FixtureText("warnings/bulletin.txt") + "\x01" +
                                   FixtureText("warnings/svs_cancel.txt");
      const std::string hour =
          Repeated("", WithBulletinLineEnds(products), AnswerBytes / WarningHours);
      for (int k = 0; k < WarningHours; ++k)
        WriteFile(Folder / ("w" + std::to_string(k) + ".txt"), hour);
      return WarningHours * hour.size();
    },
    [](const fs::path& Folder) {
      const auto warnings = sq::ParseWarningTexts(sq::ReadHourlyWarningTexts(Folder.string() + "/"),
                                                  sq::CurrentFeedClock());
      return Kept(warnings);
    }};

const TAnswerCase StormReports = TextFileCase(
    "reports.csv", [] { return RepeatedTable("severe/reports.csv", 1); }, sq::ParseStormReports);

const TAnswerCase MetarTable = TextFileCase(
    "metar.txt", [] { return RepeatedTable("observations/METAR.txt", 9); }, sq::ParseMetarCsv);

const TAnswerCase ShipTable = TextFileCase(
    "ships.txt", [] { return RepeatedTable("observations/ship_obs.txt", 0); },
    sq::ParseShipObservations);

const TAnswerCase ReconBulletin = TextFileCase(
    "recon.txt",
    [] {
      return Repeated("URNT15 KNHC 052130\r\nAF303 0101A ANDREA HDOB 23 20130605\r\n",
                      "212600 2512N 08530W 6969 03127 0051 +091 +082 270045 047 048 003 00\r\n");
    },
    sq::ParseReconBulletin);

// The tropical index feed: one system and many other items.
const TAnswerCase CycloneIndex = TextFileCase(
    "index-at.xml",
    [] {
      return Repeated(
                 "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
                 "xmlns:nhc=\"https://www.nhc.noaa.gov\">\n<channel>\n"
                 "<item>\n<title>Summary for Tropical Storm Andrea (AT1/AL012013)</title>\n"
                 "<nhc:Cyclone>\n<nhc:type>Tropical Storm</nhc:type>\n"
                 "<nhc:name>Andrea</nhc:name>\n<nhc:wallet>AT1</nhc:wallet>\n"
                 "<nhc:atcf>AL012013</nhc:atcf>\n</nhc:Cyclone>\n</item>\n",
                 "<item>\n<title>Tropical Weather Outlook</title>\n"
                 "<link>https://www.nhc.noaa.gov/text/refresh/MIATWOAT+shtml/052054.shtml"
                 "</link>\n</item>\n") +
             "</channel></rss>\n";
    },
    [](std::string Xml) { return sq::ParseCycloneIndex(std::move(Xml), true); });

BENCHMARK_CAPTURE(PeakHeapOfParse, warnings, WarningTexts)->Iterations(2);
BENCHMARK_CAPTURE(PeakHeapOfParse, storm_reports, StormReports)->Iterations(2);
BENCHMARK_CAPTURE(PeakHeapOfParse, station_observations, MetarTable)->Iterations(2);
BENCHMARK_CAPTURE(PeakHeapOfParse, ship_observations, ShipTable)->Iterations(2);
BENCHMARK_CAPTURE(PeakHeapOfParse, recon_bulletin, ReconBulletin)->Iterations(2);
BENCHMARK_CAPTURE(PeakHeapOfParse, tropical_index, CycloneIndex)->Iterations(2);

}  // namespace
