/*
 * Shows a long text in one reusable window with its character and line counts. InstallTextWindow
 * sets a hook in GlobalsState; the first call through it creates the window, and later calls
 * refill it through ShowText. Closing only hides the window, so it is ready for the next text.
 */
#include "panels/string_display.h"

#include "foundations/globals.h"
#include "panels/map_controls.h"
#include "panels/window_keys.h"
#include "panels/window_placement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sq {

QPointer<TFrmStringDisplay> FrmStringDisplay;

namespace {
const char* const DefaultCaption = "Large String Display";
}

TFrmStringDisplay::TFrmStringDisplay(QWidget* Owner)
    : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  setWindowTitle(DefaultCaption);
  CloseOnEscape(*this);
  resize(631, 685);
  Memo = new QPlainTextEdit(this);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setTabChangesFocus(false);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  CharacterCount = new QLabel("Character Count: ", this);
  LineCount = new QLabel("Line Count: ", this);
  auto* close = new QPushButton("Close", this);
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);

  auto* counts = new QVBoxLayout;
  counts->setSpacing(0);
  counts->addWidget(CharacterCount);
  counts->addWidget(LineCount);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(counts);
  bottom->addStretch();
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(Memo, 1);
  layout->addWidget(line);
  layout->addLayout(bottom);
}

void TFrmStringDisplay::ShowText(const std::string& Text, const std::string& Title) {
  // The memo breaks lines at CR LF, LF and CR alike.
  QString shown = WidgetText(Text);
  // The pairs go first: were lone CRs replaced before them, "a\r\nb" would gain two line breaks.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Memo->setPlainText(shown);
  setWindowTitle(Trim(Title).empty() ? QString(DefaultCaption) : WidgetText(Title));
  // Counts the bytes of the text as given, before line breaks are unified: "a\r\nb" counts 4.
  CharacterCount->setText("Character Count: " + QString::number(Text.size()));
  // A final line break ends the last line; it starts no new one.
  const int lines =
      Text.empty() ? 0 : Memo->document()->blockCount() - (shown.endsWith('\n') ? 1 : 0);
  // "a\nb\n" makes three blocks, the last one empty, and counts as 2 lines. An empty text counts
  // 0, although its document still holds one block.
  LineCount->setText("Line Count: " + QString::number(lines));
  // Each showing opens over the owner; a text shown into the open viewer leaves it in place.
  if (!isVisible())
    CentreOnOwner(*this);
  show();
  // Needed when the viewer is already open, where show() changes nothing.
  raise();
}

void InstallTextWindow(QWidget* Owner) {
  // The hook keeps the Owner pointer, so Owner must live as long as the hook can be called.
  GlobalsState.ShowTextHook = [Owner](const std::string& Text, const std::string& Caption) {
    // The QPointer turns null when the window is destroyed, so the next text creates a new one.
    if (!FrmStringDisplay)
      FrmStringDisplay = new TFrmStringDisplay(Owner);
    FrmStringDisplay->ShowText(Text, Caption);
  };
}

}  // namespace sq
