#pragma once
// The text viewer: one window that shows a long text (an advisory, a bulletin, a placefile's
// parser errors, a probe result) with its character and line counts. Created on first use and
// kept for the run; "Close" hides it.

#include <QWidget>
#include <QPointer>

#include <string>

class QLabel;
class QPlainTextEdit;

namespace sq {

class TFrmStringDisplay : public QWidget {
  Q_OBJECT
public:
  explicit TFrmStringDisplay(QWidget* Owner = nullptr);

  // Shows Text under Title ("Large String Display" when Title is blank), without waiting.
  void ShowText(const std::string& Text, const std::string& Title);

  QPlainTextEdit* Memo = nullptr;
  QLabel* CharacterCount = nullptr;
  QLabel* LineCount = nullptr;
};

extern QPointer<TFrmStringDisplay> FrmStringDisplay;

// Routes ShowTextWindow to the text viewer, which is created on first use under Owner.
void InstallTextWindow(QWidget* Owner);

}  // namespace sq
