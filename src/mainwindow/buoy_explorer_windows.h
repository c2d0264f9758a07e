#pragma once
// The main window's buoy explorer windows: a new window for every buoy opened from the map, the
// earlier ones closed and freed once the new one has started its downloads, and the buoy file
// reports of the download service handed to the newest window.

class QWidget;

namespace sq {

// Opens the explorer for buoy Buoy (an index of Buoys), owned by Owner.
void OpenBuoyExplorerWindow(QWidget* Owner, int Buoy);
// Hands a finished buoy file of kind 1..9 to the newest window.
void ReportBuoyFile(int Kind);
// The newest window; nullptr when none was opened.
class TFrmMapBuoy* NewestBuoyExplorer();

}  // namespace sq
