/*
 * Writes a dBase table as text lines through shapelib. RunTableferry checks the argument count and
 * hands the work to ConvertTable, which first verifies the table's length, then cleans each field
 * with TableFieldText and gathers the lines in a buffer written out in blocks. The output is
 * committed only after the last block.
 */
#include "tableferry/table_converter.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <shapefil.h>

#include "foundations/output_file.h"

namespace sq {

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

struct TableCloser {
  void operator()(DBFInfo* Handle) const { DBFClose(Handle); }
};
using TableHandle = std::unique_ptr<DBFInfo, TableCloser>;

// The records the header promises must all be in the file; a table cut off in transit or with
// a damaged header would otherwise give lines that no longer match the shapes.
bool HoldsAllRecords(DBFInfo& Handle) {
  // A negative count is refused before the cast below would turn it into a huge unsigned number.
  if (Handle.nRecords < 0 || Handle.sHooks.FSeek(Handle.fp, 0, SEEK_END) != 0) {
    return false;
  }
  // Computed in 64 bits, since the product of count and record length can exceed an int. A header
  // of 97 bytes and 10 records of 20 need 297 bytes; a longer file passes too, so an end mark
  // after the records does no harm.
  const std::uint64_t needed = std::uint64_t(Handle.nHeaderLength) +
                               std::uint64_t(Handle.nRecords) * std::uint64_t(Handle.nRecordLength);
  return Handle.sHooks.FTell(Handle.fp) >= needed;
}

}  // namespace

std::string TableFieldText(std::string_view Raw) {
  const auto first = Raw.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  std::string text(Raw.substr(first, Raw.find_last_not_of(' ') - first + 1));
  for (char& c : text) {
    if (c == '|') {
      c = '/';
    } else if (c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return text;
}

void ConvertTable(const std::string& Table, const std::string& OutputFile) {
  TableHandle table(DBFOpen(Table.c_str(), "rb"));
  if (!table) {
    throw std::runtime_error("cannot open the table " + Table);
  }
  if (!HoldsAllRecords(*table)) {
    throw std::runtime_error("the table " + Table + " is shorter than its header says");
  }
  // Opened only after the table has passed its checks, so a bad table never gets as far as the
  // output.
  TOutputFile output(OutputFile);
  const int recordCount = DBFGetRecordCount(table.get());
  const int fieldCount = DBFGetFieldCount(table.get());
  std::string text;
  for (int record = 0; record < recordCount; ++record) {
    for (int field = 0; field < fieldCount; ++field) {
      const char* raw = DBFReadStringAttribute(table.get(), record, field);
      if (raw == nullptr) {
        throw std::runtime_error("cannot read record " + std::to_string(record) + " of " + Table);
      }
      if (field > 0) {
        text += '|';
      }
      // The text is copied here, before the next read, because shapelib may reuse the buffer
      // behind raw.
      text += TableFieldText(raw);
    }
    text += "\r\n";
    if (text.size() >= kFlushBytes) {
      output.Write(text);
      text.clear();
    }
  }
  output.Write(text);
  // An exception from any read or write above skips this call, so a partly written table is never
  // committed.
  output.Commit();
}

TConverterRun RunTableferry(const std::vector<std::string>& Arguments) {
  if (Arguments.size() != 2) {
    return {"Error", 1, "usage: Tableferry table.dbf output.bdbf"};
  }
  return RunConversion([&] { ConvertTable(Arguments[0], Arguments[1]); }, {});
}

}  // namespace sq
