#pragma once
// The AutoCapture folder: frames "QZAutoCapture<n>.bmp" (n = 0, 1, ...), the count file
// "QZAutoCapture" written when AutoCapture ends, and the video "QZAutoCapture.mpeg" made from
// the frames.

#include <filesystem>
#include <string>

namespace sq {

inline constexpr const char* AutoCaptureCountFile = "QZAutoCapture";
inline constexpr const char* AutoCaptureVideoFile = "QZAutoCapture.mpeg";

std::string AutoCaptureFrameFile(int Frame);

// The image format number of a file name's extension, compared in lower case: ".bmp" 0, ".jpg" 1,
// ".tga" 2, ".png" 3, ".dds" 4, ".ppm" 5, ".dib" 6, ".hdr" 7, ".pfm" 8, anything else 0.
int ImageFormatFromExtension(const std::string& Extension);

// Makes the folder's video from the frames its count file lists: missing and unreadable frames
// are passed over, a frame identical to the one before is dropped, every 16th frame written
// (the 1st, 17th, ...) is intra-coded and the others predicted, and each frame is repeated so
// that the video shows ImagesPerSecond frames a second (at most 30, the stream's picture rate;
// below 1 also 30). Frames of another size than the first are fitted into it. A folder without a
// count file or without a readable frame gets no video (an empty file would not play), and a
// video already there stays. Gives the number of frames coded; raises EInOutError or
// EMpegError when the video cannot be written.
int MpegFromAutoCaptureFolder(const std::filesystem::path& Folder, int Quantizer,
                              int MotionTolerance, int ImagesPerSecond);

}  // namespace sq
