// The command-line builders' texts, quoted for a shell.

#include "tools/cmd_builder.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// Semicolons separate the job's fields, and single quotes around the whole job keep the shell from
// ending the command at the first one.
TEST(CmdBuilderTest, GraphicsTextAtTheDefaults) {
  const auto built = sq::GraphicsCommandLine("/maps/a.qzmap", "/out/a.png", 0, 180, 0, 1024, 768);
  EXPECT_TRUE(built.Ok);
  EXPECT_EQ(built.Text, "'-makegraphic;/maps/a.qzmap;/out/a.png;0;180;0;1024;768'");
}

TEST(CmdBuilderTest, VisibilityChangesOnlyItsDigit) {
  EXPECT_EQ(sq::GraphicsCommandLine("/a.qzmap", "/a.png", 0, 180, 2, 1024, 768).Text,
            "'-makegraphic;/a.qzmap;/a.png;0;180;2;1024;768'");
}

// The size options hold nothing special to a shell, so they stand outside the quotes as two
// arguments of their own.
TEST(CmdBuilderTest, VideoTextNamesSizeConfigurationAndVisibility) {
  const auto built = sq::VideoCommandLine(1280, 720, "/v.qzvideoconfig", 1);
  EXPECT_TRUE(built.Ok);
  EXPECT_EQ(built.Text, "-w1280 -h720 '-makevideo;/v.qzvideoconfig;1'");
}

// Quoting cannot help here: a semicolon inside a path would read as one more field, so Ok is false
// whichever path holds it.
TEST(CmdBuilderTest, PathWithTheFieldSeparatorIsRefused) {
  EXPECT_FALSE(sq::GraphicsCommandLine("/a;b.qzmap", "/a.png", 0, 180, 0, 1024, 768).Ok);
  EXPECT_FALSE(sq::GraphicsCommandLine("/a.qzmap", "/x;rm -rf.png", 0, 180, 0, 1024, 768).Ok);
  EXPECT_FALSE(sq::VideoCommandLine(1280, 720, "/v;.qzvideoconfig", 1).Ok);
}

// A shell given the text passes the job argument through as one argument, quotes and all.
TEST(CmdBuilderTest, ShellReadsTheTextAsOneArgument) {
  // The apostrophe would close the quoted text early; the spaces, $HOME and backticks would split
  // or expand if left unquoted.
  const std::string path = "/maps/Bob's $HOME `x` map.qzmap";
  const auto built = sq::GraphicsCommandLine(path, "/o.png", 3, 60, 1, 1024, 768);
  ASSERT_TRUE(built.Ok);
  QProcess shell;
  // printf repeats its format for each further argument, so a path split in two would print extra
  // lines.
  shell.start("/bin/sh", {"-c", QString::fromStdString("printf '%s\\n' " + built.Text)});
  shell.waitForFinished(10000);
  EXPECT_EQ(shell.readAllStandardOutput().toStdString(),
            "-makegraphic;" + path + ";/o.png;3;60;1;1024;768\n");
}

}  // namespace
