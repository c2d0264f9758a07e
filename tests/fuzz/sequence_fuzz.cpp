// Feeds arbitrary bytes to the presentation sequence and video configuration readers.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "tools/presentation_sequence.h"
#include "tools/video_configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  for (const std::string& event : sq::SplitSequence(text)) {
    try {
      sq::ReadSequenceStep(event);
    } catch (const sq::ESequenceStep&) {
      // A step whose numbers do not read is refused: the stated result.
    }
    sq::SequenceStepTime(event);
  }
  std::array<std::uint8_t, sq::VideoConfigurationSize> record{};
  std::copy_n(Data, std::min(Size, record.size()), record.begin());
  sq::DecodeVideoConfiguration(record);
  return 0;
}
