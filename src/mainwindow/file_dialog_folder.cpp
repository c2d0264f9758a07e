#include "mainwindow/file_dialog_folder.h"

#include "foundations/globals.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>

namespace sq {

namespace {

bool SameFolder(const QString& A, const QString& B) {
  return QFileInfo(A).canonicalFilePath() == QFileInfo(B).canonicalFilePath();
}

}  // namespace

TFileDialogFolder::TFileDialogFolder(QObject* Parent) : QObject(Parent), last_(QDir::homePath()) {}

bool TFileDialogFolder::eventFilter(QObject* Watched, QEvent* Event) {
  auto* dialog = qobject_cast<QFileDialog*>(Watched);
  if (!dialog || Event->type() != QEvent::Show)
    return false;
  // Only a dialog left in the working folder moves: one opened in a chosen folder stays there.
  if (SameFolder(dialog->directory().absolutePath(), QString::fromStdString(ProgramFolder())))
    dialog->setDirectory(last_);
  connect(dialog, &QFileDialog::filesSelected, this, &TFileDialogFolder::Remember,
          Qt::UniqueConnection);
  return false;
}

// A chosen folder is the next start; a chosen file's folder is.
void TFileDialogFolder::Remember(const QStringList& Chosen) {
  if (Chosen.isEmpty())
    return;
  const QFileInfo first(Chosen.front());
  last_ = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
}

}  // namespace sq
