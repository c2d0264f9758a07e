// The placefile parser without a device: statements to commands and error texts, blocks,
// object positions, the quoted split, the limits against hostile files, the requests a parse
// hands on, and a parse that stops when the program is asked to end.

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <typeinfo>

#include <zlib.h>

#include "engine/engine_state.h"
#include "engine/placefile.h"
#include "engine/placefile_files.h"
#include "foundations/termination.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

// Map column = longitude + 180, map row = 90 - latitude.
const TWorldFile kPlacefileWorld(-180, 90, 1, -1);

// Every test here works on process-wide engine state, so the fixture sets that state before the
// body runs and resets it afterwards. Parse writes the text to a real file and runs a layer over
// it, which covers reading, parsing and placing together. Tests that need the parser alone call
// ParsePlacefile instead.
class PlacefileTest : public testing::Test {
protected:
  // The world file has to be active before a parse, because coordinates become map positions
  // during it: latitude 35, longitude -97 gives column 83, row 55. The cache folder is named here
  // but not created, which a later test relies on when it checks that the parser made no such
  // folder.
  void SetUp() override {
    SetActiveWorldFile(&kPlacefileWorld, 360, 180);
    PlacefileState.PlacefileCacheFolder = (dir_ / "cache").string() + "/";
  }
  // Tests overwrite PlacefileState.PlacefileLimits and do not put it back themselves, so the reset
  // here keeps one test's small limits from reaching the next.
  void TearDown() override { ResetEngineState(); }

  std::string Write(const std::string& name, const std::string& text) {
    // Binary mode writes the line ends exactly as given, which matters to the tests that compare
    // "\r\n", "\n" and "\r". The unnamed stream closes at the end of the statement, so the file is
    // complete before its path is handed out.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }

  // Parses text as the placefile "test.txt" of slot 0.
  std::shared_ptr<TMapPlacefileLayer> Parse(
      const std::string& text, TPlacefileParseResult expected = TPlacefileParseResult::Placed) {
    // The name is the same on each call, so a second Parse in a test replaces the file of the
    // first. A layer parsed earlier keeps what it has already read.
    const std::string file = Write("test.txt", text);
    auto layer = std::make_shared<TMapPlacefileLayer>(file);
    // EXPECT rather than ASSERT: a wrong result is reported together with the text, and the caller
    // still gets the layer and can compare its log.
    EXPECT_EQ(layer->Parse(file), expected) << text;
    return layer;
  }

  sqtest::TempDir dir_;
};

// The error log without the system error numbers, which depend on the machine.
std::string Messages(const TMapPlacefileLayer& layer) {
  // Removes a space followed by a bracketed, possibly negative number, such as " [2]" or " [-1]".
  // The message, its line number and its line break stay, so logs can be compared character for
  // character.
  return std::regex_replace(layer.ErrorLog, std::regex(R"( \[-?\d+\])"), "");
}

// Gives null both when the index is past the end and when the command there is of another type, so
// one ASSERT_TRUE covers a missing command and a wrong one. The pointer belongs to the layer and
// must not outlive it.
template <class T>
const T* CommandAt(const TMapPlacefileLayer& layer, std::size_t index) {
  return index < layer.Commands.size() ? dynamic_cast<const T*>(layer.Commands[index]) : nullptr;
}

struct StatementCase {
  std::string line;
  std::string errors;             // the log without system error numbers
  // A std::type_info cannot be copied, so the case keeps its address. The object that typeid
  // refers to lives until the program ends, so the pointer stays valid in the static test tables.
  const std::type_info* command;  // the one command made, or null for none
  // A statement with bad data is logged and the layer is placed all the same, hence the default.
  // The cases whose icon or image file cannot be had name Discarded instead.
  TPlacefileParseResult result = TPlacefileParseResult::Placed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatementCase. Without it a failing case would be shown as raw bytes instead of its statement.
void PrintTo(const StatementCase& c, std::ostream* out) { *out << c.line; }

class PlacefileStatementTest : public PlacefileTest,
                               public testing::WithParamInterface<StatementCase> {};

TEST_P(PlacefileStatementTest, MakesItsCommandOrItsErrorText) {
  const StatementCase& c = GetParam();
  auto layer = Parse("\r\n" + c.line + "\r\n", c.result);
  EXPECT_EQ(Messages(*layer), c.errors);
  if (c.command) {
    ASSERT_EQ(layer->Commands.size(), 1u);
    // typeid on the dereferenced pointer compares the exact dynamic type, where a dynamic_cast
    // would also accept a derived one. The size is asserted first because the index would
    // otherwise be read from an empty list.
    EXPECT_EQ(typeid(*layer->Commands[0]), *c.command);
  } else {
    EXPECT_TRUE(layer->Commands.empty());
  }
}

using Color = TMapPlacefileDrawingCommand_Color;
using Icon = TMapPlacefileDrawingCommand_Icon;
using Text = TMapPlacefileDrawingCommand_Text;
using Line = TMapPlacefileDrawingCommand_Line;
using Place = TMapPlacefileDrawingCommand_Place;
using ObjectEnd = TMapPlacefileDrawingCommand_ObjectEnd;
using ObjectBegin = TMapPlacefileDrawingCommand_ObjectBegin;
using Threshold = TMapPlacefileDrawingCommand_Threshold;
using Triangle = TMapPlacefileDrawingCommand_Triangle;
using Polygon = TMapPlacefileDrawingCommand_Polygon;
constexpr auto Discarded = TPlacefileParseResult::Discarded;

// The neighbours mark the borders of what is accepted. Colour parts may be separated by spaces or
// by commas, but "255, 0, 0" with both is an error. A space before the colon makes "Color :" no
// keyword at all, and it is passed over silently like an unknown one. 1e999 overflows a double,
// while 9e99 fits a double but no integer. A stray "End:" draws a warning and still makes its
// command.
INSTANTIATE_TEST_SUITE_P(
    Statements, PlacefileStatementTest,
    testing::Values(
        StatementCase{"Color: 255 0 0", "", &typeid(Color)},
        StatementCase{"Color: 255,0,0", "", &typeid(Color)},
        StatementCase{"color: 1 2 3", "", &typeid(Color)},
        StatementCase{"Color: 255, 0, 0", "Error: Color - bad data section. (Line 1)\r\n", nullptr},
        StatementCase{"Color: 256 0 0", "Error: Color - bad data section. (Line 1)\r\n", nullptr},
        StatementCase{"Color : 255 0 0", "", nullptr}, StatementCase{"Unknown: 1, 2", "", nullptr},
        StatementCase{"Threshold: 999", "", &typeid(Threshold)},
        StatementCase{"Threshold: ten", "Error: Threshold - bad data section. (Line 1)\r\n",
                      nullptr},
        StatementCase{"Threshold: 1e999", "Error: Threshold - bad data section. (Line 1)\r\n",
                      nullptr},
        StatementCase{"Refresh: x", "Error: Refresh - bad data section. (Line 1)\r\n", nullptr},
        StatementCase{"RefreshSeconds: 9e99",
                      "Error: RefreshSeconds - bad data section. (Line 1)\r\n", nullptr},
        StatementCase{"Icon: 35,-97,0,1,2,\"a, b\"", "", &typeid(Icon)},
        StatementCase{"Icon: 35,-97,0,1", "Error: Icon - bad data section. (Line 1)\r\n", nullptr},
        StatementCase{"Icon: 35,-97,0,1,NaN", "Error: Icon - bad data section. (Line 1)\r\n",
                      nullptr},
        StatementCase{"Font: 9, 12, 1, \"Arial\"",
                      "Error: Font - error assembling font. (Line 1)\r\n", nullptr},
        StatementCase{"Font: 1, 0, 1, \"Arial\"",
                      "Error: Font - error assembling font. (Line 1)\r\n", nullptr},
        StatementCase{"Font: 1, 100000, 1, \"Arial\"",
                      "Error: Font - error assembling font. (Line 1)\r\n", nullptr},
        StatementCase{"Text: 35,-97,1,\"Hi\"", "", &typeid(Text)},
        StatementCase{"Text: 35,-97,1", "Error: Text - bad data section. (Line 1)\r\n", nullptr},
        StatementCase{"Object: 35", "Error: Object - error parsing statment. (Line 1)\r\n",
                      nullptr},
        StatementCase{"Line: wide, 0", "Error: Line - bad data header. (Line 1)\r\n", nullptr},
        StatementCase{"Line: 2, x", "Error: Line - bad data header. (Line 1)\r\n", nullptr},
        StatementCase{"End:", "Warning: Apparently extraneous End: statement. (Line 1)\r\n",
                      &typeid(ObjectEnd)},
        StatementCase{"Place: 35,-97,\"Town\"", "", &typeid(Place)},
        StatementCase{"Place: 35,-97", "Error: Place - bad data section. (Line 1)\r\n", nullptr},
        StatementCase{"IconFile: 1, 0, 30, 0, 0, icons.png",
                      "Error: IconFile - error assembling icon. (Line 1)\r\n", nullptr, Discarded},
        StatementCase{"IconFile: 9, 30, 30, 0, 0, icons.png",
                      "Error: IconFile - error assembling icon. (Line 1)\r\n", nullptr, Discarded},
        StatementCase{"IconFile: 1, 30, 30, 0, 0, ../icons.png",
                      "Error: IconFile - error assembling icon. (Line 1)\r\n", nullptr, Discarded},
        StatementCase{"IconFile: 1, 30, 30, 0, 0, /etc/icons.png",
                      "Error: IconFile - error assembling icon. (Line 1)\r\n", nullptr, Discarded},
        StatementCase{"IconFile: 1, 30, 30, 0, 0, missing.png",
                      "Error: IconFile - error assembling icon. (Line 1)\r\n", nullptr, Discarded},
        StatementCase{"IconFile: 1, 30, 30, 0, 0, script.sh",
                      "Error: IconFile - error assembling icon. (Line 1)\r\n", nullptr, Discarded},
        StatementCase{"Image: \"../../x.png\"",
                      "Error: Image - error assembling image. (Line 1)\r\n", nullptr, Discarded},
        StatementCase{"Image: \"picture.exe\"",
                      "Error: Image - error assembling image. (Line 1)\r\n", nullptr, Discarded}));

TEST_F(PlacefileTest, AStatementMakesItsFieldsFromTheArguments) {
  auto layer = Parse(
      "Title: My storms ; a comment\r\n"
      "Refresh: 2.5\r\nRefreshSeconds: 30\r\n"
      "Icon: 35, -97, 90, 2, 3, \"Cell\\nMoving east\"\r\n"
      "Text: 35, -97, 1, \"Hello, world\", \"Tip\\nTwo\"\r\n"
      "Text: 36, -98, 1, \"A; B\"\r\n"
      "Line: 3, 1, \"\",\r\n");
  // The comment is cut at the semicolon and the blank left before it is trimmed, so the title ends
  // at "storms".
  EXPECT_EQ(layer->Title, "My storms");
  EXPECT_EQ(layer->RefreshMinutes, 2);  // halves to even
  EXPECT_EQ(layer->RefreshSeconds, 30);
  const auto* icon = CommandAt<Icon>(*layer, 0);
  ASSERT_TRUE(icon);
  // The file gives latitude first and the position holds the column first: -97 + 180 = 83 and 90 -
  // 35 = 55.
  EXPECT_EQ(icon->Position, (TMapPoint2D{83, 55}));
  // The file's 90 degrees are kept as radians, a quarter turn being half of pi. The tolerance is
  // there because the expected value is written with seven decimals.
  EXPECT_NEAR(icon->Angle, 1.5707963, 1e-6);
  EXPECT_EQ(icon->FileNumber, 2);
  EXPECT_EQ(icon->IconNumber, 3);
  // The placefile holds a backslash and the letter n as two characters. The parser turns the pair
  // into a real carriage return and line feed.
  EXPECT_EQ(icon->HoverText, "Cell\r\nMoving east");
  const auto* text = CommandAt<Text>(*layer, 1);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text, "Hello, world");
  EXPECT_EQ(text->HoverText, "Tip\r\nTwo");
  // Cutting at the semicolon also takes the closing quote away. The opening one then has no
  // partner and stays in the text as an ordinary character.
  const auto* cut = CommandAt<Text>(*layer, 2);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->Text, "\"A");  // the semicolon cuts the line, also inside quotes
  // This block has no vertices and no "End:". The end of the text closes it without a message, and
  // its command stays in the list.
  const auto* line = CommandAt<Line>(*layer, 3);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->Width, 3);
  EXPECT_EQ(line->Flags, 1);
  EXPECT_EQ(line->HoverText, "");
  EXPECT_EQ(Messages(*layer), "");
  // These two flags together mark a layer that was placed. The tests for cancelled and missing
  // files check that Pending stays true instead.
  EXPECT_FALSE(layer->Pending);
  EXPECT_TRUE(layer->Drawable);
  EXPECT_EQ(layer->Opacity, 1000);
}

// The parser scans lines several bytes at a time: line ends, the comment mark, the keyword's
// colon and character 28 are found at every position, also past the first few bytes.
// Texts live in the command list's memory: short ones beside the commands, one longer than a
// memory block's share in a block of its own; each keeps every character.
TEST_F(PlacefileTest, TextsKeepEveryCharacterWhateverTheirLength) {
  // The longest label makes lines of just over 600,000 characters. They must stay within the
  // default LineLength limit, or the parse would log an error instead of making the commands.
  for (const std::size_t length : {std::size_t{1}, std::size_t{40}, std::size_t{600'000}}) {
    const std::string label(length, 'q');
    // The hover texts end in other characters than the labels, "!" alone and "?" after the same
    // letters, so a text that ran into its neighbour or was mistaken for it would not compare
    // equal.
    auto layer = Parse("Place: 35, -97, \"" + label + "\"\r\nText: 35, -97, 1, \"" + label +
                       "\", \"!\"\r\nIcon: 35, -97, 0, 1, 1, \"" + label + "?\"\r\n");
    const auto* place = CommandAt<Place>(*layer, 0);
    const auto* text = CommandAt<Text>(*layer, 1);
    const auto* icon = CommandAt<Icon>(*layer, 2);
    ASSERT_TRUE(place && text && icon) << length;
    EXPECT_EQ(place->Label, label);
    EXPECT_EQ(text->Text, label);
    EXPECT_EQ(text->HoverText, "!");
    EXPECT_EQ(icon->HoverText, label + "?");
  }
}

TEST_F(PlacefileTest, LineEndsAndStatementMarksCountWhereverTheyStand) {
  const std::string endings[] = {"\r\n", "\n", "\r"};
  // The padding moves the marks through 18 successive offsets, and the line end changes with each
  // step, so each of the three endings meets six paddings. A scan that misses a mark at one
  // position within its group of bytes fails at that padding.
  for (std::size_t pad = 0; pad < 18; ++pad) {
    // The title carries character 28 in the file and is expected back with character 29 in that
    // place, while the characters around it stay as they are.
    const std::string title = "a" + std::string(pad, 'x') + "\x1C" + "y";
    const std::string& end = endings[pad % 3];
    // The colon in ";z:w" stands behind the comment mark and must not be taken for the keyword's
    // colon. The last colour has its comment mark directly before the line end, the shortest
    // comment there can be.
    auto layer = Parse(std::string(pad, ' ') + "Title:" + title + " ;z:w" + end +
                       "Color: " + std::string(pad, ' ') + "1 2 3" + end + "Color: 9 9 9 ;" + end);
    EXPECT_EQ(layer->Title, "a" + std::string(pad, 'x') + "\x1D" + "y") << pad;
    // The title sets a field of the layer and makes no command, so just the two colours are
    // counted. One fewer would mean that a line end or a colon was missed.
    ASSERT_EQ(layer->Commands.size(), 2u) << pad;
    EXPECT_EQ(CommandAt<Color>(*layer, 0)->Color, gfx::MakeDeviceColor(255, 1, 2, 3)) << pad;
  }
}

TEST_F(PlacefileTest, InsideAnObjectIconAndTextPositionsStayAsWritten) {
  // Between "Object:" and "End:" coordinates are offsets from the anchor and are not converted,
  // though they still change places: "Icon: 0, 10" becomes X 10, Y 0. Converted it would have been
  // column 190, row 90. The anchor itself and the icon after "End:" are converted, which shows
  // that the state is left again.
  auto layer = Parse(
      "Object: 35, -97\r\n"
      "Icon: 0, 10, 0, 1, 1\r\n"
      "Text: 10, 0, 1, \"Up\"\r\n"
      "End:\r\n"
      "Icon: 35, -97, 0, 1, 1\r\n");
  const auto* begin = CommandAt<ObjectBegin>(*layer, 0);
  ASSERT_TRUE(begin);
  EXPECT_EQ(begin->Anchor, (TMapPoint2D{83, 55}));
  EXPECT_EQ(CommandAt<Icon>(*layer, 1)->Position, (TMapPoint2D{10, 0}));
  EXPECT_EQ(CommandAt<Text>(*layer, 2)->Position, (TMapPoint2D{0, 10}));
  EXPECT_TRUE(CommandAt<ObjectEnd>(*layer, 3));
  EXPECT_EQ(CommandAt<Icon>(*layer, 4)->Position, (TMapPoint2D{83, 55}));
  EXPECT_EQ(Messages(*layer), "");
}

TEST_F(PlacefileTest, BlocksCollectTheirVertices) {
  auto layer = Parse(
      "Line: 1, 0\r\n35, -97\r\nColor: 0 255 0\r\n36, -98\r\nbad, line\r\nEnd:\r\n"
      "Triangles:\r\n30, -90\r\n31, -91, 255, 0, 0\r\n32, -92\r\n33, -93, 0, 0, 255, 128\r\n"
      "End:\r\n");
  const auto* line = CommandAt<Line>(*layer, 0);
  ASSERT_TRUE(line);
  EXPECT_EQ(std::vector<TMapPoint2D>(line->Points.begin(), line->Points.end()),
            (std::vector<TMapPoint2D>{{83, 55}, {82, 54}}));
  const auto* triangles = CommandAt<Triangle>(*layer, 1);
  ASSERT_TRUE(triangles);  // the colour statement inside the line block made nothing
  ASSERT_EQ(triangles->Vertices.size(), 4u);
  // A vertex without a colour of its own says so by HasColor and does not take over that of the
  // vertex before it: the third one stays uncoloured after the red second.
  EXPECT_FALSE(triangles->Vertices[0].HasColor);
  // Colours are packed as alpha, red, green, blue. Three parts give full alpha, so 255, 0, 0
  // becomes 0xFFFF0000; a fourth part is the alpha, so 128 becomes the leading 0x80 of the last
  // vertex.
  EXPECT_EQ(triangles->Vertices[1].Color, 0xFFFF0000u);
  EXPECT_FALSE(triangles->Vertices[2].HasColor);
  EXPECT_EQ(triangles->Vertices[3].Color, 0x800000FFu);
  EXPECT_EQ(Messages(*layer), "Error: Line - bad content datum. (Line 4)\r\n");
}

// Enough blocks to fill several of the command list's memory blocks: each command keeps its own
// vertices in file order, also the block the end of the text leaves open.
TEST_F(PlacefileTest, ManyBlocksKeepTheirOwnVerticesInFileOrder) {
  std::string text;
  // Each round writes values that identify it: longitude i - 180 becomes column i, and the line
  // gets i % 7 + 1 vertices. A vertex that landed in another round's list would show up as a wrong
  // column or a wrong count.
  for (int i = 0; i < 400; ++i) {
    text += "Place: 10, " + std::to_string(i - 180) + ", x\r\nLine: 1, 0\r\n";
    for (int k = 0; k <= i % 7; ++k)
      text += std::to_string(k) + ", " + std::to_string(i - 180) + "\r\n";
    text += "End:\r\n";
  }
  text += "Line: 1, 0\r\n";  // a vertex list larger than a quarter block gets its own memory
  // Latitude 0 is row 90, and the longitudes run round so that vertex k lies in column k % 360.
  // The last one, 11999, is therefore expected in column 119.
  for (int k = 0; k < 12000; ++k)
    text += "0, " + std::to_string(k % 360 - 180) + "\r\n";
  text += "End:\r\nImage: picture.png\r\n";  // never fetched: the parser alone
  // The image block is still open when the text ends, yet both vertices must be kept. The second
  // gives just one texture coordinate, which is accepted as U.
  text += "0, 0, 0.5, 0.25\r\n1, 1, 1\r\n";
  const TPlacefileParseOutput output = ParsePlacefile(text, {});
  // 400 rounds of one place and one line make 800 commands; the large line is number 800 and the
  // image number 801.
  ASSERT_EQ(output.Commands.size(), 802u);
  for (int i = 0; i < 400; ++i) {
    const auto* place = dynamic_cast<const Place*>(output.Commands[2 * i]);
    const auto* line = dynamic_cast<const Line*>(output.Commands[2 * i + 1]);
    ASSERT_TRUE(place && line) << i;
    const double column = i;
    EXPECT_EQ(place->Position, (TMapPoint2D{column, 80})) << i;
    ASSERT_EQ(line->Points.size(), std::size_t(i % 7 + 1)) << i;
    for (int k = 0; k <= i % 7; ++k)
      EXPECT_EQ(line->Points[k], (TMapPoint2D{column, 90.0 - k})) << i << " " << k;
  }
  const auto* large = dynamic_cast<const Line*>(output.Commands[800]);
  ASSERT_TRUE(large);
  ASSERT_EQ(large->Points.size(), 12000u);
  EXPECT_EQ(large->Points[11999], (TMapPoint2D{11999 % 360, 90}));
  const auto* image = dynamic_cast<const TMapPlacefileDrawingCommand_Image*>(output.Commands[801]);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->Vertices.size(), 2u);
  EXPECT_EQ(image->Vertices[0].Position, (TMapPoint2D{180, 90}));
  EXPECT_EQ(image->Vertices[0].V, 0.25);
  EXPECT_EQ(image->Vertices[1].U, 1);
}

TEST_F(PlacefileTest, AnIncompleteTriangleColourDiscardsTheLayer) {
  // Two of the three colour parts are given. Unlike a bad vertex in a line block, this throws away
  // the whole layer, which therefore stays Pending.
  auto layer = Parse("Triangles:\r\n30, -90, 255, 0\r\nEnd:\r\n", Discarded);
  EXPECT_EQ(Messages(*layer), "Error: Triangle - bad content datum. (Line 1)\r\n");
  EXPECT_TRUE(layer->Pending);
}

TEST_F(PlacefileTest, PolygonContoursCloseAtTheBlocksFirstPoint) {
  // A contour closes when the block's first point, 30, -90, comes again, not when its own first
  // point does. The second contour starts at 25, -85 and still ends at 30, -90. The two points
  // after it never get back there. The colour statement in front is command 0, so the polygon is
  // command 1.
  auto layer = Parse(
      "Color: 255 0 0\r\nPolygon:\r\n"
      "30, -90\r\n30, -80\r\n20, -80\r\n30, -90\r\n"  // first contour
      "25, -85, 0, 255, 0\r\n25, -75\r\n30, -90\r\n"  // second, green
      "10, -10\r\n10, -11\r\n"                        // open: dropped
      "End:\r\n");
  const auto* polygon = CommandAt<Polygon>(*layer, 1);
  ASSERT_TRUE(polygon);
  // The two closed contours leave two entries. Contours is empty afterwards because "End:" turns
  // the collected outlines into Geometry.
  EXPECT_EQ(polygon->Geometry.size(), 2u);
  EXPECT_TRUE(polygon->Contours.empty());
}

TEST_F(PlacefileTest, AReturnToTheFirstPointRightAfterAClosingStartsTheNextContour) {
  // The fifth vertex repeats the first point straight after it closed a contour. It counts as the
  // start of the next contour, not as an empty one, so there are two entries and no message.
  auto layer = Parse(
      "Polygon:\r\n30, -90\r\n30, -80\r\n20, -80\r\n30, -90\r\n30, -90\r\n"
      "25, -85\r\n25, -75\r\n30, -90\r\nEnd:\r\n");
  const auto* polygon = CommandAt<Polygon>(*layer, 0);
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->Geometry.size(), 2u);
  EXPECT_EQ(Messages(*layer), "");
}

TEST_F(PlacefileTest, OnlyAnEndFillsAPolygon) {
  // Closed contours, but the text ends before the block's END: nothing is filled.
  auto layer = Parse(
      "Polygon:\r\n30, -90\r\n30, -80\r\n20, -80\r\n30, -90\r\n"
      "25, -85\r\n25, -75\r\n30, -90\r\n");
  // The command itself is made when the block opens and stays in the list even though nothing gets
  // filled. Code that walks the commands has to cope with a polygon whose Geometry is empty.
  const auto* polygon = CommandAt<Polygon>(*layer, 0);
  ASSERT_TRUE(polygon);
  EXPECT_TRUE(polygon->Geometry.empty());
  EXPECT_TRUE(polygon->Contours.empty());
  EXPECT_FALSE(layer->Pending) << "the rest of the file is placed as usual";
}

TEST_F(PlacefileTest, ABadPolygonVertexIsAFormatError) {
  // A bad vertex in a polygon ends the parse with its own result and a status text, where a line
  // block would log it and go on.
  auto layer =
      Parse("Polygon:\r\n30, -90\r\nnorth, west\r\nEnd:\r\n", TPlacefileParseResult::FormatError);
  EXPECT_EQ(Messages(*layer), "Error: Polygon - bad content datum. (Line 2)\r\n");
  EXPECT_EQ(layer->StatusText, "Format error.");
}

TEST_F(PlacefileTest, AnOverlongLineIsAnErrorOfThatLineOnly) {
  // The length is taken from the limit in force, so the line stays too long when the default
  // changes. The colour after it, ended by a bare line feed, shows that parsing picks up again at
  // the very next line.
  std::string text =
      "Title: " + std::string(PlacefileState.PlacefileLimits.LineLength + 10, 'x') + "\r\n";
  text += "Color: 1 2 3\n";
  auto layer = Parse(text);
  EXPECT_EQ(Messages(*layer), "Error: Line too long. (Line 0)\r\n");
  EXPECT_TRUE(CommandAt<Color>(*layer, 0));
  EXPECT_EQ(layer->Title, "");
}

TEST_F(PlacefileTest, BeyondItsLimitsAPlacefileKeepsWhatWasReadAndSaysWhy) {
  struct Case {
    TPlacefileLimits limits;
    std::string text;
    std::size_t commands;
    std::string errors;
  };
  const std::string colors = "Color: 1 2 3\r\nColor: 1 2 3\r\nColor: 1 2 3\r\nColor: 1 2 3\r\n";
  const Case cases[] = {
      {{.Commands = 3}, colors, 3, "Error: Too many drawing commands. (Line 3)\r\n"},
      {{.Bytes = 30}, colors, 2, "Error: Placefile too large. (Line 2)\r\n"},
      {{.Vertices = 2},
       "Line: 1\r\n1, 1\r\n2, 2\r\n3, 3\r\nEnd:\r\n",
       1,
       "Error: Too many vertices. (Line 3)\r\n"},
      {{.Messages = 2},
       "Color: x\r\nColor: x\r\nColor: x\r\n",
       0,
       "Error: Color - bad data section. (Line 0)\r\n"
       "Error: Color - bad data section. (Line 1)\r\n"},
  };
  for (const Case& c : cases) {
    // The whole structure is assigned, not a single field, so a limit set by the case before does
    // not carry over.
    PlacefileState.PlacefileLimits = c.limits;
    auto layer = Parse(c.text);
    EXPECT_EQ(layer->Commands.size(), c.commands) << c.text;
    EXPECT_EQ(Messages(*layer), c.errors);
  }
}

TEST_F(PlacefileTest, TheParserHandsOnFontAndFileStatementsAsRequestsWithTheirLines) {
  const TPlacefileParseOutput output = ParsePlacefile(
      "Title: Requests\r\n"
      "Font: 2, 14, 1, \"Arial\"\r\n"
      "IconFile: 3, 30, 20, 5, 6, \"icons/wind.png\"\r\n"
      "Image: \"radar.gif\"\r\n35, -97, 0, 0\r\nEnd:\r\n"
      "Font: 2, 0, 1, \"Arial\"\r\n",
      {});
  EXPECT_EQ(output.End, TPlacefileParseEnd::Complete);
  EXPECT_EQ(output.Title, "Requests");
  ASSERT_EQ(output.Fonts.size(), 1u);
  EXPECT_EQ(output.Fonts[0].Line, 1);
  EXPECT_EQ(output.Fonts[0].Number, 2);
  EXPECT_EQ(output.Fonts[0].Pixels, 14);
  EXPECT_EQ(output.Fonts[0].Face, "Arial");
  ASSERT_EQ(output.Files.size(), 2u);
  EXPECT_EQ(output.Files[0].Kind, TPlacefileFileRequest::TKind::IconFile);
  EXPECT_EQ(output.Files[0].Line, 2);
  EXPECT_EQ(output.Files[0].Number, 3);
  EXPECT_EQ(output.Files[0].HotY, 6);
  // The name is handed on with its quotes and possibly blanks around it. ResolvePlacefileFileName
  // takes the quotes off later and decides whether the name is acceptable.
  EXPECT_EQ(Trim(output.Files[0].Name), "\"icons/wind.png\"");
  EXPECT_EQ(output.Files[1].Kind, TPlacefileFileRequest::TKind::Image);
  EXPECT_EQ(output.Files[1].Line, 3);
  ASSERT_EQ(output.Commands.size(), 1u);  // the image, its texture still to come
  ASSERT_EQ(output.Messages.size(), 1u);
  EXPECT_EQ(output.Messages[0].Text, "Error: Font - error assembling font.");
  EXPECT_EQ(output.Messages[0].Line, 6);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache"));  // nothing fetched by the parser
}

TEST_F(PlacefileTest, AFileThatCannotBeReadEndsTheLogAtItsLine) {
  // The last line has an error of its own, which the parser would log as it does the first. It
  // must not appear, because the layer's log ends at the line whose file could not be had.
  auto layer =
      Parse("Color: x\r\nIconFile: 1, 30, 30, 0, 0, missing.png\r\nColor: y\r\n", Discarded);
  EXPECT_EQ(Messages(*layer),
            "Error: Color - bad data section. (Line 0)\r\n"
            "Error: IconFile - error assembling icon. (Line 1)\r\n");
}

TEST_F(PlacefileTest, AParseStopsBetweenPiecesWhenAskedTo) {
  const std::string colors = "Color: 1 2 3\r\nColor: 1 2 3\r\nColor: 1 2 3\r\nColor: 1 2 3\r\n";
  int asked = 0;
  TPlacefileParseOptions options;
  options.Limits.ChunkBytes = 16;  // the first piece holds one whole line
  // The first question is answered with no and the second with yes, so one piece is parsed. Its 16
  // bytes hold the first line of 14 and the beginning of the second, which leaves exactly one
  // command.
  options.Cancelled = [&] { return ++asked > 1; };
  const TPlacefileParseOutput stopped = ParsePlacefile(colors, options);
  EXPECT_EQ(stopped.End, TPlacefileParseEnd::Cancelled);
  EXPECT_EQ(stopped.Commands.size(), 1u);
  // An empty function means the parse cannot be cancelled. The pieces are still 16 bytes, so the
  // four colours also show that a line split between two pieces is put together again.
  options.Cancelled = nullptr;
  EXPECT_EQ(ParsePlacefile(colors, options).Commands.size(), 4u);
}

TEST_F(PlacefileTest, AParseInStretchesStopsWhenAskedAfterTheTextWasRead) {
  std::string text;
  for (int i = 0; i < 64; ++i)
    text += "Color: 1 2 3\r\n";
  TPlacefileParseOptions options;
  options.Limits.ChunkBytes = 64;
  options.StretchBytes = 128;
  options.Threads = 2;
  // Reading the text in memory asks once a piece; every later ask comes from the stretches.
  const int readAsks = static_cast<int>(text.size() / options.Limits.ChunkBytes);
  // Atomic because with two threads the stretches may ask at the same time.
  std::atomic<int> asked = 0;
  options.Cancelled = [&] { return ++asked > readAsks; };
  EXPECT_EQ(ParsePlacefile(text, options).End, TPlacefileParseEnd::Cancelled);
  EXPECT_GT(asked.load(), readAsks);
}

TEST_F(PlacefileTest, APendingTerminationStopsTheParseAndLeavesTheLayer) {
  RequestTermination();
  auto layer = Parse("Color: 1 2 3\r\n", TPlacefileParseResult::Cancelled);
  // The request is process-wide and would cancel the parses of later tests too. It is withdrawn
  // before the checks, and since Parse only uses EXPECT, this line is reached even when the result
  // is wrong.
  ResetTermination();
  EXPECT_TRUE(layer->Pending);
  EXPECT_TRUE(layer->Commands.empty());
}

TEST_F(PlacefileTest, AMissingFileLeavesTheLayerAsItWas) {
  TMapPlacefileLayer layer("nowhere.txt");
  EXPECT_EQ(layer.Parse((dir_ / "nowhere.txt").string()), TPlacefileParseResult::Missing);
  EXPECT_TRUE(layer.Pending);
  EXPECT_FALSE(layer.Drawable);
}

// A source that opens and yields nothing must end like one that is not there. Taken as an empty
// placefile it would be placed, and would replace what the layer showed with nothing.
TEST_F(PlacefileTest, AFileThatOpensButCannotBeReadLeavesTheLayerAsItWas) {
  TMapPlacefileLayer layer(dir_.path().string());  // a folder opens, but every read fails
  EXPECT_EQ(layer.Parse(dir_.path().string()), TPlacefileParseResult::Missing);
  EXPECT_TRUE(layer.Pending);
  EXPECT_FALSE(layer.Drawable);
  EXPECT_EQ(layer.ResumeLine, -1);
}

TEST_F(PlacefileTest, TheErrorWindowShowsTheTrimmedLogOrNoErrors) {
  auto clean = Parse("Title: Clean\r\n");
  EXPECT_EQ(PlacefileErrorCaption(*clean), "Parser errors for: Clean");
  EXPECT_EQ(PlacefileErrorText(*clean), "<No parser errors>");
  auto broken = Parse("Color: x\r\n");
  EXPECT_EQ(Messages(*broken), "Error: Color - bad data section. (Line 0)\r\n");
  ASSERT_TRUE(broken->ErrorLog.ends_with("\r\n"));
  // The window's text is the log without its outer blanks, so adding the one line break back must
  // give the log again. A log of nothing but blanks counts as having no errors.
  EXPECT_EQ(PlacefileErrorText(*broken) + "\r\n", broken->ErrorLog)
      << "the log is shown without its final line break";
  broken->ErrorLog = " \r\n";
  EXPECT_EQ(PlacefileErrorText(*broken), "<No parser errors>");
}

// Every field of a parse's output as text, numbers exact, for comparing two parses.
std::string Dump(const TPlacefileParseOutput& output) {
  std::ostringstream out;
  // Hexadecimal floating point writes a double without rounding, so two parses that differ in the
  // last bit give different texts. A title that was not given shows as "-" and a refresh value
  // that was not given as -9, which keeps "absent" apart from an empty title or a zero.
  out << std::hexfloat << int(output.End) << " title " << output.Title.value_or("-") << " refresh "
      << output.RefreshMinutes.value_or(-9) << " " << output.RefreshSeconds.value_or(-9)
      << " messages " << output.MessageCount << "\n";
  for (const TPlacefileMessage& m : output.Messages)
    out << m.Text << " @" << m.Line << " [" << m.SystemError << "]\n";
  for (const TPlacefileFontRequest& f : output.Fonts)
    out << "font @" << f.Line << " " << f.Number << " " << f.Pixels << " " << f.Flags << " "
        << f.Face << "\n";
  for (const TPlacefileFileRequest& f : output.Files)
    out << "file @" << f.Line << " " << int(f.Kind) << " " << f.Number << " " << f.Width << " "
        << f.Height << " " << f.HotX << " " << f.HotY << " " << f.Name << "\n";
  const auto point = [&](const TMapPoint2D& p) { out << " (" << p.X << " " << p.Y << ")"; };
  for (const TMapPlacefileDrawingCommand* command : output.Commands) {
    out << int(command->Kind());
    // The casts are static, so they rely on Kind() naming the command's real type. A new kind
    // needs its own case here; without one just its number would be compared and differences in
    // its fields would pass unnoticed.
    switch (command->Kind()) {
      case TPlacefileCommandKind::Threshold:
        out << " " << static_cast<const Threshold*>(command)->Miles;
        break;
      case TPlacefileCommandKind::Color:
        out << " " << static_cast<const Color*>(command)->Color;
        break;
      case TPlacefileCommandKind::Icon: {
        const auto& c = *static_cast<const Icon*>(command);
        point(c.Position);
        out << " " << c.FileNumber << " " << c.IconNumber << " " << c.Angle << " " << c.HoverText;
        break;
      }
      case TPlacefileCommandKind::ObjectBegin:
        point(static_cast<const ObjectBegin*>(command)->Anchor);
        break;
      case TPlacefileCommandKind::ObjectEnd: break;
      case TPlacefileCommandKind::Text: {
        const auto& c = *static_cast<const Text*>(command);
        point(c.Position);
        out << " " << c.FontNumber << " " << c.Text << " | " << c.HoverText;
        break;
      }
      case TPlacefileCommandKind::Line: {
        const auto& c = *static_cast<const Line*>(command);
        out << " " << c.Width << " " << c.Flags << " " << c.HoverText;
        for (const TMapPoint2D& p : c.Points)
          point(p);
        break;
      }
      case TPlacefileCommandKind::Triangle:
        // HasColor is written next to the colour, so a vertex with no colour differs from one
        // whose colour happens to have the same value.
        for (const TPlacefileTriangleVertex& v : static_cast<const Triangle*>(command)->Vertices) {
          point(v.Position);
          out << " " << v.HasColor << " " << v.Color;
        }
        break;
      case TPlacefileCommandKind::Image: {
        const auto& c = *static_cast<const TMapPlacefileDrawingCommand_Image*>(command);
        out << " " << c.TextureIndex;
        for (const TPlacefileImageVertex& v : c.Vertices) {
          point(v.Position);
          out << " " << v.U << " " << v.V;
        }
        break;
      }
      case TPlacefileCommandKind::Polygon: {
        const auto& c = *static_cast<const Polygon*>(command);
        out << " " << c.DefaultColor;
        // The brackets keep the contours apart: the same points divided differently between
        // contours give a different text.
        for (const TPolygonTesselatorColorVertices& contour : c.Contours) {
          out << " [";
          for (const TPolygonTesselatorColorVertex& v : contour)
            out << " " << v.X << " " << v.Y << " " << v.Color;
          out << " ]";
        }
        break;
      }
      case TPlacefileCommandKind::Place: {
        const auto& c = *static_cast<const Place*>(command);
        point(c.Position);
        out << " " << c.Label;
        break;
      }
    }
    out << "\n";
  }
  return out.str();
}

// A placefile of every statement and block at random, with what carries from line to line:
// colours set inside blocks (ignored there), nested, unclosed and extraneous objects, bad lines,
// comments, character 28, keywords in any case and near-keywords.
std::string RandomPlacefile(unsigned Seed, std::size_t Bytes, const std::string& LineEnd, bool Tidy,
                            bool WithFatal) {
  // A fixed seed gives the same sequence on each run, so a failing file comes back with the same
  // build. The operands of + may be evaluated in any order, so another compiler can make a
  // different file from the same seed.
  std::mt19937 random(Seed);
  // Gives 0 to N - 1, and N must be above 0. The division is done unsigned because the generator's
  // values go beyond the range of int.
  const auto pick = [&](int N) { return static_cast<int>(random() % static_cast<unsigned>(N)); };
  const auto number = [&] {
    return std::to_string(pick(120) - 60) + "." + std::to_string(pick(1000));
  };
  const auto lat = [&] { return std::to_string(20 + pick(30)) + "." + std::to_string(pick(100)); };
  const auto lon = [&] {
    return "-" + std::to_string(70 + pick(50)) + "." + std::to_string(pick(100));
  };
  const auto where = [&] { return lat() + ", " + lon(); };
  const auto color = [&] {
    return std::to_string(pick(256)) + ", " + std::to_string(pick(256)) + ", " +
           std::to_string(pick(256));
  };
  std::string text;
  const auto line = [&](const std::string& Entry) { text += Entry + LineEnd; };
  // Without a fatal block it counts as placed from the start, so the check at the end of the loop
  // never adds one.
  bool fatalPlaced = !WithFatal;
  // The size is tested between entries, so the last block is written out in full and the text
  // usually ends somewhat past Bytes.
  while (text.size() < Bytes) {
    // The number is that of the cases below, 0 to 17. A case added without raising it would never
    // be drawn.
    switch (pick(18)) {
      case 0:
        // The second form goes up to 299, so some of these colours are out of range and log an
        // error.
        line(pick(2) ? "Color: " + std::to_string(pick(256)) + " 20 30"
                     : "color: 1,2," + std::to_string(pick(300)));
        break;
      case 1:
        line("Icon: " + where() + ", " + number() + ", 1, " + std::to_string(pick(9)) +
             ", \"Cell\\nNE\"");
        break;
      case 2:
        line("Text: " + where() + ", 1, \"Label, " + std::to_string(pick(99)) + "\", \"Hover\"");
        break;
      case 3: line("Place: " + where() + ", Town ; a comment"); break;
      case 4:
        line("Object: " + where());
        for (int i = pick(3); i >= 0; --i)
          line(pick(2) ? "Icon: 0, " + std::to_string(pick(20)) + ", 0, 1, 1" : "Text: 5, 5, 1, x");
        // An untidy file leaves about one object in four open. The icons and texts that follow
        // then still count as inside it and keep their positions as written, a state that a
        // stretch starting further down has to get right.
        if (Tidy || pick(4))
          line(pick(2) ? "End:" : "END:");
        break;
      case 5: line(Tidy ? "Title: tidy" : pick(3) ? "End:" : "end: extraneous"); break;
      case 6:
        line("Line: " + std::to_string(pick(4)) + ", 0, \"Front\"");
        // One to seven vertices, about one in twelve of them unreadable. A line block logs such a
        // vertex and goes on, so the file can hold many without ending early.
        for (int i = pick(6); i >= 0; --i)
          line(pick(12) ? where() : "north, west");
        if (pick(2))
          line("Color: 9 9 9");  // ignored inside a block
        line("End:");
        break;
      case 7:
        line("Triangles:");
        for (int i = pick(6); i >= 0; --i)
          line(where() + (pick(2) ? ", " + color() + (pick(3) ? "" : ", 128") : ""));
        line("End:");
        break;
      case 8: {
        line("Polygon:");
        // The first point is kept because repeating it is what closes the contour. All polygon
        // vertices are readable on purpose: a bad one would be a format error and would end the
        // parse even in a file meant to have no fatal block. Half the polygons get one more point,
        // which leaves an open contour behind.
        const std::string first = where();
        line(first + (pick(2) ? ", " + color() : ""));
        for (int i = pick(5); i >= 0; --i)
          line(where() + (pick(4) ? "" : ", " + color() + ", 200"));
        line(first);
        if (pick(2))
          line(where());
        line("End:");
        break;
      }
      case 9:
        line("Image: \"picture" + std::to_string(pick(3)) + ".png\"");
        for (int i = pick(4); i >= 0; --i)
          line(where() + ", 0." + std::to_string(pick(10)) + (pick(2) ? ", 1" : ""));
        line("End:");
        break;
      case 10: line("Title: Stretch " + std::to_string(pick(1000))); break;
      case 11:
        line(pick(2) ? "Refresh: " + std::to_string(pick(60))
                     : "RefreshSeconds: 3" + std::to_string(pick(9)));
        break;
      case 12: line("Threshold: " + std::to_string(pick(999))); break;
      case 13: line("Font: " + std::to_string(1 + pick(9)) + ", 12, 1, \"Arial\""); break;
      case 14:
        line("IconFile: " + std::to_string(1 + pick(8)) + ", 10, 10, 5, 5, icons.png");
        break;
      case 15: line(pick(2) ? "; a comment line" : ""); break;
      case 16: line(pick(2) ? "End :" : "Color: 1 2 3\x1C"); break;
      case 17: line(pick(2) ? "Color: x" : where()); break;  // a bad statement, a stray vertex
    }
    // A triangle vertex with a single colour part ends the parse. It comes after two thirds of the
    // text, so plenty of commands stand before it and some after it: stretches that already parsed
    // the later part must have their results dropped.
    if (!fatalPlaced && text.size() > Bytes * 2 / 3) {
      line("Triangles:\r\n1, 2, 3" + LineEnd + "End:");
      fatalPlaced = true;
    }
  }
  return text;
}

TEST_F(PlacefileTest, StretchesParsedAtOnceGiveTheOutputOfOnePass) {
  struct Case {
    std::string lineEnd;
    bool tidy, fatal;
    TPlacefileLimits limits;
  };
  const Case cases[] = {
      {"\r\n", true, false, {}},
      {"\n", true, false, {}},
      {"\r\n", false, false, {}},  // objects left open, extraneous ends
      {"\r", true, false, {}},     // no line feeds: one stretch
      {"\r\n", true, true, {}},
      {"\n", false, true, {}},
      {"\n", true, false, {.Commands = 3000}},
      {"\r\n", true, false, {.Vertices = 3000}},
      {"\n", true, false, {.Messages = 3}},
      {"\r\n", true, false, {.LineLength = 40}},
  };
  // Without END lines stretches begin at statements: a file of statements alone, and a block
  // longer than the search for an END line, with statements inside it (ignored there).
  std::string statements, longBlock = "Line: 1\n";
  // Each third entry opens an object that nothing closes, so the state inside an object has to be
  // carried across the whole file although there is no "End:" to start a stretch at.
  for (int i = 0; i < 6000; ++i)
    statements += i % 3 ? "Icon: 30, -90, 0, 1, 1\n" : "Object: 30, -90\nColor: 1 2 3\n";
  // Every five hundredth line is a colour statement inside the block. A stretch that starts there
  // would take it for a real one, so its result has to be corrected or dropped to match the single
  // pass.
  for (int i = 0; i < 40000; ++i)
    longBlock += i % 500 ? std::to_string(i % 90) + ", -90\n" : "Color: 1 2 3\n";
  longBlock += "End:\nPolygon:\n1, 1\n1, 2\n2, 2\n1, 1\nEnd:\n";
  std::vector<std::pair<std::string, TPlacefileLimits>> texts = {{statements, {}},
                                                                 {longBlock + longBlock, {}}};
  unsigned seed = 1;
  for (const Case& c : cases)
    texts.emplace_back(RandomPlacefile(seed++, 200'000, c.lineEnd, c.tidy, c.fatal), c.limits);
  // The single pass sets what is right, and the same text is then parsed in stretches, once from
  // memory and once from a stream. Limits are copied along with the options, so both ways stop at
  // the same place. With 4000 bytes a stretch, a file of 200,000 bytes is cut into dozens of them.
  for (const auto& [text, limits] : texts) {
    TPlacefileParseOptions onePass;
    onePass.Limits = limits;
    onePass.Threads = 1;
    TPlacefileParseOptions stretches = onePass;
    stretches.Threads = 16;
    stretches.StretchBytes = 4000;
    const std::string expected = Dump(ParsePlacefile(text, onePass));
    EXPECT_EQ(Dump(ParsePlacefile(text, stretches)), expected) << text.substr(0, 200);
    std::istringstream stream(text);
    EXPECT_EQ(Dump(ParsePlacefile(stream, stretches)), expected) << text.substr(0, 200);
  }
}

// A command list finds each of its commands, by number and in order, across many memory blocks
// and after other lists' commands were spliced on, also onto a list that held only a text.
TEST(PlacefileCommandsTest, EveryCommandIsFoundAcrossBlocksAndSplices) {
  constexpr std::uint32_t First = 300'000, Second = 200'000;  // colour commands: several blocks
  TPlacefileCommands all, first, second;
  // This view points to a text kept while the list had no command yet. It is read again after both
  // splices, so splicing must leave memory already handed out where it is.
  const std::string_view text = all.KeepText("kept before any command");
  for (std::uint32_t i = 0; i < First; ++i)
    first.Append<Color>().Color = i;
  // The second list goes on counting where the first ended, so after both splices the colours must
  // run from 0 to 499,999 without a gap. Splicing in the wrong order would show at the first
  // command.
  for (std::uint32_t i = First; i < First + Second; ++i)
    second.Append<Color>().Color = i;
  const std::vector<TMapPoint2D> vertices(1000, TMapPoint2D{1, 2});
  // The span comes from the list that is spliced away below, and it has to stay readable once that
  // list's contents belong to the other one.
  const std::span<const TMapPoint2D> points = second.Keep(std::span(vertices));
  all.Splice(std::move(first));
  all.Splice(std::move(second));
  ASSERT_EQ(all.size(), std::size_t(First + Second));
  std::uint32_t next = 0;
  for (const TMapPlacefileDrawingCommand* command : all) {
    ASSERT_EQ(command->Kind(), TPlacefileCommandKind::Color) << next;
    ASSERT_EQ(static_cast<const Color*>(command)->Color, next) << next;
    // Walking the list and looking up by number must arrive at the same object, not merely at an
    // equal one. The two ways can go apart where one memory block ends and the next begins.
    ASSERT_EQ(all[next], command) << next;
    ++next;
  }
  EXPECT_EQ(next, First + Second);
  EXPECT_EQ(text, "kept before any command");
  EXPECT_EQ(points.back(), (TMapPoint2D{1, 2}));
}

TEST(SplitPlacefileLineTest, SplitsOutsideQuotesAndJoinsTheRest) {
  struct Case {
    std::string text;
    int joinFrom;
    TExplodeArray fields;
  };
  // A joinFrom of 2 makes field 2 the whole rest, "x,y", for texts that contain commas, while the
  // fields after it are still split off, so "y" appears again as field 3. With -1 nothing is
  // joined. An empty line gives one empty field, not none.
  const Case cases[] = {
      {"1,2,3", -1, {"1", "2", "3"}},
      {"1,\"a,b\",3", -1, {"1", "\"a,b\"", "3"}},
      {"1,2,x,y", 2, {"1", "2", "x,y", "y"}},
      {"1,\",", -1, {"1", "\"", ""}},  // the last character is never marked
      {"", 0, {""}},
  };
  for (const Case& c : cases) {
    TExplodeArray fields;
    SplitPlacefileLine(c.text, c.joinFrom, fields);
    EXPECT_EQ(fields, c.fields) << c.text;
  }
}

TEST(PlacefileFileNameTest, RefusesNamesOutsideTheCacheAndOtherExtensions) {
  // A name is resolved against the folder of the placefile, whether that is a path or a URL, after
  // its quotes are taken off. An empty result means the name was refused.
  EXPECT_EQ(ResolvePlacefileFileName("/data/pf/a.txt", "\"icons/x.png\""), "/data/pf/icons/x.png");
  EXPECT_EQ(ResolvePlacefileFileName("http://h/pf/a.txt", "x.png"), "http://h/pf/x.png");
  EXPECT_EQ(ResolvePlacefileFileName("/data/pf/a.txt", "../x.png"), "");
  // Backslashes count as separators as well. One step down and two steps up ends outside the
  // folder, so the name is refused although it starts inside.
  EXPECT_EQ(ResolvePlacefileFileName("/data/pf/a.txt", "sub\\..\\..\\x.png"), "");
  EXPECT_EQ(ResolvePlacefileFileName("/data/pf/a.txt", "C:\\x.png"), "");
  EXPECT_EQ(ResolvePlacefileFileName("/data/pf/a.txt", "\"\""), "");
  // The cache name is the last part of the address in lower case, without the query. In the next
  // check that last part is "..", so it is refused even though "icons.png" stands earlier in the
  // path.
  EXPECT_EQ(PlacefileCacheName("http://h/a/Icons.PNG?x=1"), "icons.png");
  EXPECT_EQ(PlacefileCacheName("http://h/a/icons.png/../.."), "");
  EXPECT_EQ(PlacefileCacheName("http://h/a/run.sh"), "");
  EXPECT_EQ(PlacefileCacheName("/data/.hidden.png"), "");
}

// ---- Icon sheets ----

class IconSheetTest : public PlacefileTest {
protected:
  // The file type follows from the extension in the name, so a caller picks both the pixel format
  // and the container. A format without alpha, such as RGB32, drops the alpha that the pixel
  // function returns.
  std::string SaveImage(const std::string& name, int width, int height, QImage::Format format,
                        const std::function<QRgb(int, int)>& pixel) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.setPixel(x, y, pixel(x, y));
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
  }
};

TEST_F(IconSheetTest, ASheetIsCutRowByRow) {
  // Each 30 x 30 cell is filled with its own number as the red level.
  const std::string sheet = SaveImage("sheet.png", 300, 60, QImage::Format_RGB32, [](int x, int y) {
    // Levels start at 1 because a black cell would be taken as transparent. Cell 12 is row 1,
    // column 2, so its level is 1 + 2 + 10 = 13, the 0x0D expected below.
    return qRgb(1 + x / 30 + 10 * (y / 30), 0, 0);
  });
  TPlacefileIconSheet icons;
  std::string error;
  ASSERT_TRUE(CutIconSheet(sheet, 30, 30, icons, error)) << error;
  EXPECT_EQ(icons.Columns, 10);
  EXPECT_EQ(icons.Rows, 2);
  ASSERT_EQ(icons.Icons.size(), 20u);
  EXPECT_EQ(icons.Icons[12][0], 0xFF0D0000u);  // row 1, column 2
  // Halving the cell size doubles both counts: 20 columns by 4 rows make 80 icons. At a width of
  // 500, cut to the sheet's 300, there is one column and two rows.
  ASSERT_TRUE(CutIconSheet(sheet, 15, 15, icons, error));
  EXPECT_EQ(icons.Icons.size(), 80u);
  ASSERT_TRUE(CutIconSheet(sheet, 500, 30, icons, error));  // reduced to the sheet's width
  EXPECT_EQ(icons.Width, 300);
  EXPECT_EQ(icons.Icons.size(), 2u);
  // A width of 0 would have to be divided by, so it is refused before any cutting.
  EXPECT_FALSE(CutIconSheet(sheet, 0, 30, icons, error));
  EXPECT_FALSE(CutIconSheet(sheet, 1, 1, icons, error));  // 18,000 icons
}

TEST_F(IconSheetTest, BlackIsTransparentUnlessThePngHasAlpha) {
  // Two opaque black pixels and two half-transparent grey ones. The bitmap has no alpha, so black
  // turns to 0 and the grey becomes opaque. The PNG brings its own alpha, so black stays opaque
  // and the grey keeps its 128, or 0x80.
  auto half = [](int x, int) { return x < 2 ? qRgba(0, 0, 0, 255) : qRgba(9, 9, 9, 128); };
  TPlacefileIconSheet icons;
  std::string error;
  ASSERT_TRUE(
      CutIconSheet(SaveImage("a.bmp", 4, 4, QImage::Format_RGB32, half), 4, 4, icons, error));
  EXPECT_EQ(icons.Icons[0][0], 0u);
  EXPECT_EQ(icons.Icons[0][3], 0xFF090909u);
  ASSERT_TRUE(
      CutIconSheet(SaveImage("b.png", 4, 4, QImage::Format_ARGB32, half), 4, 4, icons, error));
  EXPECT_EQ(icons.Icons[0][0], 0xFF000000u);
  EXPECT_EQ(icons.Icons[0][3], 0x80090909u);
}

// A PNG file of one row written chunk by chunk, for the colour types and bit depths that the
// image writer does not make: Row holds the packed samples, Transparency a tRNS chunk if any.
std::string WritePngRow(const std::filesystem::path& Path, int Width, int BitDepth, int ColorType,
                        const std::string& Row, const std::string& Transparency) {
  std::string png("\x89PNG\r\n\x1A\n", 8);
  const auto chunk = [&png](const std::string& type, const std::string& data) {
    // The length covers the data alone, while the checksum further down covers type and data
    // together. Both are written with the highest byte first, as PNG requires.
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
      png += static_cast<char>(length >> shift);
    const std::string body = type + data;
    png += body;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
      png += static_cast<char>(crc >> shift);
  };
  // Thirteen bytes: width and height with four each, then bit depth, colour type and three zeros.
  // Just the lowest byte of the width is filled in, so Width must stay below 256. The casts are
  // needed because braces do not allow narrowing from int to char.
  const std::string header{0, 0, 0, static_cast<char>(Width),    0,
                           0, 0, 1, static_cast<char>(BitDepth), static_cast<char>(ColorType),
                           0, 0, 0};
  chunk("IHDR", header);
  // The transparency chunk has to stand before the image data, so the order of these calls
  // matters.
  if (!Transparency.empty())
    chunk("tRNS", Transparency);
  const std::string raw = std::string(1, '\0') + Row;  // filter type 0
  // compressBound gives the largest size the result can have. compress then stores the real size
  // in packedSize, and the string is cut to that before it becomes a chunk.
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf packedSize = packed.size();
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  chunk("IDAT", packed.substr(0, packedSize));
  chunk("IEND", "");
  std::ofstream(Path, std::ios::binary) << png;
  return Path.string();
}

// Greyscale and truecolour PNG sheets take black as transparent, whatever their bit depth, and
// are opaque even with a transparency chunk; a palette sheet keeps its black.
TEST_F(IconSheetTest, PngSheetsKeyBlackByTheirColourType) {
  const std::string black(3, '\0'), grey(3, '\x09');
  // Samples are packed from the high bits: 0x0F at four bits is 0 and 15, and 0x30 at two bits is
  // 0 and 3, so both rows are black, then white. The transparency chunks name grey 9 in 16-bit
  // samples, yet that pixel is expected opaque. Strings with zero bytes get an explicit length,
  // since a plain literal would end at the first zero.
  const struct {
    const char* Name;
    int BitDepth, ColorType;
    std::string Row, Transparency;
    std::uint32_t First, Second;
  } cases[] = {
      {"grey4.png", 4, 0, "\x0F", "", 0, 0xFFFFFFFF},
      {"grey2.png", 2, 0, "\x30", "", 0, 0xFFFFFFFF},
      {"rgb-trns.png", 8, 2, black + grey, std::string("\0\x09\0\x09\0\x09", 6), 0, 0xFF090909},
      {"grey-trns.png", 8, 0, std::string("\0\x09", 2), std::string("\0\x09", 2), 0, 0xFF090909},
      {"palette.png", 8, 3, std::string("\0\x01", 2), "", 0xFF000000, 0xFF090909},
  };
  for (const auto& c : cases) {
    std::string path = (dir_ / c.Name).string();
    // WritePngRow writes no palette chunk, which colour type 3 needs, so the image writer makes
    // this file.
    if (c.ColorType == 3) {  // the palette: black, then grey 9
      QImage image(2, 1, QImage::Format_Indexed8);
      image.setColorTable({qRgb(0, 0, 0), qRgb(9, 9, 9)});
      image.setPixel(0, 0, 0);
      image.setPixel(1, 0, 1);
      ASSERT_TRUE(image.save(QString::fromStdString(path)));
    } else {
      WritePngRow(path, 2, c.BitDepth, c.ColorType, c.Row, c.Transparency);
    }
    TPlacefileIconSheet icons;
    std::string error;
    // With cells of one pixel, each of the two pixels becomes an icon of its own and can be
    // checked directly.
    ASSERT_TRUE(CutIconSheet(path, 1, 1, icons, error)) << c.Name << ": " << error;
    ASSERT_EQ(icons.Icons.size(), 2u) << c.Name;
    EXPECT_EQ(icons.Icons[0][0], c.First) << c.Name;
    EXPECT_EQ(icons.Icons[1][0], c.Second) << c.Name;
  }
}

TEST_F(IconSheetTest, ALocalIconFileLoadsAndItsCacheCopyGoes) {
  SaveImage("icons.png", 300, 60, QImage::Format_ARGB32, [](int, int) { return qRgb(9, 9, 9); });
  auto layer = Parse("IconFile: 2, 30, 30, 40, 5, \"icons.png\"\r\nIcon: 35, -97, 0, 2, 1\r\n");
  // Icon files are numbered from 1 in the placefile and from 0 in the layer, so number 2 is entry
  // 1.
  const TPlacefileIconFile& file = layer->IconFiles[1];
  EXPECT_TRUE(file.Loaded);
  EXPECT_EQ(file.Width, 30);
  EXPECT_EQ(file.HotX, 30);  // reduced to the icon width
  EXPECT_EQ(file.HotY, 5);
  EXPECT_GE(file.SpriteIndex, 0);
  EXPECT_FALSE(std::filesystem::exists(PlacefileSlotFolder(0) + "icons.png"));
  EXPECT_EQ(Messages(*layer), "");

  // A reloaded placefile takes the sprite entry its predecessor released.
  const std::size_t sprites = RenderState.PointSprites.size();
  // Copied by value because file refers into the layer, whose entry ReleaseGraphics changes on the
  // next line.
  const std::int32_t index = file.SpriteIndex;
  layer->ReleaseGraphics();
  EXPECT_FALSE(layer->IconFiles[1].Loaded);
  // The new layer uses another file number, so getting the same index shows that the free sprite
  // entry is found whatever number it had before. The unchanged size shows that reloading does not
  // make the list grow.
  auto reloaded = Parse("IconFile: 1, 30, 30, 0, 0, \"icons.png\"\r\n");
  EXPECT_EQ(reloaded->IconFiles[0].SpriteIndex, index);
  EXPECT_EQ(RenderState.PointSprites.size(), sprites);
}

}  // namespace
}  // namespace sq
