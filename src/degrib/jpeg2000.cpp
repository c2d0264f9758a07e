/*
 * Decodes a JPEG 2000 codestream held in memory with OpenJPEG and lends the samples to a callback.
 * OpenJPEG pulls the bytes through three functions that share one TMemoryStream, whose Position
 * stays between 0 and the number of bytes. DecodeJpeg2000 must read the header, decode and end
 * decompression in that order, and a failure in any of them returns false before the callback
 * runs.
 */
#include "degrib/jpeg2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace sq {

namespace {

// The codestream as OpenJPEG reads it: from memory, the next byte at Position.
struct TMemoryStream {
  std::string_view Bytes;
  std::size_t Position = 0;
};

OPJ_SIZE_T ReadBytes(void* Buffer, OPJ_SIZE_T Count, void* Data) {
  auto& stream = *static_cast<TMemoryStream*>(Data);
  if (stream.Position >= stream.Bytes.size()) {
    // OpenJPEG recognises the end of the stream by this value, not by a count of 0.
    return OPJ_SIZE_T(-1);  // the end
  }
  const std::size_t count = std::min<std::size_t>(Count, stream.Bytes.size() - stream.Position);
  std::memcpy(Buffer, stream.Bytes.data() + stream.Position, count);
  stream.Position += count;
  return count;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T Count, void* Data) {
  auto& stream = *static_cast<TMemoryStream*>(Data);
  const OPJ_OFF_T room = OPJ_OFF_T(stream.Bytes.size() - stream.Position);
  // Clamped to the codestream in both directions: at Position 10, a Count of -25 moves back 10 and
  // returns -10.
  const OPJ_OFF_T skipped =
      Count < 0 ? -std::min<OPJ_OFF_T>(-Count, OPJ_OFF_T(stream.Position)) : std::min(Count, room);
  stream.Position = std::size_t(OPJ_OFF_T(stream.Position) + skipped);
  return skipped;
}

OPJ_BOOL SeekTo(OPJ_OFF_T Position, void* Data) {
  auto& stream = *static_cast<TMemoryStream*>(Data);
  if (Position < 0 || std::size_t(Position) > stream.Bytes.size()) {
    return OPJ_FALSE;
  }
  stream.Position = std::size_t(Position);
  return OPJ_TRUE;
}

struct TCodecDeleter {
  void operator()(opj_codec_t* Codec) const { opj_destroy_codec(Codec); }
};
struct TStreamDeleter {
  void operator()(opj_stream_t* Stream) const { opj_stream_destroy(Stream); }
};
struct TImageDeleter {
  void operator()(opj_image_t* Image) const { opj_image_destroy(Image); }
};

}  // namespace

bool DecodeJpeg2000(std::string_view Codestream, std::size_t Count,
                    const std::function<void(const std::int32_t* Samples)>& Use) {
  const std::unique_ptr<opj_codec_t, TCodecDeleter> codec(opj_create_decompress(OPJ_CODEC_J2K));
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!codec || !opj_setup_decoder(codec.get(), &parameters)) {
    return false;
  }
  TMemoryStream memory{Codestream};
  const std::unique_ptr<opj_stream_t, TStreamDeleter> stream(
      opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  if (!stream) {
    return false;
  }
  // No free function is passed because memory is a local; it is declared before stream so that it
  // outlives it.
  opj_stream_set_user_data(stream.get(), &memory, nullptr);
  opj_stream_set_user_data_length(stream.get(), Codestream.size());
  opj_stream_set_read_function(stream.get(), ReadBytes);
  opj_stream_set_skip_function(stream.get(), SkipBytes);
  opj_stream_set_seek_function(stream.get(), SeekTo);
  opj_image_t* header = nullptr;
  const bool read = opj_read_header(stream.get(), codec.get(), &header);
  // Takes ownership before read is tested, so an image left by a failed header read is still
  // freed.
  const std::unique_ptr<opj_image_t, TImageDeleter> image(header);
  if (!read || !opj_decode(codec.get(), stream.get(), image.get()) ||
      !opj_end_decompress(codec.get(), stream.get())) {
    return false;
  }
  // The width is widened first so that the product is not computed in 32 bits; a 3 by 2 image
  // passes only for a Count of 6.
  if (image->numcomps != 1 || image->comps[0].data == nullptr ||
      std::size_t(image->comps[0].w) * image->comps[0].h != Count) {
    return false;
  }
  // The samples belong to image and are freed on return, so Use must copy what it keeps.
  Use(image->comps[0].data);
  return true;
}

}  // namespace sq
