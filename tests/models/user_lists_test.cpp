/*
 * Checks how the user's saved lists (home location, map markers, placefiles and shapefiles) travel
 * between their files and the shared UserListsState, and how the nearest zone code is found. Most
 * tests load a fixture or a hand-written file into the state, inspect it, save it again and
 * compare the bytes, so the stored formats are pinned exactly. Damaged, short and missing files
 * have their own cases, told apart by the TListFileRead result. UserListsState outlives each test,
 * so a test has to load or assign the list it examines.
 */
#include "models/user_lists.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundations/record_files.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

namespace fs = std::filesystem;

fs::path Fixture(const char* Name) { return fs::path(SQ_FIXTURES_DIR) / "lists" / Name; }

// Calling value() makes an unreadable file end the test with an exception, so two failed reads can
// never compare as equal.
std::string Bytes(const fs::path& FileName) { return ReadWholeFile(FileName).value(); }

class UserLists : public ::testing::Test {
protected:
  // Binary mode keeps the carriage returns and raw record bytes exactly as given.
  void Write(const fs::path& FileName, const std::string& Text) {
    std::ofstream(FileName, std::ios::binary) << Text;
  }
  fs::path File(std::string_view Name) const { return temp_ / Name; }

  sqtest::TempDir temp_;
};

TEST_F(UserLists, HomeLocationWrittenAndReadBack) {
  // The object is static because SetActiveWorldFile is given its address, and a local one would be
  // gone once this test returned.
  static const TWorldFile world = BuiltInWorldFile();
  SetActiveWorldFile(&world, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  SaveHomeLocation(File(HomeFileName), TMapPoint{-97.5, 35.4, 0}, "OKZ025");
  // The file holds the position in degrees, longitude first, with one value to a line and each
  // line ended by CR LF.
  EXPECT_EQ(Bytes(File(HomeFileName)), "-97.5\r\n35.4\r\nOKZ025\r\n");
  ASSERT_TRUE(LoadHomeLocation(File(HomeFileName)));
  EXPECT_TRUE(UserListsState.HomeLocation.Defined);
  EXPECT_EQ(UserListsState.HomeLocation.ZoneCode, "OKZ025");
  // In memory the home is a map position and not degrees, so the expected value goes through the
  // same conversion, which depends on the world file set above.
  EXPECT_EQ(UserListsState.HomeLocation.Position, GeoPointToMap(TMapPoint{-97.5, 35.4, 0}, false));
}

TEST_F(UserLists, AHomeFileThatDoesNotReadLeavesNoHome) {
  // The three texts cover a longitude that is not a number, a file that stops after its first line
  // and an empty file. A failed load must also clear Defined, or a home loaded earlier would seem
  // to be still valid.
  for (const char* text : {"west\r\n35\r\nOKZ025\r\n", "-97.5\r\n", ""}) {
    Write(File(HomeFileName), text);
    EXPECT_FALSE(LoadHomeLocation(File(HomeFileName))) << text;
    EXPECT_FALSE(UserListsState.HomeLocation.Defined) << text;
  }
  EXPECT_FALSE(LoadHomeLocation(File("none.dat")));
}

TEST(NearestZone, FirstOfTheNearestEntries) {
  // The table is flat, three strings to a zone: code, latitude, longitude. The function takes
  // longitude first. The "BAD" entry has no numbers and must be passed over, and OKZ002 and OKZ003
  // share one position to show that the earlier entry wins a tie.
  const std::vector<std::string_view> zones = {"OKZ001", "36", "-97", "BAD",    "x",  "y",
                                               "OKZ002", "35", "-97", "OKZ003", "35", "-97"};
  EXPECT_EQ(NearestZoneCode(-97.1, 35.2, zones), "OKZ002");
  // Latitude 36.4 is 0.4 degrees from OKZ001 and 1.4 from the other two.
  EXPECT_EQ(NearestZoneCode(-97, 36.4, zones), "OKZ001");
  EXPECT_EQ(NearestZoneCode(-97, 36, std::span<const std::string_view>{}), "");
}

TEST(NearestZone, TheBuiltInZoneTable) {
  EXPECT_TRUE(NearestZoneCode(-97.5, 35.4).starts_with("OK"));  // central Oklahoma
}

TEST_F(UserLists, MarkersRoundTripByteForByte) {
  ASSERT_EQ(LoadMarkers(Fixture("markers.dat")), TListFileRead::Read);
  ASSERT_EQ(UserListsState.Markers.size(), 2u);
  EXPECT_EQ(UserListsState.Markers[0],
            (TMapMarker{TMapPoint{2110.5, 3230.25, 0}, "Storm shelter"}));
  // A name of 50 characters shows that the longest valid name survives loading.
  EXPECT_EQ(UserListsState.Markers[1].Name, std::string(50, 'x'));
  SaveMarkers(File(MarkersFileName));
  EXPECT_EQ(Bytes(File(MarkersFileName)), Bytes(Fixture("markers.dat")));
}

TEST_F(UserLists, ATruncatedMarkerFileKeepsItsWholeRecords) {
  // The 30 extra bytes are less than a record, so they are reported as Truncated while the two
  // complete records before them are kept.
  Write(File(MarkersFileName), Bytes(Fixture("markers.dat")) + std::string(30, '\x01'));
  EXPECT_EQ(LoadMarkers(File(MarkersFileName)), TListFileRead::Truncated);
  EXPECT_EQ(UserListsState.Markers.size(), 2u);
  // These 79 bytes do not make up one record. The two markers from the previous load must go,
  // which shows that loading replaces the list.
  Write(File(MarkersFileName), std::string(79, '\xff'));
  EXPECT_EQ(LoadMarkers(File(MarkersFileName)), TListFileRead::Truncated);
  EXPECT_TRUE(UserListsState.Markers.empty());
}

TEST_F(UserLists, GarbageMarkerNamesAreCutToTheirCapacity) {
  // With every byte 0xff the record is complete, so the result is Read, but its stored name length
  // makes no sense and has to be limited to the capacity of the name field.
  Write(File(MarkersFileName), std::string(MarkerRecordSize, '\xff'));
  ASSERT_EQ(LoadMarkers(File(MarkersFileName)), TListFileRead::Read);
  EXPECT_EQ(UserListsState.Markers[0].Name.size(), MarkerNameCapacity);
}

TEST_F(UserLists, RemovingTheOnlyMarkerLeavesAnEmptyFile) {
  // With one marker, 0 is the only valid index. Both 1 and -1 are turned down with false and leave
  // the list unchanged.
  UserListsState.Markers = {TMapMarker{TMapPoint{1, 2, 0}, "one"}};
  EXPECT_FALSE(RemoveMarker(1));
  EXPECT_FALSE(RemoveMarker(-1));
  EXPECT_TRUE(RemoveMarker(0));
  SaveMarkers(File(MarkersFileName));
  EXPECT_EQ(fs::file_size(File(MarkersFileName)), 0u);
}

TEST(MarkerNames, BlankOrLongerThanFiftyIsRefused) {
  EXPECT_TRUE(IsValidMarkerName(std::string(50, 'a')));
  EXPECT_FALSE(IsValidMarkerName(std::string(51, 'a')));
  EXPECT_FALSE(IsValidMarkerName("   "));
  // Blanks around a name are accepted; only a name made of nothing else is refused.
  EXPECT_TRUE(IsValidMarkerName(" home "));
}

// Records the calls that loading a placefile list makes on its host. Its rebuild also saves an
// empty list to a chosen path, which lets a test see whether saving is held back while loading is
// under way.
class FakePlacefileHost final : public TPlacefileListHost {
public:
  explicit FakePlacefileHost(fs::path SaveTo) : saveTo_(std::move(SaveTo)) {}
  void AddListedPlacefile(const std::string& Source, const std::string& Title) override {
    listed.push_back(Source + " / " + Title);
  }
  void LoadPlacefile(const std::string& Source) override { loaded.push_back(Source); }
  void RebuildPlacefileCategory() override {
    ++rebuilds;
    SavePlacefileList(saveTo_, {});  // the rebuild saves the list, which must not happen yet
  }
  std::vector<std::string> listed, loaded;
  int rebuilds = 0;

private:
  fs::path saveTo_;
};

TEST_F(UserLists, PlacefileListLoadsVisibleAndListsHiddenEntries) {
  fs::path list = File(PlacefileListFileName);
  fs::copy_file(Fixture("placefiles.dat"), list);
  // The host saves to the very file being loaded, so a save that was not held back would empty it,
  // and the byte comparison at the end would fail.
  FakePlacefileHost host(list);
  EXPECT_EQ(LoadPlacefileList(list, host), TListFileRead::Read);
  EXPECT_EQ(host.loaded, std::vector<std::string>{"https://example.net/pf/spotters.txt"});
  EXPECT_EQ(host.listed, std::vector<std::string>{"/home/user/placefiles/roads.txt / Roads"});
  EXPECT_EQ(host.rebuilds, 1);
  // The flag has to be down again after loading, or later genuine saves would be held back too.
  EXPECT_FALSE(UserListsState.PlacefileListLoading);
  EXPECT_EQ(Bytes(list), Bytes(Fixture("placefiles.dat")));
}

TEST_F(UserLists, AMissingPlacefileListIsLeftAlone) {
  // The host is pointed at a different file, so the list could only come into being through the
  // loader itself.
  FakePlacefileHost host(File("other.dat"));
  EXPECT_EQ(LoadPlacefileList(File(PlacefileListFileName), host), TListFileRead::Missing);
  EXPECT_EQ(host.rebuilds, 0);
  EXPECT_FALSE(fs::exists(File(PlacefileListFileName)));
}

TEST_F(UserLists, PlacefileListRoundTripsByteForByte) {
  TListFileRead result;
  std::vector<TPlacefileListEntry> entries = ReadPlacefileList(Fixture("placefiles.dat"), result);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1], MakePlacefileListEntry("/home/user/placefiles/roads.txt", "Roads", false));
  SavePlacefileList(File(PlacefileListFileName), entries);
  EXPECT_EQ(Bytes(File(PlacefileListFileName)), Bytes(Fixture("placefiles.dat")));
}

TEST_F(UserLists, GarbageLengthsNeverReachBeyondTheText) {
  TPlacefileListEntry entry = MakePlacefileListEntry("/a/b.txt", "T", false);
  // The lengths are stored beside the text and can hold anything. One is the lowest negative
  // number and the other about a billion, yet source and title must still come out whole and
  // without bytes from beyond them.
  entry.SourceLength = std::numeric_limits<std::int32_t>::min();
  entry.TitleLength = 1 << 30;
  SavePlacefileList(File(PlacefileListFileName), {entry});
  FakePlacefileHost host(File("other.dat"));
  LoadPlacefileList(File(PlacefileListFileName), host);
  EXPECT_EQ(host.listed, std::vector<std::string>{"/a/b.txt / T"});
}

TEST_F(UserLists, ShapefilesRoundTripAndRemovedEntriesAreDropped) {
  std::vector<std::string> made;
  // Notes what each layer is made from and returns 11 for the first and 12 for the second, so a
  // test can tell that the returned index was stored with the right entry.
  auto makeLayer = [&](const TUserShapefile&, const std::string& path, const std::string& style) {
    made.push_back(path + "|" + style);
    return int(made.size()) + 10;
  };
  fs::path list = File(ShapefileListFileName);
  fs::copy_file(Fixture("shapefiles.dat"), list);
  ASSERT_EQ(LoadUserShapefiles(list, makeLayer), TListFileRead::Read);
  EXPECT_EQ(made, (std::vector<std::string>{"/data/gis/rivers.shp|/data/gis/rivers.style",
                                            "/data/gis/lakes.shp|"}));
  ASSERT_EQ(UserListsState.UserShapefiles.size(), 2u);
  EXPECT_TRUE(UserListsState.UserShapefiles[0].Visible);
  EXPECT_EQ(UserListsState.UserShapefiles[1].LayerIndex, 12);

  SaveUserShapefiles(File("copy.dat"));
  EXPECT_EQ(Bytes(File("copy.dat")), Bytes(Fixture("shapefiles.dat")));

  // A removed entry stays in the list in memory and is left out only when saving. The saved file
  // therefore equals the fixture without its first record.
  UserListsState.UserShapefiles[0].Removed = true;
  SaveUserShapefiles(list);
  EXPECT_EQ(Bytes(list), Bytes(Fixture("shapefiles.dat")).substr(ShapefileRecordSize));
}

TEST_F(UserLists, AMissingShapefileListIsCreatedEmpty) {
  // The entry put in beforehand shows that a missing file clears the list, and does not merely
  // leave an empty one empty.
  UserListsState.UserShapefiles = {TUserShapefile{}};
  EXPECT_EQ(LoadUserShapefiles(File(ShapefileListFileName), [](auto&&...) { return 0; }),
            TListFileRead::Missing);
  EXPECT_TRUE(UserListsState.UserShapefiles.empty());
  EXPECT_EQ(fs::file_size(File(ShapefileListFileName)), 0u);
}

}  // namespace
}  // namespace sq
