#pragma once
// Captions laid out at fixed places: the stand-in faces of the named fonts are often wider than
// the faces the places were drawn for, so a caption takes a smaller pixel size where it would
// otherwise be cut.

class QFont;
class QString;

namespace sq {

// The largest pixel size from Largest down to Smallest at which Text in Font is at most Width
// pixels wide; Smallest when none is.
int FittingPixelSize(const QFont& Font, const QString& Text, int Width, int Largest, int Smallest);

}  // namespace sq
