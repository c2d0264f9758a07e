/*
 * Checks how arguments are read: the cases pass lists of strings to the reading functions and
 * compare what these fill in or return. Start switches and render jobs share one struct, so a
 * job's width and height land in the same overrides as -w and -h. A first pass finds placefiles
 * and the settings file, and a separate reader picks the map or layer files. The last case covers
 * the rewriting of relative file names in place.
 */
#include "mainwindow/command_line.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

// Puts a program path at index 0, as on a real command line, and fills a fresh struct, so fields
// no switch touches show their defaults.
TStartSwitches ReadSwitches(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "/opt/stormquill/Stormquill");
  TStartSwitches switches;
  ReadStartSwitches(arguments, switches);
  return switches;
}

TEST(CommandLineTest, WindowSwitches) {
  const TStartSwitches none = ReadSwitches({});
  EXPECT_FALSE(none.FullScreenStart);
  EXPECT_TRUE(none.StandardBackgroundEnabled);
  EXPECT_EQ(none.WindowWidthOverride, -1);

  // No -invert is given, yet InvertColors is expected on. The reverse does not hold: -invert
  // alone, below, leaves the background enabled.
  const TStartSwitches s = ReadSwitches({"-fullscreen", "-nobg", "-w1280", "-restoredefaults"});
  EXPECT_TRUE(s.FullScreenStart);
  EXPECT_FALSE(s.StandardBackgroundEnabled);
  EXPECT_TRUE(s.InvertColors);
  EXPECT_TRUE(s.RestoreDefaults);
  EXPECT_EQ(s.WindowWidthOverride, 1280);
  EXPECT_EQ(s.WindowHeightOverride, -1);

  EXPECT_TRUE(ReadSwitches({"-invert"}).InvertColors);
  EXPECT_TRUE(ReadSwitches({"-invert"}).StandardBackgroundEnabled);
}

TEST(CommandLineTest, SwitchesAreCaseSensitiveAndLaterOnesWin) {
  EXPECT_FALSE(ReadSwitches({"-FULLSCREEN"}).FullScreenStart);
  EXPECT_EQ(ReadSwitches({"-h600", "-h700"}).WindowHeightOverride, 700);
  // "big" is no number, so the 600 set before it stays.
  EXPECT_EQ(ReadSwitches({"-h600", "-hbig"}).WindowHeightOverride, 600);
}

TEST(CommandLineTest, GraphicJobFields) {
  const TStartSwitches s = ReadSwitches({"-makegraphic;/maps/a.qzmap;/out/a.png;3;60;1;640;480"});
  const TCMDRenderJob& job = s.CmdRenderJob;
  EXPECT_TRUE(job.Active);
  EXPECT_TRUE(job.IsGraphic);
  EXPECT_EQ(job.InputFile, "/maps/a.qzmap");
  EXPECT_EQ(job.OutputFile, "/out/a.png");
  EXPECT_EQ(job.FormatIndex, 3);
  EXPECT_EQ(job.TimeoutSeconds, 60);
  EXPECT_EQ(job.OutputMode, 1);
  EXPECT_EQ(s.WindowWidthOverride, 640);
  EXPECT_EQ(s.WindowHeightOverride, 480);
}

TEST(CommandLineTest, MissingOrBadJobFieldsKeepTheirValues) {
  // The format field x is no number and leaves FormatIndex at 0; with no size fields, the 800 from
  // -w remains.
  const TStartSwitches s = ReadSwitches({"-w800", "-makegraphic;/maps/a.qzmap;/out/a.bmp;x"});
  EXPECT_TRUE(s.CmdRenderJob.Active);
  EXPECT_EQ(s.CmdRenderJob.OutputFile, "/out/a.bmp");
  EXPECT_EQ(s.CmdRenderJob.FormatIndex, 0);
  EXPECT_EQ(s.WindowWidthOverride, 800);
}

TEST(CommandLineTest, VideoJob) {
  // A video job has no output file field, so its second field is already the output mode.
  const TStartSwitches s = ReadSwitches({"-makevideo;/videos/storm.qzvideoconfig;2"});
  EXPECT_TRUE(s.CmdRenderJob.Active);
  EXPECT_FALSE(s.CmdRenderJob.IsGraphic);
  EXPECT_EQ(s.CmdRenderJob.InputFile, "/videos/storm.qzvideoconfig");
  EXPECT_EQ(s.CmdRenderJob.OutputMode, 2);
}

}  // namespace
}  // namespace sq

namespace sq {
namespace {

TEST(CommandLineTest, FirstPassLoadsPlacefilesUntilTheFirstSettingsFile) {
  const auto isFile = [](const std::string& file) {
    return file == "/home/u/storms.txt" || file == "/home/u/mine.qzsettings";
  };
  // The two folder names exist but are not files, which tells the checks apart: a placefile must
  // be a file, while a settings name need only exist.
  const auto exists = [&isFile](const std::string& file) {
    return isFile(file) || file == "/home/u/folder" || file == "/home/u/folder.qzsettings";
  };
  // A settings name ends the pass even when it is missing: after missing.qzsettings, storms.txt is
  // left out and SettingsFile stays empty. MINE.QZSETTINGS does not end it, as case counts. The
  // web address is taken, trimmed, although isFile is false for it.
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> placefiles;
    std::string settings;
  } cases[] = {
      {{"-placefile| http://example.invalid/pf.txt ", "-placefile|/home/u/storms.txt"},
       {"http://example.invalid/pf.txt", "/home/u/storms.txt"},
       ""},
      {{"-placefile|/home/u/absent.txt", "-placefile", "-placefileftp://x"}, {}, ""},
      {{"/home/u/mine.qzsettings", "/home/u/map.qzmap", "-placefile|/home/u/storms.txt"},
       {},
       "/home/u/mine.qzsettings"},
      {{"/home/u/missing.qzsettings", "-placefile|/home/u/storms.txt"}, {}, ""},
      {{"/home/u/MINE.QZSETTINGS", "-placefile|/home/u/storms.txt"}, {"/home/u/storms.txt"}, ""},
      {{"-placefile|/home/u/folder", "/home/u/folder.qzsettings"}, {}, "/home/u/folder.qzsettings"},
  };
  for (const auto& c : cases) {
    const TFirstPassArguments pass = ReadFirstPassArguments(c.arguments, exists, isFile);
    EXPECT_EQ(pass.Placefiles, c.placefiles) << c.arguments.front();
    EXPECT_EQ(pass.SettingsFile, c.settings) << c.arguments.front();
  }
}

TEST(CommandLineTest, MapAndLayerFileArgumentsToOpen) {
  const std::vector<std::string> none;
  // A map beats layers, and the first map beats later ones. With mapOpened set, both results stay
  // empty.
  const struct {
    std::vector<std::string> arguments;
    bool mapOpened;
    std::string mapFile;
    std::vector<std::string> layerFiles;
  } cases[] = {
      {{"/u/a.qzmap", "/u/b.qzmap", "/u/c.wlayer"}, false, "/u/a.qzmap", none},
      {{"/u/a.qzmap", "/u/c.wlayer"}, true, "", none},
      {{"/u/c.wlayer", "/u/d.wlayer"}, false, "", {"/u/c.wlayer", "/u/d.wlayer"}},
      {{"/u/c.wlayer"}, true, "", none},
      {{"/u/A.QZMAP", "/u/c.wlayer", "/u/e.WLAYER"}, false, "", {"/u/c.wlayer"}},
  };
  for (const auto& c : cases) {
    const TFileArguments files = ReadFileArguments(c.arguments, c.mapOpened);
    EXPECT_EQ(files.MapFile, c.mapFile) << c.arguments.front() << " " << c.mapOpened;
    EXPECT_EQ(files.LayerFiles, c.layerFiles) << c.arguments.front() << " " << c.mapOpened;
  }
}

TEST(CommandLineTest, FileArgumentsResolveAgainstTheStartFolder) {
  // From /home/u/maps, ../layers/radar.wlayer steps up one folder to /home/u/layers/radar.wlayer.
  // Both file names of -makegraphic are resolved, but just the first field of -makevideo, whose
  // second is the mode.
  const struct {
    const char* Given;
    const char* Resolved;
  } cases[] = {
      {"show.qzmap", "/home/u/maps/show.qzmap"},
      {"../layers/radar.wlayer", "/home/u/layers/radar.wlayer"},
      {"/srv/show.qzmap", "/srv/show.qzmap"},
      {"-placefile|spotters.txt", "-placefile|/home/u/maps/spotters.txt"},
      {"-placefile|http://example.com/p.txt", "-placefile|http://example.com/p.txt"},
      {"-placefile| spotters.txt ", "-placefile|/home/u/maps/spotters.txt"},
      {"-placefile| http://example.com/p.txt ", "-placefile|http://example.com/p.txt"},
      {"-placefile| /srv/p.txt", "-placefile|/srv/p.txt"},
      {"-makegraphic;in.qzmap;out/a.png;3;60",
       "-makegraphic;/home/u/maps/in.qzmap;"
       "/home/u/maps/out/a.png;3;60"},
      {"-makevideo;video.qzvideo;1", "-makevideo;/home/u/maps/video.qzvideo;1"},
      {"-fullscreen", "-fullscreen"},
      {"-w800", "-w800"},
  };
  for (const auto& c : cases) {
    // The program name at index 0 must stay as it is, though it looks like a relative path.
    std::vector<std::string> arguments{"Stormquill", c.Given};
    ResolveArgumentPaths(arguments, "/home/u/maps");
    EXPECT_EQ(arguments[1], c.Resolved) << c.Given;
    EXPECT_EQ(arguments[0], "Stormquill");
  }
}

}  // namespace
}  // namespace sq
