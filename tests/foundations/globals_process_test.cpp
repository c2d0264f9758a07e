/*
 * Runs small system programs such as sh, printf, head and sleep through RunAndCapture and
 * RunAndWait and checks the TRunResult that comes back. The cases lead from a normal end over a
 * non-zero exit and a failed start to programs that hang, and so fix what a caller can read from
 * the result in each state. They need a POSIX system, and those that hit a time limit take that
 * long in real time.
 */
#include "foundations/globals.h"

#include <gtest/gtest.h>

#include <chrono>

namespace sq {
namespace {

using namespace std::chrono_literals;

TEST(RunAndCapture, GivesWhatTheProgramPrinted) {
  TRunResult run = RunAndCapture({"sh", "-c", "echo one line"});
  EXPECT_TRUE(run.Started);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(run.Output, "one line\n");
}

TEST(RunAndCapture, PassesArgumentsWithoutAShell) {
  // printf reuses its format for each further argument, so every argument comes back with a bar
  // behind it. A shell in between would have expanded $HOME, cut at the semicolon and dropped the
  // quotes.
  TRunResult run = RunAndCapture({"printf", "%s|", "a b", "$HOME", "x;y", "'q'"});
  EXPECT_EQ(run.Output, "a b|$HOME|x;y|'q'|");
}

TEST(RunAndCapture, ReportsTheExitCodeAndLeavesStandardErrorOut) {
  TRunResult run = RunAndCapture({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(run.Output, "out\n");
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_FALSE(run.Succeeded());
}

TEST(RunAndCapture, ProgramThatWritesNothing) {
  TRunResult run = RunAndCapture({"true"});
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(run.Output, "");
}

// An empty argument list and an empty program name count as failed starts too, just like a path or
// name that can't be found.
TEST(RunAndCapture, MissingProgramIsNotStarted) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/no/such/program"}, {"no-such-program-here"}, {}, {""}}) {
    TRunResult run = RunAndCapture(arguments);
    EXPECT_FALSE(run.Started);
    EXPECT_FALSE(run.Succeeded());
    EXPECT_EQ(run.Output, "");
  }
}

TEST(RunAndCapture, ReadsMegabytesWithoutBlocking) {
  // Six million bytes are more than a pipe holds by default, so head can end only if its output is
  // read while it runs.
  TRunResult run = RunAndCapture({"head", "-c", "6000000", "/dev/zero"}, 60s);
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(run.Output.size(), 6000000u);
}

TEST(RunAndCapture, EndsAProgramThatHangs) {
  // exec puts sleep in the shell's place, so there is a single process to end. What was printed
  // before the limit is kept, and the exit code is -1.
  TRunResult run = RunAndCapture({"sh", "-c", "echo started; exec sleep 60"}, 300ms);
  EXPECT_TRUE(run.Started);
  EXPECT_TRUE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, -1);
  EXPECT_EQ(run.Output, "started\n");
}

TEST(RunAndCapture, EndsTheProgramsAHangingProgramStarted) {
  // The shell waits for its child; both hold the pipe. Ending only the shell would leave the
  // sleeping child holding it.
  TRunResult run = RunAndCapture({"sh", "-c", "sleep 60; echo never"}, 300ms);
  EXPECT_TRUE(run.TimedOut);
  EXPECT_EQ(run.Output, "");
}

TEST(RunAndCapture, ReturnsWhenTheProgramEndsThoughItsChildKeepsThePipe) {
  // The background sleep inherits standard output and holds the pipe open for about 3 seconds
  // after the shell has ended. That must not count as a time-out.
  TRunResult run = RunAndCapture({"sh", "-c", "sleep 3 & echo done"}, 60s);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Output, "done\n");
}

TEST(RunAndWait, DrainsOutputAndReportsTheEnd) {
  // These bytes would block head in a pipe that nobody reads. Success with an empty Output shows
  // that they are disposed of and not kept.
  TRunResult run = RunAndWait({"head", "-c", "3000000", "/dev/zero"}, 60s);
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(run.Output, "");
  TRunResult hung = RunAndWait({"sleep", "60"}, 200ms);
  EXPECT_TRUE(hung.TimedOut);
  EXPECT_FALSE(hung.Succeeded());
}

}  // namespace
}  // namespace sq
