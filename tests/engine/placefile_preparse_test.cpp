// Placefile parses begun ahead of the load: a layer takes over what a begun parse read only when
// the file, the georeference and the limits are still those it began with, and then ends exactly
// as its own parse would have, error log included; otherwise it reads the file itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/engine_state.h"
#include "engine/placefile.h"
#include "engine/placefile_preparse.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

// Map column = longitude + 180, map row = 90 - latitude.
const TWorldFile kPreparseWorld(-180, 90, 1, -1);
// Two map units a degree.
const TWorldFile kFineWorld(-180, 90, 0.5, -0.5);

const char kFirst[] = "Title: first\r\nPlace: 10, 20, \"A\"\r\n";
const char kSecondPlacefile[] = "Title: second one\r\nPlace: 10, 20, \"B\"\r\n";

class PlacefilePreparseTest : public testing::Test {
protected:
  void SetUp() override {
    SetActiveWorldFile(&kPreparseWorld, 360, 180);
    PlacefileState.PlacefileCacheFolder = (dir_ / "cache").string() + "/";
  }
  void TearDown() override {
    DropBegunPlacefileParses();
    ResetEngineState();
  }

  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }

  // The layer's parse of File, and whether it took a begun parse.
  std::shared_ptr<TMapPlacefileLayer> Load(const std::string& File, bool& Took,
                                           TPlacefileParseResult& Result) const {
    const std::size_t taken = BegunPlacefileParsesTaken();
    auto layer = std::make_shared<TMapPlacefileLayer>(File);
    Result = layer->Parse(File);
    Took = BegunPlacefileParsesTaken() == taken + 1;
    return layer;
  }

  sqtest::TempDir dir_;
};

const TMapPlacefileDrawingCommand_Place* PlaceOf(const TMapPlacefileLayer& Layer) {
  return Layer.Commands.size() == 1
             ? dynamic_cast<const TMapPlacefileDrawingCommand_Place*>(Layer.Commands[0])
             : nullptr;
}

struct ChangeCase {
  const char* name;
  // What happens between the start of the parse and the load; given the file's path.
  std::function<void(const std::string& File)> change;
  bool taken;
  std::string title, label;
  TMapPoint2D place;
};

TEST_F(PlacefilePreparseTest, TheLoadTakesTheBegunParseOnlyWhileItsResultHolds) {
  const ChangeCase cases[] = {
      {"nothing", [](const std::string&) {}, true, "first", "A", {200, 80}},
      {"rewritten",
       [&](const std::string& File) {
         std::ofstream(File, std::ios::binary | std::ios::trunc) << kSecondPlacefile;
       },
       false,
       "second one",
       "B",
       {200, 80}},
      {"replaced by another file",
       [&](const std::string& File) {
         std::filesystem::rename(Write("other.txt", kSecondPlacefile), File);
       },
       false,
       "second one",
       "B",
       {200, 80}},
      {"another georeference",
       [](const std::string&) { SetActiveWorldFile(&kFineWorld, 720, 360); },
       false,
       "first",
       "A",
       {400, 160}},
      {"other limits",
       [](const std::string&) { PlacefileState.PlacefileLimits.ChunkBytes = 7; },
       false,
       "first",
       "A",
       {200, 80}},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetActiveWorldFile(&kPreparseWorld, 360, 180);
    PlacefileState.PlacefileLimits = {};
    const std::string file = Write("listed.txt", kFirst);
    BeginPlacefileParse(file, kPreparseWorld, PlacefileState.PlacefileLimits);
    c.change(file);
    bool took = false;
    TPlacefileParseResult result{};
    const auto layer = Load(file, took, result);
    EXPECT_EQ(result, TPlacefileParseResult::Placed);
    EXPECT_EQ(took, c.taken);
    EXPECT_EQ(layer->Title, c.title);
    const auto* place = PlaceOf(*layer);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->Label, c.label);
    EXPECT_EQ(place->Position, c.place);
  }
}

// The error log, its line numbers and system error numbers included, and the way the parse ends
// are those of the layer's own parse of the same file.
TEST_F(PlacefilePreparseTest, ATakenParseEndsWithTheErrorsAndResultOfTheLayersOwnParse) {
  const struct {
    const char* text;
    TPlacefileParseResult result;
  } cases[] = {
      {"Title: t\r\nColor: 300 0 0\r\nPlace: x, 1, \"p\"\r\n; comment\r\nEnd:\r\nText: 1, 2\r\n",
       TPlacefileParseResult::Placed},
      {"Place: 1, 2, \"p\"\r\nIconFile: 1, 0, 0, 0, 0, \"icons.png\"\r\nPlace: 3, 4, \"q\"\r\n",
       TPlacefileParseResult::Discarded},
      {"Polygon:\r\n1, 2\r\n3, x\r\nEnd:\r\n", TPlacefileParseResult::FormatError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = Write("errors.txt", c.text);
    bool took = false;
    TPlacefileParseResult ownResult{};
    const auto own = Load(file, took, ownResult);
    ASSERT_FALSE(took);
    BeginPlacefileParse(file, kPreparseWorld, PlacefileState.PlacefileLimits);
    TPlacefileParseResult takenResult{};
    const auto taken = Load(file, took, takenResult);
    EXPECT_TRUE(took);
    EXPECT_EQ(ownResult, c.result);
    EXPECT_EQ(takenResult, c.result);
    EXPECT_NE(own->ErrorLog.find("(Line "), std::string::npos);
    EXPECT_EQ(taken->ErrorLog, own->ErrorLog);
    EXPECT_EQ(taken->Commands.size(), own->Commands.size());
  }
}

TEST_F(PlacefilePreparseTest, NothingBeginsForAUrlOrAMissingFileAndDroppedParsesAreNotTaken) {
  const std::string file = Write("listed.txt", kFirst);
  BeginPlacefileParse("http://example.com/listed.txt", kPreparseWorld, {});
  BeginPlacefileParse((dir_ / "missing.txt").string(), kPreparseWorld, {});
  BeginPlacefileParse(file, kPreparseWorld, {});
  DropBegunPlacefileParses();
  bool took = true;
  TPlacefileParseResult result{};
  const auto layer = Load(file, took, result);
  EXPECT_FALSE(took);
  EXPECT_EQ(result, TPlacefileParseResult::Placed);
  EXPECT_EQ(layer->Title, "first");
  EXPECT_FALSE(TakeBegunPlacefileParse("http://example.com/listed.txt", &kPreparseWorld, {}));
}

}  // namespace
}  // namespace sq
