/*
 * Handles the main window's tropical menus: choosing the active cyclone, refreshing the cyclone
 * indexes, opening text products and the about box. StartIndexRefresh downloads two index files,
 * and IndexesArrived reads them into the shared list unless an override has been entered. The
 * picker and the map menu both choose through SelectActiveCyclone, which then reloads the layers
 * drawn for the selected system. Systems are passed around as positions in the shared list, so
 * they are checked against its present size before use.
 */
#include "mainwindow/tropical_controls.h"

#include <QInputDialog>
#include <QMenu>
#include <QMenu>
#include <QWidget>

#include <filesystem>

#include "foundations/globals.h"
#include "foundations/layer_settings.h"
#include "mainwindow/local_weather_window.h"
#include "mainwindow/map.h"
#include "mainwindow/map_clicks.h"
#include "models/pointer_position.h"
#include "models/product_catalogue.h"
#include "net/services.h"
#include "panels/cyclone_picker.h"
#include "products/active_cyclones.h"
#include "products/download.h"

namespace sq {

namespace {

constexpr const char* OverrideDefault = "1 al012013 ANDREA STORM 0 0 0 0 0 0 0 0";

// The items drawn for the selected system alone; they follow a new selection.
constexpr int SelectedSystemItems[] = {ForecastPathItem, WindHistoryItem, WindRadiiItem,
                                       ForecastRadiiItem, 6};

// Each byte becomes one character, so no byte is invalid; the text ends at the first NUL.
QString Latin1Text(const std::string& Text) { return QString::fromLatin1(Text.c_str()); }

void ReloadSelectedSystemItems() {
  for (const int item : SelectedSystemItems) {
    const TWeatherProductCategoryItem* entry = CatalogueItem(TropicalCategory, item);
    // Only items that already have a layer are reloaded, and one still busy is left alone. The
    // layer's present visibility is passed on to the load.
    if (entry && entry->Layer && !entry->Busy)
      LoadProduct(TropicalCategory, item, false, entry->Layer->Visible);
  }
}

}  // namespace

// The folder and font are read from MapState at the time of the call, so both have to be set up
// before it.
TTropicalProductLinks MainWindowTropicalProductLinks() {
  TTropicalProductLinks links;
  links.CacheFolder = MapState.CacheFolder;
  links.ReadSetting = [](const TLayerSettings& Settings, std::string_view Name) {
    return GetLayerSetting(Settings, Name);
  };
  links.FormatPosition = [](const TMapPoint& P) { return FormatLatLon(P, false); };
  links.OutlookLabelFont = MapState.BoldFont19;
  return links;
}

void ShowCycloneTextProduct(const TActiveCycloneTextProduct& Product) {
  // URL has two uses: without an http or https prefix it holds the text itself, which is shown
  // directly with no download.
  const bool address = Product.URL.starts_with("http://") || Product.URL.starts_with("https://");
  if (!address) {
    ShowTextWindow(Product.URL, Product.Caption, false);
    return;
  }
  // The check stands before any file or network work, so an address on another host causes no
  // request.
  if (!IsKnownServiceUrl(Product.URL)) {
    ShowMessage("The text product's address is not on a known service host: " + Product.URL);
    return;
  }
  const std::string file = MapState.CacheFolder + "tropical/localstatement.advisory";
  std::error_code error;
  std::filesystem::create_directories(MapState.CacheFolder + "tropical", error);
  // Every product uses the same file. Removing the old one keeps a failed download from showing
  // the previous product under this caption. Errors are ignored, as the file is often not there.
  std::filesystem::remove(file, error);
  DownloadFile(Product.URL, file, false, -1, -1, true, nullptr, false);
  ShowTextWindow(ReadTextFile(file), Product.Caption, true);
}

TTropicalControls::TTropicalControls(QWidget& Window, std::function<void()> IndexBatchDownloaded)
    : QObject(&Window), window_(Window), indexBatchDownloaded_(std::move(IndexBatchDownloaded)) {}

void TTropicalControls::AddHelpItems(QMenu& Help) {
  QAction* about = Help.addAction("About");
  about->setObjectName("About1");
  connect(about, &QAction::triggered, this, &TTropicalControls::ShowAbout);
}

void TTropicalControls::AddDebugItems(QMenu& Debug) {
  QAction* override = Debug.addAction("Active Cyclone Override");
  override->setObjectName("ActiveCycloneOverride1");
  connect(override, &QAction::triggered, this, &TTropicalControls::AskOverride);
}

void TTropicalControls::SelectActiveCyclone(bool Apply, int Index) {
  // The picker's first callback comes back here with Apply set and index -1, meaning the line
  // selected in the picker. Its second one starts a refresh.
  if (!FrmMapCyclonePicker)
    FrmMapCyclonePicker = new TFrmMapCyclonePicker(
        {[this] { SelectActiveCyclone(true, -1); }, [this] { return StartIndexRefresh(); }},
        &window_);
  if (!Apply) {
    FrmMapCyclonePicker->show();
    FrmMapCyclonePicker->raise();
    return;
  }
  if (Index < 0) {
    SelectActiveCycloneIndex(FrmMapCyclonePicker->SelectedLine());
  } else {
    SelectActiveCycloneIndex(Index);
    // A choice made outside the picker is copied into it, so that a later -1 refers to the same
    // system.
    FrmMapCyclonePicker->SelectLine(Index);
  }
  // Must follow the selection, because these items are loaded for the system selected at that
  // moment.
  ReloadSelectedSystemItems();
}

void TTropicalControls::ApplyOverride(const std::string& Line) {
  std::vector<TActiveCyclone> list;
  // Parsing stands first: if it throws, the list and the override flag are unchanged. A line that
  // gives no cyclone still counts as an override and leaves the list empty.
  if (std::optional<TActiveCyclone> cyclone = CycloneFromOverride(Line))
    list.push_back(std::move(*cyclone));
  // Nothing here clears the flag again, so later index downloads no longer replace the entered
  // list.
  overridden_ = true;
  SetActiveCyclones(std::move(list));
  SelectActiveCycloneIndex(0);
}

void TTropicalControls::AskOverride() {
  bool ok = false;
  const QString answer =
      QInputDialog::getText(&window_, "Cyclone Override",
                            "Enter new cyclone code:", QLineEdit::Normal, OverrideDefault, &ok);
  // The flag tells a cancelled prompt from an empty answer, which is still passed on.
  if (!ok)
    return;
  try {
    ApplyOverride(answer.toStdString());
  } catch (const EConvertError& error) {
    ShowMessage(error.what());
  }
}

void TTropicalControls::IndexesArrived() {
  if (!overridden_)
    SetActiveCyclones(
        ReadCycloneIndexes(MapState.CacheFolder + "advat", MapState.CacheFolder + "advep"));
}

// Both indexes in one batch; once the second has arrived the main window reads them again.
int TTropicalControls::StartIndexRefresh() {
  const auto request = [](const char* Path, const char* File, std::function<void()> Callback) {
    TFileDownloadRequest r;
    r.URL = ServiceUrl("nhc", Path);
    r.LocalFile = MapState.CacheFolder + File;
    r.Visible = true;
    r.Callback = std::move(Callback);
    return r;
  };
  // Only the last request carries the callback, so a further index file belongs before it.
  return DownloadFiles({request("/index-at.xml", "advat", nullptr),
                        request("/index-ep.xml", "advep", indexBatchDownloaded_)},
                       true);
}

void TTropicalControls::ShowTropicalMenu(int System, const QPoint& At) {
  if (System < 0 || std::size_t(System) >= ActiveCyclonesState.ActiveCyclones.size())
    return;
  if (!tropicalMenu_)
    tropicalMenu_ = new QMenu(&window_);
  // One menu serves all systems and is refilled at each opening. Clearing deletes the actions it
  // owns and with them their connections to the previous system.
  tropicalMenu_->clear();
  connect(tropicalMenu_->addAction("Set As Active Cyclone"), &QAction::triggered, this,
          [this, System] { SelectActiveCyclone(true, System); });
  QMenu* products = tropicalMenu_->addMenu("NHC Text Products");
  const auto& list = ActiveCyclonesState.ActiveCyclones[std::size_t(System)].TextProducts;
  // The handlers keep positions, not references, because a refresh replaces the list and a
  // reference into it would dangle.
  for (std::size_t k = 0; k < list.size(); ++k)
    connect(products->addAction(Latin1Text(list[k].Caption)), &QAction::triggered, this,
            [System, k] {
              // The list may have been refreshed while the menu was open.
              if (std::size_t(System) < ActiveCyclonesState.ActiveCyclones.size() &&
                  k < ActiveCyclonesState.ActiveCyclones[std::size_t(System)].TextProducts.size())
                ShowCycloneTextProduct(
                    ActiveCyclonesState.ActiveCyclones[std::size_t(System)].TextProducts[k]);
            });
  connect(tropicalMenu_->addAction("View Current conditions/Forecast for this point"),
          &QAction::triggered, this, [this] { OpenLocalWeatherAtMenuPoint(&window_); });
  // popup returns at once and the handlers run later, so the menu has to outlive this call as a
  // member.
  tropicalMenu_->popup(At);
}

void TTropicalControls::ShowTropicalAdvisory(int System) {
  if (System >= 0 && std::size_t(System) < ActiveCyclonesState.ActiveCyclones.size())
    OpenTropicalAdvisory(ActiveCyclonesState.ActiveCyclones[std::size_t(System)].Atlantic,
                         ActiveCyclonesState.ActiveCyclones[std::size_t(System)].StormNumber);
}

void TTropicalControls::ShowAbout() {
  if (!FrmAbout)
    FrmAbout = new TFrmAbout(&window_);
  // Centres the box over the window: with the window's centre at (500, 400) and a box of 300 by
  // 200, whose own centre is (149, 99), the corner goes to (351, 301).
  FrmAbout->move(window_.geometry().center() - FrmAbout->rect().center());
  FrmAbout->show();
}

}  // namespace sq
