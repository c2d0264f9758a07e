#pragma once
// Building the main window's menus: an item with its object name (the name RunMenuCommand and
// the keyboard commands find it by), its shortcut and what choosing it does.

#include <QKeySequence>
#include <QMenu>

#include <functional>

namespace sq {

QAction* AddItem(QMenu* Menu, const char* Caption, const char* Name, const QKeySequence& Keys,
                 std::function<void()> Run);
// A check item, checked at first unless Checked says otherwise; Toggled gets the new state.
QAction* AddCheckItem(QMenu* Menu, const char* Caption, const char* Name, const QKeySequence& Keys,
                      std::function<void(bool)> Toggled, bool Checked = true);

}  // namespace sq
