// The GPS readout: NMEA sentences read into the receiver state, the track and its limit, the
// readout fed through a pseudo-terminal pair made by socat, and the track exported as a
// shapefile that GDAL's ogrinfo reads.

#include "panels/gps_display.h"

#include "engine/map_overlays.h"
#include "engine/map_types.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "support/temp_dir.h"

#include "panel_application.h"

#include <QLabel>
#include <QProcess>
#include <QSpinBox>
#include <QCheckBox>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace sq {
namespace {

namespace fs = std::filesystem;

// Both sentences carry the same time and position, so a test that reads one after the other tells
// them apart by the satellites and altitude of the first and the speed, heading and declination of
// the second.
constexpr const char* Gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
constexpr const char* Rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

// The active world file is set by pointer, so this object has static storage and outlives each
// fixture that installs it.
const TWorldFile kWorld = BuiltInWorldFile();

TEST(NmeaSentences, GgaRmcAndGllGiveTheirValues) {
  TGpsReader reader;
  ASSERT_TRUE(reader.ParseLine(Gga));
  EXPECT_NEAR(reader.State.Latitude, 48.1173, 1e-4);
  EXPECT_NEAR(reader.State.Longitude, 11.516667, 1e-6);
  EXPECT_EQ(reader.State.Satellites, 8);
  // The sentence gives metres and the state holds feet: 545.4 * 3.28084 = 1789.37.
  EXPECT_NEAR(reader.State.Altitude, 1789.37, 0.01);
  EXPECT_EQ(reader.State.FixTime, "123519");
  ASSERT_TRUE(reader.ParseLine(Rmc));
  // Knots become miles per hour: 22.4 * 1.15078 = 25.777.
  EXPECT_NEAR(reader.State.Speed, 25.777, 0.001);
  EXPECT_DOUBLE_EQ(reader.State.Heading, 84.4);
  // The declination stays text, leading zeros included, with its direction after a space.
  EXPECT_EQ(reader.State.Declination, "003.1 W");
  ASSERT_TRUE(reader.ParseLine("$GPGLL,4916.45,N,12311.12,W,225444,A"));
  // West turns the sign: -(123 + 11.12 / 60) = -123.18533. This sentence has no checksum and is
  // still accepted, so only a checksum that is present can be wrong.
  EXPECT_NEAR(reader.State.Longitude, -123.18533, 1e-5);
  EXPECT_EQ(reader.State.FixTime, "225444");
}

// The cases for void status, bad number and other type leave the checksum out, so that nothing but
// the named reason can refuse them.
TEST(NmeaSentences, IgnoredSentencesMoveNothing) {
  const struct {
    const char* Line;
    const char* Why;
  } cases[] = {
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9", "9 fields"},
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", "bad checksum"},
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4", "short checksum"},
      {"$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", "void RMC"},
      {"$GPGLL,4916.45,N,12311.12,W,225444,V", "void GLL"},
      {"$GPGGA,123519,48x7.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "bad number"},
      {"$GPGSV,3,1,11,03,03,111,00", "other type"},
      {"   ", "blank"}};
  for (const auto& c : cases) {
    TGpsReader reader;
    // A position is set beforehand, because a refused sentence that still wrote part of its values
    // would go unnoticed against an empty state.
    reader.State.Longitude = -97;
    reader.State.Latitude = 35;
    EXPECT_FALSE(reader.ParseLine(c.Line)) << c.Why;
    EXPECT_EQ(reader.State.Longitude, -97) << c.Why;
    EXPECT_EQ(reader.State.Latitude, 35) << c.Why;
  }
}

TEST(NmeaSentences, LinesEndWithCrLfOrLfAndTheBufferIsCapped) {
  TGpsReader reader;
  int positions = 0;
  reader.PositionAccepted = [&] { ++positions; };
  const std::string gga = Gga;
  // The first 20 characters hold no line end, so they wait in the buffer and no position is
  // reported.
  reader.Receive(gga.substr(0, 20));
  EXPECT_EQ(positions, 0);
  // This completes the first sentence, adds a second one ended by a bare line feed and starts a
  // third, which has to stay in the buffer for the next call.
  reader.Receive(gga.substr(20) + "\r\n" + Rmc + "\n$GPGLL,49");
  EXPECT_EQ(positions, 2);
  EXPECT_EQ(reader.Buffer, "$GPGLL,49");
  // With the 9 characters already waiting this passes MaxNmeaLine without a line end. The whole
  // buffer is dropped, not just the excess.
  reader.Receive(std::string(MaxNmeaLine + 10, 'x'));
  EXPECT_TRUE(reader.Buffer.empty());
}

TEST(NmeaSentences, EveryLineThatIsNotBlankIsReportedOnceItsEndArrives) {
  TGpsReader reader;
  int lines = 0;
  reader.LineRead = [&] { ++lines; };
  reader.Receive("$GPGSV,3,1,11\r\n\r\n$GPGGA,12");
  EXPECT_EQ(lines, 1);  // the other sentence counts, the blank line and the half line do not
  // Joined to the half line already held, this ends one line, "$GPGGA,123519,48x7.038".
  reader.Receive("3519,48x7.038\r\n");
  EXPECT_EQ(lines, 2);  // a sentence that does not read counts too
}

// The flag switches the limit on and the last argument is the number of points to keep. Adding 1
// to 5 with a limit of 3 leaves 3, 4 and 5.
TEST(GpsTrack, OnlyKeepHoldsTheNewestPoints) {
  std::vector<TMapPoint> track;
  for (int i = 1; i <= 5; ++i)
    AddTrackPoint(track, {double(i), 0, 0}, true, 3);
  ASSERT_EQ(track.size(), 3u);
  EXPECT_EQ(track.front().X, 3);
  // A lowered limit takes effect at once: 3, 4, 5, 6 loses two points in one call and leaves 5 and
  // 6.
  AddTrackPoint(track, {6, 0, 0}, true, 2);
  ASSERT_EQ(track.size(), 2u);
  EXPECT_EQ(track[0].X, 5);
  EXPECT_EQ(track[1].X, 6);
  AddTrackPoint(track, {7, 0, 0}, true, 0);  // no sound meaning: the newest point only
  ASSERT_EQ(track.size(), 1u);
  // With the flag off the limit of 1 is ignored, so 7 and 8 both stay.
  AddTrackPoint(track, {8, 0, 0}, false, 1);
  EXPECT_EQ(track.size(), 2u);
}

// The application base is constructed before the members, and so before the readout gps_ is built.
class GpsReadoutTest : public testing::Test, sqtest::WithPanelApplication {
protected:
  GpsReadoutTest() {
    SetActiveWorldFile(&kWorld, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    GlobalsState.ShowMessageHook = [this](const std::string& text) { messages_.push_back(text); };
  }
  // The hook captures this fixture, so it is cleared before messages_ goes away. The body runs
  // before the members are destroyed, so socat has ended by the time its directory is removed.
  ~GpsReadoutTest() override {
    GlobalsState.ShowMessageHook = nullptr;
    if (socat_.state() != QProcess::NotRunning) {
      socat_.kill();
      socat_.waitForFinished();
    }
    if (peer_ >= 0)
      ::close(peer_);
    SetActiveWorldFile(nullptr, 0, 0);
  }

  // A pseudo-terminal pair: the readout opens one end, the test writes to the other.
  bool StartPair() {
    // With raw the terminal leaves carriage returns and line feeds as sent, and echo=0 keeps
    // written bytes from coming back to their sender.
    socat_.start("socat",
                 {"pty,raw,echo=0,link=" + QString::fromStdString((dir_ / "gps").string()),
                  "pty,raw,echo=0,link=" + QString::fromStdString((dir_ / "peer").string())});
    if (!socat_.waitForStarted(5000))
      return false;
    // A started socat has not necessarily made its links yet, so both are waited for before either
    // is opened.
    if (!sqtest::PumpUntil(
            [this] { return fs::exists(dir_ / "gps") && fs::exists(dir_ / "peer"); }))
      return false;
    // O_NONBLOCK lets a read with nothing to fetch return at once, which the polling in the serial
    // port test needs. O_NOCTTY keeps the terminal from becoming the test's controlling one.
    peer_ = ::open((dir_ / "peer").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return peer_ >= 0;
  }
  // A failed assertion here leaves only this helper; the calling test runs on.
  void Send(const std::string& Bytes) {
    ASSERT_EQ(::write(peer_, Bytes.data(), Bytes.size()), ssize_t(Bytes.size()));
  }
  std::string Text(QLabel* Label) { return Label->text().toStdString(); }
  // Runs the event loop for a fixed time, for checks that something does not happen and so offers
  // no condition to wait for.
  static void Pump(int Milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < Milliseconds)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  sqtest::TempDir dir_;
  QProcess socat_;
  int peer_ = -1;
  std::vector<std::string> messages_;
  QString caption_;
  // Declared last, so it is destroyed first and its callback never outlives caption_.
  TFrmGPS gps_{nullptr, [] {}, [this](const QString& c) { caption_ = c; }, [](const TMapPoint&) {}};
};

TEST_F(GpsReadoutTest, ReadsSentencesFromASerialPort) {
  ASSERT_TRUE(StartPair()) << "socat did not start";
  gps_.StartGPS((dir_ / "gps").string(), 6);
  ASSERT_TRUE(gps_.IsGPSRunning()) << (messages_.empty() ? "" : messages_.back());
  EXPECT_EQ(caption_, "Stop");
  // One byte is held back from the read, so the zeroed array always ends in a null and can be
  // compared as a string.
  char setup[32] = {};
  ASSERT_TRUE(sqtest::PumpUntil([&] {
    const ssize_t n = ::read(peer_, setup, sizeof setup - 1);
    return n > 0;
  }));
  // The digits after the star are the exclusive or of the characters between the dollar sign and
  // the star, here 0F.
  EXPECT_STREQ(setup, "$PSRF151,01*0F\r\n");

  const std::string gga = std::string(Gga) + "\r\n";
  Send(gga.substr(0, 30));
  // Gives the half line time to arrive; without the wait the zero below would hold merely because
  // nothing had been read yet.
  Pump(200);
  EXPECT_EQ(gps_.Reader.State.Satellites, 0);  // half a line: nothing yet
  Send(gga.substr(30));
  ASSERT_TRUE(sqtest::PumpUntil([&] { return gps_.Reader.State.Satellites == 8; }));
  EXPECT_EQ(Text(gps_.AltitudeText), "Altitude: 1789.37ft");
  EXPECT_EQ(Text(gps_.FixTimeText), "Fix Taken at: 12:35:19 UTC");
  EXPECT_EQ(MapOverlayState.GpsTrack.size(), 1u);
  ASSERT_NE(MapOverlayState.OverlayLayer, nullptr);
  EXPECT_TRUE(MapOverlayState.OverlayLayer->Visible);
  ASSERT_EQ(MapOverlayState.OverlayLayer->Objects().size(), 1u);
  EXPECT_EQ(MapOverlayState.OverlayLayer->Objects()[0].size(), 2u);

  // Sent ahead of a good sentence: once the speed of that one shows, this one has been dealt with
  // too, so the unchanged satellite count is a real result.
  Send("$GPGGA,123520,4000.000,N,01000.000,E,1,09,0.9,545.4,M,46.9,M,,*00\r\n");
  Send(std::string(Rmc) + "\n");  // a bare line feed ends a line too
  ASSERT_TRUE(sqtest::PumpUntil([&] { return gps_.Reader.State.Speed > 25; }));
  EXPECT_EQ(gps_.Reader.State.Satellites, 8);  // the bad checksum changed nothing
  EXPECT_EQ(Text(gps_.SpeedText), "Speed: 25.777 mph");
  EXPECT_EQ(gps_.HeadingText->text(), QString::fromUtf8("Heading: E (84.4\u00B0)"));
  EXPECT_EQ(Text(gps_.DeclinationText), "Magnetic Declination: 003.1 W");
  // The second point has the same position as the first, so the track keeps repeated positions,
  // while the sentence with the bad checksum added none.
  EXPECT_EQ(MapOverlayState.GpsTrack.size(), 2u);

  gps_.ResetReadout();
  EXPECT_EQ(Text(gps_.SpeedText), "Speed: N/A");
  EXPECT_EQ(Text(gps_.HeadingText), "Heading: N/A");
  // Stopping empties the track and hides the overlay layer, but the layer object stays and can
  // still be asked for its visibility.
  gps_.StopGPS();
  EXPECT_FALSE(gps_.IsGPSRunning());
  EXPECT_TRUE(MapOverlayState.GpsTrack.empty());
  EXPECT_FALSE(MapOverlayState.OverlayLayer->Visible);
  EXPECT_EQ(caption_, "Start");
}

TEST_F(GpsReadoutTest, TheViewFollowsThePositionAfterEveryLineRead) {
  std::vector<TMapPoint> centres;
  // Built after centres, so it is destroyed before the vector its callback writes to.
  TFrmGPS gps(
      nullptr, [] {}, [](const QString&) {}, [&](const TMapPoint& At) { centres.push_back(At); });
  gps.Receive(std::string(Gga) + "\r\n");
  EXPECT_TRUE(centres.empty());  // not asked to follow
  gps.CenterCheck->setChecked(true);
  // Two complete lines give two calls. The first carries no position, so the view is centred on
  // the one already held; the unfinished third line gives no call.
  gps.Receive("$GPGSV,3,1,11\r\n" + std::string(Gga) + "\r\n$GPGGA");
  ASSERT_EQ(centres.size(), 2u);
  const TMapPoint expected = GeoToMap(gps.Reader.State.Longitude, gps.Reader.State.Latitude);
  EXPECT_DOUBLE_EQ(centres[1].X, expected.X);
  EXPECT_DOUBLE_EQ(centres[1].Y, expected.Y);
}

TEST_F(GpsReadoutTest, APortThatDoesNotOpenSaysNoGpsConnection) {
  gps_.StartGPS((dir_ / "no-such-port").string(), 6);
  EXPECT_FALSE(gps_.IsGPSRunning());
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(), "No GPS Connection");
  EXPECT_FALSE(MapOverlayState.OverlayLayer->Visible);
}

TEST_F(GpsReadoutTest, ExportedTrackIsOneArcThatOgrinfoReads) {
  std::vector<TMapPoint> track;
  for (int i = 0; i < 4; ++i)
    track.push_back(GeoToMap(-97 + i, 35 + i * 0.5));
  const std::string file = (dir_ / "track.shp").string();
  // An empty string means success; otherwise the returned text appears in the failure.
  ASSERT_EQ(ExportGpsTrack(track, file), "");
  QProcess ogrinfo;
  ogrinfo.start("ogrinfo", {"-ro", "-al", QString::fromStdString(file)});
  ASSERT_TRUE(ogrinfo.waitForFinished(20000));
  const std::string out = ogrinfo.readAllStandardOutput().toStdString();
  EXPECT_NE(out.find("Geometry: Line String"), std::string::npos) << out;
  EXPECT_NE(out.find("Feature Count: 1"), std::string::npos) << out;
  // The field is as wide as the track has points, 4, and its value is the number of points less
  // one, 3.
  EXPECT_NE(out.find("#: Integer (4.0)"), std::string::npos) << out;
  EXPECT_NE(out.find("# (Integer) = 3"), std::string::npos) << out;
  const std::size_t line = out.find("LINESTRING (");
  ASSERT_NE(line, std::string::npos) << out;
  const std::string points = out.substr(line, out.find(')', line) - line);
  // Four points are separated by three commas.
  EXPECT_EQ(std::count(points.begin(), points.end(), ','), 3) << points;
  // The points went to map coordinates and back to degrees, so -97 may come out as -96.99 and more
  // nines.
  EXPECT_TRUE(points.starts_with("LINESTRING (-97") || points.starts_with("LINESTRING (-96.99"))
      << points;

  // A track longer than a dBase field can be wide gets the widest field and still its count.
  std::vector<TMapPoint> longTrack(300, GeoToMap(-90, 30));
  // 300 points exceed the 255 characters a field can have, so the width stops at 255 while the
  // value is still 300 - 1 = 299.
  ASSERT_EQ(ExportGpsTrack(longTrack, (dir_ / "long.shp").string()), "");
  ogrinfo.start("ogrinfo", {"-ro", "-al", QString::fromStdString((dir_ / "long.shp").string())});
  ASSERT_TRUE(ogrinfo.waitForFinished(20000));
  const std::string longOut = ogrinfo.readAllStandardOutput().toStdString();
  EXPECT_NE(longOut.find("(255.0)"), std::string::npos) << longOut;
  EXPECT_NE(longOut.find(") = 299"), std::string::npos) << longOut;
}

}  // namespace
}  // namespace sq
