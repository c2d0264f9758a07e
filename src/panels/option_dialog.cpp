#include "panels/option_dialog.h"


namespace sq {

std::string BooleanText(bool Value) { return Value ? "-1" : "0"; }

void StyleOptionDialog(QWidget& Dialog, const char* Caption) {
  Dialog.setWindowTitle(Caption);
  Dialog.setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                        Qt::WindowTitleHint);
}

}  // namespace sq
