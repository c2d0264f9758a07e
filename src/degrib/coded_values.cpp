#include "degrib/coded_values.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "degrib/grib_message.h"

namespace sq {

namespace {

// Data representation templates whose packed data is an image.
constexpr int kJpeg2000 = 40, kPng = 41;
constexpr int kJpeg2000Local = 40000, kPngLocal = 40010;  // their numbers before WMO adopted them
constexpr unsigned kNoBitmap = 255, kOwnBitmap = 0;
// Grid definition template 3.0, whose scanning mode is octet 72 of section 3.
constexpr std::uint64_t kLatLonGrid = 0;
constexpr std::uint64_t kLatLonScanningEnd = 72;

// A 16-bit signed number as GRIB stores it: the highest bit is the sign.
int SignAndMagnitude(std::uint64_t Value) {
  const int magnitude = int(Value & 0x7FFF);
  return Value & 0x8000 ? -magnitude : magnitude;
}

// The points a bitmap marks present among the first Points bits; none when the bitmap is
// shorter than the grid (the decoder refuses such a message on its own).
std::optional<std::uint64_t> PresentPoints(std::string_view Bitmap, std::uint64_t Points) {
  if (Bitmap.size() < (Points + 7) / 8) {
    return std::nullopt;
  }
  std::uint64_t present = 0;
  const std::size_t wholeBytes = std::size_t(Points / 8);
  std::size_t index = 0;
  // Eight bytes at a time: the bits' order within the word does not change their count.
  for (; index + 8 <= wholeBytes; index += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, Bitmap.data() + index, sizeof word);
    present += std::popcount(word);
  }
  for (; index < wholeBytes; ++index) {
    present += std::popcount(std::uint8_t(Bitmap[index]));
  }
  if (const unsigned rest = unsigned(Points % 8); rest != 0) {
    present += std::popcount(unsigned(std::uint8_t(Bitmap[wholeBytes]) >> (8 - rest)));
  }
  return present;
}

// Width × height of the first component of a JPEG 2000 codestream, from its SIZ marker
// segment, which follows the start-of-codestream marker.
std::optional<std::uint64_t> JpegImageValues(std::string_view Data) {
  constexpr std::size_t kFirstComponentEnd = 45;
  if (Data.size() < kFirstComponentEnd || BigEndian(Data, 0, 2) != 0xFF4F ||
      BigEndian(Data, 2, 2) != 0xFF51) {
    return std::nullopt;
  }
  const std::uint64_t width = BigEndian(Data, 8, 4), height = BigEndian(Data, 12, 4);
  const std::uint64_t left = BigEndian(Data, 16, 4), top = BigEndian(Data, 20, 4);
  const std::uint64_t components = BigEndian(Data, 40, 2);
  const std::uint64_t stepX = std::uint8_t(Data[43]), stepY = std::uint8_t(Data[44]);
  if (left >= width || top >= height || components == 0 || stepX == 0 || stepY == 0) {
    return std::nullopt;
  }
  const auto samples = [](std::uint64_t End, std::uint64_t Start, std::uint64_t Step) {
    return (End + Step - 1) / Step - (Start + Step - 1) / Step;
  };
  return samples(width, left, stepX) * samples(height, top, stepY);
}

// Width × height from a PNG image's header chunk, which follows the signature.
std::optional<std::uint64_t> PngImageValues(std::string_view Data) {
  constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  constexpr std::size_t kHeaderEnd = 24;
  if (Data.size() < kHeaderEnd || Data.substr(0, 8) != kSignature || Data.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  return BigEndian(Data, 16, 4) * BigEndian(Data, 20, 4);
}

}  // namespace

std::uint64_t BigEndian(std::string_view Bytes, std::size_t Offset, int Count) {
  std::uint64_t value = 0;
  for (int index = 0; index < Count; ++index) {
    value = value << 8 | std::uint8_t(Bytes[Offset + std::size_t(index)]);
  }
  return value;
}

TFirstField ReadFirstField(std::string_view Message, int Number) {
  constexpr std::size_t kIndicatorBytes = 16, kEndBytes = 4, kHeaderBytes = 5;
  TFirstField field;
  std::size_t position = kIndicatorBytes;
  while (position + kHeaderBytes <= Message.size() - kEndBytes) {
    const std::uint64_t length = BigEndian(Message, position, 4);
    const int section = std::uint8_t(Message[position + 4]);
    if (length < kHeaderBytes || length > Message.size() - kEndBytes - position) {
      throw TDegribError("message " + std::to_string(Number) + ": section " +
                         std::to_string(section) + " states an impossible length");
    }
    const std::string_view body = Message.substr(position, std::size_t(length));
    if (section == 3 && length >= 10) {
      field.GridPoints = BigEndian(body, 6, 4);
      if (length >= kLatLonScanningEnd && BigEndian(body, 12, 2) == kLatLonGrid) {
        field.LatLon = {BigEndian(body, 30, 4), BigEndian(body, 34, 4), std::uint8_t(body[71])};
      }
    } else if (section == 5 && length >= 20) {
      field.CodedValues = BigEndian(body, 5, 4);
      field.Template = int(BigEndian(body, 9, 2));
      field.ReferenceValue = std::bit_cast<float>(std::uint32_t(BigEndian(body, 11, 4)));
      field.BinaryScale = SignAndMagnitude(BigEndian(body, 15, 2));
      field.DecimalScale = SignAndMagnitude(BigEndian(body, 17, 2));
      field.BitsPerValue = std::uint8_t(body[19]);
    } else if (section == 6 && length >= 6) {
      const unsigned indicator = std::uint8_t(body[5]);
      if (indicator == kNoBitmap) {
        field.GridValues = field.GridPoints;
        field.Bitmap.Kind = TFieldBitmap::TKind::None;
      } else if (indicator == kOwnBitmap) {
        field.GridValues = PresentPoints(body.substr(6), field.GridPoints);
        if (field.GridValues) {
          field.Bitmap = {TFieldBitmap::TKind::Own, body.substr(6), *field.GridValues};
        }
      }
    } else if (section == 7) {
      field.Data = body.substr(kHeaderBytes);
      break;
    }
    position += std::size_t(length);
  }
  return field;
}

bool IsJpeg2000(const TFirstField& Field) {
  return Field.Template == kJpeg2000 || Field.Template == kJpeg2000Local;
}

void CheckCodedValues(std::string_view Message, int Number) {
  const TFirstField field = ReadFirstField(Message, Number);
  const std::string message = "message " + std::to_string(Number) + ": ";
  // Section 5 counts the points that have a value: all of them, or those the bitmap marks.
  if (field.GridValues && *field.GridValues != field.CodedValues) {
    throw TDegribError(message + "the packed data codes " + std::to_string(field.CodedValues) +
                       " values for a grid of " + std::to_string(*field.GridValues));
  }
  const bool jpeg = IsJpeg2000(field);
  const bool png = field.Template == kPng || field.Template == kPngLocal;
  if ((!jpeg && !png) || field.BitsPerValue == 0) {
    return;  // no image; a constant field decodes nothing
  }
  const char* kind = jpeg ? "JPEG 2000 codestream" : "PNG image";
  const std::optional<std::uint64_t> image =
      jpeg ? JpegImageValues(field.Data) : PngImageValues(field.Data);
  if (!image) {
    throw TDegribError(message + "the " + kind + " has no valid size header");
  }
  if (*image != field.CodedValues) {
    throw TDegribError(message + "the " + kind + " holds " + std::to_string(*image) +
                       " values where the message has " + std::to_string(field.CodedValues));
  }
}

}  // namespace sq
