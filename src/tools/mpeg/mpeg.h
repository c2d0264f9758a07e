#pragma once
// TMpeg: a small MPEG-1 video encoder (ISO/IEC 11172-2 elementary stream) that turns a sequence
// of 24- or 32-bit bitmaps into intra pictures, forward-predicted pictures made of intra,
// motion-compensated uncoded and motion-compensated residual-coded macroblocks, and skipped
// pictures that repeat the last one.

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "tools/mpeg/mpegimg.h"
#include "tools/mpeg/mpegrecon.h"
#include "tools/mpeg/streams.h"

namespace sq {

class TMpeg {
public:
  TMpeg();

  // Starts a sequence of Width × Height pictures (1 … 4,095 each) at quantiser scale Quantizer
  // (1 … 31) and picture rate MpegPictureRates[RateIndex] (0 … 7), written to Stream, which stays
  // with the caller and must outlive Finish. Writes the sequence and group-of-pictures headers.
  // MotionTolerance is the sum of squared luminance differences from the source within which a
  // macroblock of a P picture repeats its prediction uncoded.
  void Init(int Width, int Height, int Quantizer, int MotionTolerance, int RateIndex,
            std::ostream& Stream);
  // Codes Bitmap as an intra picture.
  void AddIPicture(const TMpegBitmap& Bitmap);
  // Codes Bitmap as a forward-predicted picture against the previous picture as the decoder
  // reconstructs it.
  void AddPPicture(const TMpegBitmap& Bitmap);
  // Writes Count pictures that repeat the last picture.
  void AddSkippedPictures(int Count);
  // Ends the sequence and flushes; does nothing when not initialised. A sequence without pictures
  // writes nothing at all. On an output that can seek, the sequence header's bit rate is then
  // set to the sequence's mean and its buffer size to hold the largest picture, so that players
  // that estimate the duration from the bit rate show the real one. Init may follow.
  void Finish();

  bool Initialized() const { return Initialized_; }
  int PictureCount() const { return PictureCount_; }

private:
  void CheckBitmap(const TMpegBitmap& Bitmap) const;
  void CheckReference() const;
  int PictureRate() const;  // whole pictures a second
  void WriteSequenceHeader(int Width, int Height, int RateIndex);
  void RewriteBitRateAndBufferSize();
  void EndPicture();
  void WriteGroupOfPicturesHeader();
  void WritePictureHeader(int CodingType);
  void WriteSliceHeader(int QuantizerScale);
  // Where one block of a macroblock lies: its plane, its top left corner, its component.
  struct TBlockPlace {
    TImageBW TMpegImage::*Plane;
    int X;
    int Y;
    TMpegComponent Component;
  };
  static std::array<TBlockPlace, 6> MacroblockBlocks(int X, int Y);
  // Codes the macroblock at (X, Y) of Current_ as intra blocks, and reconstructs it into
  // Reconstructed unless that is null.
  void CodeIntraMacroblock(int X, int Y, TMpegImage* Reconstructed);
  void IntraLevels(const TImageBW& Plane, int X, int Y, TMpegBlock& Levels) const;
  void ReconstructIntraBlock(TMpegBlock& Levels, TImageBW& Target, int X, int Y) const;
  void ReconstructIntraPicture();
  void WriteIntraBlock(const TMpegBlock& Levels, TMpegComponent Component);
  void WriteCoefficients(const TMpegBlock& Levels, int First);
  void WriteMotionCode(int Difference);
  void WriteMotionVector(int VectorX, int VectorY);
  void CodeMotionCompensatedMacroblock(int VectorX, int VectorY);
  struct TVector {
    int X = 0;
    int Y = 0;
  };
  void CodePredictedMacroblock(int X, int Y, TVector& Vector, bool Skippable);
  void CodeUncodedMacroblock(int X, int Y, TVector Vector, const TMpegPrediction& Prediction,
                             bool Skippable);
  void WriteAddressIncrement();
  void StorePrediction(int X, int Y, const TMpegPrediction& Prediction);
  std::int64_t SpreadAroundMean(int X, int Y) const;
  bool VectorInsidePicture(int X, int Y, int Dx, int Dy) const;
  void FindMotionVector(int X, int Y, TVector& Vector, const TVector* Above, TVector Earlier) const;

  TMpegImage Current_;         // the source picture being coded
  TMpegImage Reference_;       // the last picture as the decoder reconstructs it (an I picture only
                               // once a P picture follows it)
  TMpegImage Reconstruction_;  // the picture being coded, as the decoder will reconstruct it
  int SkippedMacroblocks_ = 0;              // since the last coded macroblock of the picture
  std::vector<TVector> MacroblockVectors_;  // per macroblock, its vector in the last P picture
  TMpegStream Stream_;
  bool Initialized_ = false;
  bool HasPicture_ = false;        // a picture of this sequence exists to predict from
  bool ReferencePending_ = false;  // the last picture is an I picture not yet reconstructed
  int Width_ = 0;
  int Height_ = 0;
  int Quantizer_ = 0;
  int MotionTolerance_ = 0;
  int PictureCount_ = 0;
  int RateIndex_ = 0;                 // of the picture rate, in MpegPictureRates
  std::uint64_t PictureStart_ = 0;    // bit position of the current picture's start code
  std::uint64_t LargestPicture_ = 0;  // bits of the largest picture written
};

}  // namespace sq
