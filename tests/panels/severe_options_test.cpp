// The option dialogs of the storm products and the storm attribute list: what each control
// stores, and whether "Done" reloads, rebuilds or does neither.

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>

#include "foundations/conversions.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "panels/cv_select.h"
#include "panels/lsr_settings.h"
#include "panels/map_controls.h"
#include "panels/panel_application.h"
#include "panels/sr_select.h"
#include "panels/storm_list.h"
#include "products/storm_cells.h"

namespace sq {
namespace {

// An item's settings with counts of the follow-ups the dialogs ask for.
struct FakeItem {
  // The texts under their setting names, as the dialogs read and write them; a test seeds the
  // names it needs.
  std::map<std::string, std::string> settings;
  int reloads = 0, rebuilds = 0, fades = 0;
  bool editing = false;

  // The callbacks hold the address of this item, so it must not move and must outlive the dialogs.
  // The tests declare it first, which destroys it last. Dialogs given links from one item share
  // its settings and counters.
  TProductOptionLinks Links() {
    TProductOptionLinks links;
    // A missing name reads as an empty text and is not added by the reading.
    links.Get = [this](const std::string& name) {
      return settings.count(name) ? settings[name] : "";
    };
    // An existing name is always overwritten, but a missing one is added only when addKind is zero
    // or more. With a negative addKind the value is dropped silently, so a test that forgets to
    // seed such a name sees no change.
    links.Set = [this](const std::string& name, const std::string& value, int addKind) {
      if (settings.count(name) || addKind >= 0)
        settings[name] = value;
    };
    links.Reload = [this] { ++reloads; };
    links.Rebuild = [this] { ++rebuilds; };
    links.FadeOut = [this] { ++fades; };
    links.Editing = [this](bool on) { editing = on; };
    return links;
  }
};

class SevereOptionsTest : public testing::Test, sqtest::WithPanelApplication {};

// The period decides which data is fetched, so it costs a reload; the kind only changes how the
// data is drawn and needs just a rebuild.
TEST_F(SevereOptionsTest, OutlookKindOnlyRebuildsAndPeriodReloads) {
  FakeItem item;
  item.settings = {{"Current Outlooks", "-1"},
                   {"Outlook Period", "0"},
                   {"Categorical", "-1"},
                   {"Probablistic Mode", "0"}};
  TFrmMapProductsCv dialog(item.Links());
  dialog.show();
  dialog.Probabilistic->click();
  // The two kinds share one setting: choosing the probabilistic one writes "0" to the categorical
  // flag.
  EXPECT_EQ(item.settings["Categorical"], "0");
  dialog.Done();
  EXPECT_EQ(item.rebuilds, 1);
  EXPECT_EQ(item.reloads, 0);

  dialog.show();
  dialog.PeriodList->setCurrentIndex(1);
  // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the test sends
  // it by hand.
  emit dialog.PeriodList->activated(1);
  // A second change is now pending beside the period. "Done" must answer both with one reload,
  // which leaves the rebuild count at 1.
  dialog.Categorical->click();
  dialog.UpdateControls();
  EXPECT_FALSE(dialog.ProbabilityList->isVisible()) << "day 2 has no hazard list";
  EXPECT_EQ(dialog.Probabilistic->text(), "Probabilistic");
  // With no current index the box shows its placeholder text, so nothing has to be added to its
  // entries.
  EXPECT_EQ(dialog.ProbabilityList->currentIndex(), -1);
  EXPECT_EQ(dialog.ProbabilityList->placeholderText(), "Any Severe");
  EXPECT_EQ(item.settings["Probablistic Mode"], "0") << "the stored hazard stays";
  dialog.Done();
  EXPECT_EQ(item.settings["Outlook Period"], "1");
  EXPECT_EQ(item.reloads, 1) << "the period reloads even when the kind changed too";
  EXPECT_EQ(item.rebuilds, 1);
  // isVisible is true only while the dialog itself is on screen, so it has to be shown before the
  // hazard list can be checked.
  dialog.show();
  dialog.PeriodList->setCurrentIndex(0);
  dialog.UpdateControls();
  EXPECT_TRUE(dialog.ProbabilityList->isVisible());
  EXPECT_EQ(dialog.Probabilistic->text(), "Probabilistic:");
}

TEST_F(SevereOptionsTest, StormReportDatesModesAndMarkers) {
  FakeItem item;
  // Date2 is left out on purpose, to see it added later. The colours are decimal texts: 16711680
  // is 0xFF0000 and 255 is 0x0000FF.
  item.settings = {
      {"Report Mode", "2"},       {"Date1", "5/3/2009"},      {"Show Hail", "-1"},
      {"Show Wind", "-1"},        {"Show Tornado", "-1"},     {"Size", "8"},
      {"Hail Color", "16711680"}, {"Wind Color", "16777215"}, {"Tornado Color", "255"}};
  TFrmMapProductsSr dialog(item.Links());
  dialog.show();
  // Stored dates put the month first: "5/3/2009" is the third of May.
  EXPECT_EQ(dialog.DayPicker->date(), QDate(2009, 5, 3));
  EXPECT_EQ(item.settings["Date1"], "5/3/2009") << "filling the controls stores nothing";
  dialog.Done();
  EXPECT_EQ(item.reloads, 0);

  dialog.show();
  // Mode 3 needs a second date, so the click also stores the one in the picker, without leading
  // zeros in month and day.
  dialog.ModeRadios[3]->click();
  EXPECT_EQ(item.settings["Report Mode"], "3");
  EXPECT_EQ(item.settings["Date2"],
            dialog.SecondDatePicker->date().toString("M/d/yyyy").toStdString())
      << "added when missing";
  dialog.Done();
  // The first "Done" changed nothing, so across both there is one fade and one reload.
  EXPECT_EQ(item.fades, 1);
  EXPECT_EQ(item.reloads, 1);

  dialog.show();
  dialog.ShowBoxes[0]->click();
  EXPECT_EQ(item.settings["Show Hail"], "0");
  dialog.SizeEdit->setValue(12);
  EXPECT_EQ(item.settings["Size"], "12");
  // Kind 2 is the tornado, as kind 0 is the hail in ShowBoxes. The colour reaches the global
  // drawing state at once, without waiting for "Done".
  dialog.SetKindColor(2, 0x00FF00);
  EXPECT_EQ(SevereProductsState.StormReportColors.Tornado, TColor(0x00FF00));
  // One rebuild each for the box, the size and the colour; the change of mode before them added
  // none.
  EXPECT_EQ(item.rebuilds, 3) << "each marker change redraws at once";
  dialog.Done();
  EXPECT_EQ(item.reloads, 1) << "marker changes reload nothing";
  // The colours are global and would otherwise carry over into later tests.
  ResetSevereProductsState();
}

// A dialog restored from its icon is not shown anew: a change of what to fetch still reloads
// on "Done", and a magnitude being typed stays in its box.
TEST_F(SevereOptionsTest, ADialogRestoredFromItsIconKeepsTheChangesBeingMade) {
  // The three dialogs share this item, so the reload count runs on from one to the next: 1 after
  // the outlooks, 2 after the reports.
  FakeItem item;
  item.settings = {{"Current Outlooks", "-1"}, {"Outlook Period", "0"}, {"Categorical", "-1"},
                   {"Probablistic Mode", "0"}, {"Report Mode", "0"},    {"Show Hail", "-1"},
                   {"Show Wind", "-1"},        {"Show Tornado", "-1"},  {"Size", "8"},
                   {"Hail Color", "0"},        {"Wind Color", "0"},     {"Tornado Color", "0"},
                   {"useFilter", "0"},         {"useMagFilter", "0"},   {"magFilter", "0"},
                   {"hoursFilter", "24"},      {"filterType", ""}};
  TFrmMapProductsCv outlooks(item.Links());
  TFrmMapProductsSr reports(item.Links());
  TFrmMapProductsLSR local(item.Links());
  const auto restored = [](QWidget& Dialog) {
    Dialog.showMinimized();
    Dialog.showNormal();
  };
  outlooks.show();
  outlooks.PeriodList->setCurrentIndex(1);
  emit outlooks.PeriodList->activated(1);
  restored(outlooks);
  EXPECT_EQ(outlooks.PeriodList->currentIndex(), 1);
  outlooks.Done();
  EXPECT_EQ(item.reloads, 1);

  reports.show();
  reports.ModeRadios[1]->click();
  restored(reports);
  reports.Done();
  EXPECT_EQ(item.reloads, 2);

  local.show();
  // setText does not finish the editing, so "55" exists only in the box while the stored value is
  // still "0". Filling the controls again on restoring would overwrite it.
  local.MagnitudeEdit->setText("55");
  restored(local);
  EXPECT_EQ(local.MagnitudeEdit->text(), "55");
}

TEST_F(SevereOptionsTest, LocalStormReportFilterStoresLettersMagnitudeAndHours) {
  FakeItem item;
  item.settings = {{"hoursFilter", "24"},
                   {"useMagFilter", "0"},
                   {"magFilter", "0"},
                   {"useFilter", "0"},
                   {"filterType", "T"}};
  TFrmMapProductsLSR dialog(item.Links());
  dialog.show();
  EXPECT_TRUE(dialog.ShowAll->isChecked());
  // Row 15 stands for the letter T, the only one stored.
  EXPECT_EQ(dialog.TypeList->item(15)->checkState(), Qt::Checked);
  // Each change of a check mark stores the whole list again; no "Done" is needed.
  dialog.TypeList->item(15)->setCheckState(Qt::Unchecked);
  dialog.TypeList->item(13)->setCheckState(Qt::Checked);
  dialog.TypeList->item(14)->setCheckState(Qt::Checked);
  // The letters of the checked rows are joined by commas, and case tells them apart: rows 13 and
  // 14 give "S" and "s".
  EXPECT_EQ(item.settings["filterType"], "S,s");
  dialog.TypeList->item(13)->setCheckState(Qt::Unchecked);
  dialog.TypeList->item(14)->setCheckState(Qt::Unchecked);
  // With no row checked the stored text is empty, and the name stays in the settings.
  EXPECT_EQ(item.settings["filterType"], "");
  dialog.FilterTypes->click();
  EXPECT_EQ(item.settings["useFilter"], "1");

  std::string shown;
  // The hook refers to a local variable, so it must be removed before the test ends.
  GlobalsState.ShowMessageHook = [&](const std::string& text) { shown = text; };
  // The second character is the letter O, not a zero, so the text is no number: the message
  // appears and the stored value stays.
  dialog.MagnitudeEdit->setText("7O");
  dialog.MagnitudeEntered();
  EXPECT_EQ(shown, "A decimal value must be entered");
  EXPECT_EQ(item.settings["magFilter"], "0");
  dialog.MagnitudeEdit->setText("70.0");
  dialog.MagnitudeEntered();
  // The number is stored, not the typed text, so "70.0" becomes "70".
  EXPECT_EQ(item.settings["magFilter"], "70");
  GlobalsState.ShowMessageHook = nullptr;
  // The events are sent straight to the box, so the test does not depend on the display giving the
  // window the focus.
  QFocusEvent focusIn(QEvent::FocusIn), focusOut(QEvent::FocusOut);
  QCoreApplication::sendEvent(dialog.MagnitudeEdit, &focusIn);
  EXPECT_TRUE(item.editing) << "a text box with the focus pauses the one-key shortcuts";
  QCoreApplication::sendEvent(dialog.MagnitudeEdit, &focusOut);
  EXPECT_FALSE(item.editing);
  dialog.HoursEdit->setValue(3);
  EXPECT_EQ(item.settings["hoursFilter"], "3");
}

// Each option dialog is of one size, stays on top without system buttons and opens centred on
// its owner.
TEST_F(SevereOptionsTest, DialogsHaveOneSizeStayOnTopAndOpenCentredOnTheirOwner) {
  FakeItem item;
  QWidget owner;
  owner.setGeometry(200, 150, 900, 700);
  // The dialogs are stack objects with a parent. Declared after the owner, they are destroyed
  // first and leave its list of children; in the opposite order the owner would delete them
  // itself.
  TFrmMapProductsCv outlook(item.Links(), &owner);
  TFrmMapProductsSr reports(item.Links(), &owner);
  TFrmMapProductsLSR local(item.Links(), &owner);
  const struct {
    QWidget* Dialog;
    const char* Caption;
  } cases[] = {{&outlook, "Convective Outlook Options"},
               {&reports, "Storm Reports Selector"},
               {&local, "Local Storm Report Options"}};
  for (const auto& c : cases) {
    QWidget& dialog = *c.Dialog;
    // Puts the dialog far from the owner's centre at about (649, 499), so that only the showing
    // can have centred it.
    dialog.move(0, 0);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), c.Caption);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << c.Caption;
    EXPECT_GE(dialog.height(), dialog.sizeHint().height()) << c.Caption;
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << c.Caption;
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint)) << c.Caption;
    // Within the few pixels by which a display without a window manager shifts a new window.
    EXPECT_LE((dialog.geometry().center() - owner.geometry().center()).manhattanLength(), 4)
        << c.Caption;
    dialog.hide();
  }
}

// A stored text that does not convert stops the filling with the conversion's message; the
// controls filled before it show their values.
TEST_F(SevereOptionsTest, AStoredTextThatDoesNotConvertIsReportedAndFillingStopsThere) {
  std::vector<std::string> shown;
  GlobalsState.ShowMessageHook = [&](const std::string& text) { shown.push_back(text); };
  FakeItem outlookItem, reportItem, localItem;
  // The seeded names end with the one that fails to convert, and the one before it is valid, so
  // the checks below can tell what was filled from what was not.
  outlookItem.settings = {{"Current Outlooks", "-1"}, {"Outlook Period", "two"}};
  reportItem.settings = {{"Report Mode", "2"}, {"Date1", "someday"}};
  localItem.settings = {{"useFilter", "-1"}, {"useMagFilter", "maybe"}};
  TFrmMapProductsCv outlook(outlookItem.Links());
  TFrmMapProductsSr reports(reportItem.Links());
  TFrmMapProductsLSR local(localItem.Links());
  outlook.show();
  reports.show();
  local.show();
  // One message for each dialog, in the order they were shown: a failure ends the filling of its
  // own dialog and does not hinder the next.
  EXPECT_EQ(shown, (std::vector<std::string>{"'two' is not a valid integer value",
                                             "'someday' is not a valid date",
                                             "'maybe' is not a valid Boolean value"}));
  EXPECT_TRUE(outlook.CurrentOutlooks->isChecked());
  EXPECT_TRUE(reports.ModeRadios[2]->isChecked());
  // "-1" reads as true here, although this dialog itself stores "1" when the filter is chosen.
  EXPECT_TRUE(local.FilterTypes->isChecked());
  EXPECT_EQ(reportItem.settings["Date1"], "someday") << "filling stores nothing";
  GlobalsState.ShowMessageHook = nullptr;
}

TEST_F(SevereOptionsTest, StormListRowsAndDoubleClick) {
  // The row takes its site name from the radar table through SiteIndex, so the table must be
  // filled first.
  InitRadarSites();
  TStormAttribute cell;
  cell.SiteIndex = 0;
  cell.CellId = "Q0";
  cell.Direction = "270";
  cell.Speed = 23.0156;
  cell.MaxDbzHeight = "12.5";
  cell.Tvs = "NONE";
  const std::vector<std::string> texts = StormListRowTexts(cell, "somewhere");
  EXPECT_EQ(texts[1], MapDataState.RadarSites[0].SiteId);
  // The degree sign is the single byte B0, not its two-byte UTF-8 form.
  EXPECT_EQ(texts[4], CompassPoint(270, false) + " - 270\xB0");
  // The speed is already in miles per hour: 23.0156 is only rounded to "23 MPH".
  EXPECT_EQ(texts[5], "23 MPH");
  EXPECT_EQ(texts[8], "NONE") << "an empty POSH";
  // The height is held in thousands of feet, so "12.5" ends in 500 feet.
  EXPECT_TRUE(texts[12].ends_with("500ft"));
  // A new cell has no motion yet: "NEW" is no bearing, and with a speed of zero both columns stay
  // empty.
  cell.Direction = "NEW";
  cell.Speed = 0;
  EXPECT_EQ(StormListRowTexts(cell, "").at(4), "");
  EXPECT_EQ(StormListRowTexts(cell, "").at(5), "");

  StormCellsState.StormAttributes = {cell, cell};
  int opened = -1;
  TFrmStormAttributes list({{}, [&](int index) { opened = index; }});
  list.RebuildRows();
  ASSERT_EQ(list.StormAttributesList->topLevelItemCount(), 2);
  // The list shrinks without a rebuild of the rows, so row 1 still shows but has no cell behind
  // it. The double click must check the index against the present list before it opens anything.
  StormCellsState.StormAttributes.resize(1);
  emit list.StormAttributesList->itemDoubleClicked(list.StormAttributesList->topLevelItem(1), 0);
  EXPECT_EQ(opened, -1) << "a row past the present list does nothing";
  emit list.StormAttributesList->itemDoubleClicked(list.StormAttributesList->topLevelItem(0), 0);
  EXPECT_EQ(opened, 0);
  // The cells are global state, so they are removed for the tests that follow.
  StormCellsState.StormAttributes.clear();
}

}  // namespace
}  // namespace sq
