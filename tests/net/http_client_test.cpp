/*
 * Runs the HTTP client against a local server and checks the address rules that guard which
 * services and redirects are accepted. Most transfer tests register a handler on the server, build
 * a THttpRequest, fetch into a file or a string, and then inspect the result together with what
 * was left on disk. Transfer limits, the closed switch, the deadline and the environment variables
 * are shared by the whole process, so each test that changes one has to put it back before the
 * next test runs. The slow-answer tests choose their limits so that one rule alone can end the
 * transfer.
 */
#include "net/http_client.h"
#include "net/services.h"

#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <zlib.h>

namespace sq {
namespace {

// A file that cannot be opened gives an empty string, so callers compare with known content and do
// not take an empty result as proof that the file exists.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The constructor adds the handlers that several tests share; a test with a special answer
// registers its own before fetching. HttpFailureTest inherits the same server and directory.
class HttpClientTest : public ::testing::Test {
protected:
  HttpClientTest() {
    server.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/net/hello.txt");
    });
    server.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("", "text/plain");
    });
    server.server().Get("/to-file-scheme", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    // Returns body, user agent and referer joined by bars, so one comparison shows all three as
    // the server received them.
    server.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body + "|" + req.get_header_value("User-Agent") + "|" +
                          req.get_header_value("Referer"),
                      "text/plain");
    });
  }

  THttpRequest Get(const std::string& path) {
    THttpRequest request;
    request.Url = server.url(path);
    return request;
  }

  sqtest::FixtureServer server;
  sqtest::TempDir dir;
};

TEST_F(HttpClientTest, FixtureFileArrivesThroughTheRealClient) {
  const auto target = dir / "hello.txt";
  const THttpResult result = HttpFetchToFile(Get("/net/hello.txt"), target);
  // An ASSERT stops here on failure and prints the client's error, since comparing the files would
  // then say nothing useful.
  ASSERT_TRUE(result.Ok) << result.Error;
  EXPECT_EQ(result.Status, 200);
  EXPECT_EQ(ReadFile(target), ReadFile(std::string(SQ_FIXTURES_DIR) + "/net/hello.txt"));
}

TEST_F(HttpClientTest, RedirectIsFollowedAndTheFinalAddressReported) {
  std::string body;
  const THttpResult result = HttpFetchToMemory(Get("/moved"), body);
  ASSERT_TRUE(result.Ok) << result.Error;
  // The address reported is the one that answered last, not the "/moved" that was asked for.
  EXPECT_EQ(result.FinalUrl, server.url("/net/hello.txt"));
  // The compared text is exactly 18 characters long; the rest of the fixture may change without
  // touching this test.
  EXPECT_EQ(body.substr(0, 18), "Stormquill fixture");
}

struct FailureCase {
  const char* name;
  const char* path;
};

// Joins the server fixture with a parameter, so each failure case runs as a test of its own with a
// fresh server and directory.
class HttpFailureTest : public HttpClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HttpFailureTest, FailureLeavesThePreviousFileUntouchedAndNoLeftovers) {
  const auto target = dir / "product.gif";
  // An older file is already at the target, as when a product is refreshed. A failed fetch must
  // not shorten or replace it.
  std::ofstream(target, std::ios::binary) << "previous";
  const THttpResult result = HttpFetchToFile(Get(GetParam().path), target);
  EXPECT_FALSE(result.Ok);
  EXPECT_FALSE(result.Error.empty());
  EXPECT_EQ(ReadFile(target), "previous");
  // Counts the directory entries. Exactly one, the target itself, means that no partial download
  // was left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A successful status with an empty body counts as a failure too, and so does a redirect that
// leads to a local file. The last argument turns the name of each case into the suffix of its test
// name.
INSTANTIATE_TEST_SUITE_P(Cases, HttpFailureTest,
                         ::testing::Values(FailureCase{"NotFound", "/no/such/file.gif"},
                                           FailureCase{"EmptyBody", "/empty"},
                                           FailureCase{"RedirectToLocalFile", "/to-file-scheme"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(HttpClientTest, RefusedConnectionIsAFailure) {
  THttpRequest request;
  request.Url = "http://127.0.0.1:1/nothing";
  // The caller's string is filled beforehand to show that a failed fetch leaves it as it was, just
  // as a failed file fetch leaves the older file.
  std::string body = "kept";
  EXPECT_FALSE(HttpFetchToMemory(request, body).Ok);
  EXPECT_EQ(body, "kept");
}

TEST_F(HttpClientTest, PostSendsFieldsUserAgentAndReferer) {
  THttpRequest request = Get("/echo");
  request.Post = true;
  request.PostFields = "a=1&b=2";
  request.UserAgent = "Stormquill test";
  request.Referer = "http://example.invalid/";
  std::string body;
  ASSERT_TRUE(HttpFetchToMemory(request, body).Ok);
  EXPECT_EQ(body, "a=1&b=2|Stormquill test|http://example.invalid/");
}

TEST_F(HttpClientTest, OversizedAnswerFails) {
  THttpRequest request = Get("/net/hello.txt");
  // Five bytes is less than the fixture, whose opening words alone take 18, so the limit is
  // crossed by an ordinary answer.
  request.MaxBytes = 5;
  std::string body;
  EXPECT_FALSE(HttpFetchToMemory(request, body).Ok);
}

TEST_F(HttpClientTest, ClosingTransfersAbortsAStalledOneAtOnce) {
  server.server().Get("/stall", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
      // One byte goes out so that the answer has really begun. After it the offset is 1, so later
      // calls send nothing and only keep the connection open.
      if (offset == 0)
        sink.write("x", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return true;  // keeps the answer open, sending nothing more
    });
  });
  // The fetch below blocks this thread, so the switch has to be thrown from another one. The 200
  // ms give the transfer time to start and receive its byte.
  std::thread closer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SetTransfersClosed(true);
  });
  std::string body;
  const THttpResult result = HttpFetchToMemory(Get("/stall"), body);
  // The join must come before the switch is reset; otherwise the other thread could set it after
  // the reset and leave transfers closed for the rest of the run.
  closer.join();
  SetTransfersClosed(false);
  EXPECT_FALSE(result.Ok);
  EXPECT_NE(result.Error.find("aborted"), std::string::npos) << result.Error;  // not a time-out
  // A normal fetch succeeds again, so the closed state does not outlast the switch.
  EXPECT_TRUE(HttpFetchToMemory(Get("/net/hello.txt"), body).Ok);
}

// A body that trickles in fast enough for the stall rule still ends at the overall limit.
TEST_F(HttpClientTest, TrickleEndsAtTheOverallTimeLimit) {
  server.server().Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          return sink.write("x", 1);  // 2 bytes a second, for as long as the client listens
        });
  });
  const TTransferLimits normal = TransferLimits();
  // In order: one second for the stall rule, 1200 ms in total and a floor of 1 byte. Two bytes a
  // second satisfy the first and the last, so only the total can end this transfer. The fourth
  // limit keeps its default.
  SetTransferLimits({1, std::chrono::milliseconds(1200), 1});
  const auto target = dir / "trickle.txt";
  const THttpResult result = HttpFetchToFile(Get("/trickle"), target);
  // The limits go back before the checks, so a failed check cannot leave them changed.
  SetTransferLimits(normal);
  EXPECT_FALSE(result.Ok);
  EXPECT_NE(result.Error.find("Timeout"), std::string::npos) << result.Error;
  EXPECT_FALSE(std::filesystem::exists(target));
}

// Serves Pieces pieces of PieceBytes bytes at path, one every Interval, then ends the answer. Slow
// answers are served as binary: the server compresses text for a client that accepts it, and its
// compressor would hold the pieces back.
void AddTrickle(httplib::Server& Server, const std::string& Path, std::size_t PieceBytes,
                std::size_t Pieces, std::chrono::milliseconds Interval) {
  // Everything is captured by copy, because the server keeps the handler and calls it long after
  // AddTrickle has returned.
  Server.Get(Path, [=](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [=](std::size_t Offset, httplib::DataSink& sink) {
                                       // Offset counts the bytes already sent. With 20 pieces of
                                       // 10 bytes the answer ends once it reaches 200.
                                       if (Offset >= PieceBytes * Pieces) {
                                         sink.done();
                                         return true;
                                       }
                                       // The pause comes before every piece, the first included,
                                       // so 20 pieces at 100 ms take about two seconds.
                                       std::this_thread::sleep_for(Interval);
                                       const std::string piece(PieceBytes, 'x');
                                       return sink.write(piece.data(), piece.size());
                                     });
  });
}

// Restores the limits and clears the deadline when a test ends, however it ends.
struct LimitsGuard {
  // The limits are read when the guard is constructed, so it has to be declared before the test
  // sets its own.
  TTransferLimits saved = TransferLimits();
  ~LimitsGuard() {
    SetTransferLimits(saved);
    ClearTransferDeadline();
  }
};

// An answer that arrives, but slower than the floor rate, fails: a server that trickles a byte a
// second no longer holds a transfer for as long as it pleases.
TEST_F(HttpClientTest, AnswerSlowerThanTheFloorRateFails) {
  const LimitsGuard guard;
  AddTrickle(server.server(), "/slow", 10, 20, std::chrono::milliseconds(100));  // 100 B/s, 2 s
  const struct {
    long floorBytes;
    bool ok;
  } cases[] = {{1024, false}, {20, true}};
  // The failing case runs first. Both cases use the same target, and a file left by a successful
  // run would make the check for its absence fail.
  for (const auto& test : cases) {
    // A piece every 100 ms never meets the one-second stall rule, and the totals of a minute are
    // far from the two seconds needed. Only the floor decides: 100 bytes a second is below 1024
    // and above 20.
    SetTransferLimits({1, std::chrono::minutes(1), test.floorBytes, std::chrono::minutes(1)});
    const auto target = dir / "slow.txt";
    const THttpResult result = HttpFetchToFile(Get("/slow"), target);
    EXPECT_EQ(result.Ok, test.ok) << test.floorBytes << ": " << result.Error;
    EXPECT_EQ(std::filesystem::exists(target), test.ok);
  }
}

// A transfer that the main thread waits for ends at the shorter blocking total, even at a rate
// above the floor; the same transfer on a thread of its own completes.
TEST_F(HttpClientTest, ABlockingTransferEndsAtItsShorterTotal) {
  const LimitsGuard guard;
  AddTrickle(server.server(), "/steady", 100, 20, std::chrono::milliseconds(100));  // 1 KB/s, 2 s
  // The ordinary total is a minute and the blocking one 500 ms, while the answer takes about two
  // seconds. The Blocking flag alone therefore decides the outcome.
  SetTransferLimits({1, std::chrono::minutes(1), 1, std::chrono::milliseconds(500)});
  for (const bool blocking : {true, false}) {
    THttpRequest request = Get("/steady");
    request.Blocking = blocking;
    std::string body;
    const THttpResult result = HttpFetchToMemory(request, body);
    EXPECT_EQ(result.Ok, !blocking) << blocking << ": " << result.Error;
  }
}

// From the deadline on no transfer runs: the one waiting on a silent server aborts, a new one
// fails before it starts, and clearing the deadline lets transfers run again. Each says that the
// deadline ended it, also one begun a moment before the deadline, which libcurl's own timer may
// end a moment before the deadline's clock reaches it.
TEST_F(HttpClientTest, TransfersEndAtTheDeadline) {
  const LimitsGuard guard;
  // Each silent answer holds one of the server's threads until the server stops: few of them.
  server.server().Get("/silent", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [](std::size_t, httplib::DataSink&) {
                                       std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                       return true;  // never sends a byte
                                     });
  });
  std::string body;
  // With 300 ms left the transfer is already waiting when time runs out; with 5, 2 or 1 it ends
  // close to its start; with 0 the deadline has come before it begins. All five must give the same
  // message.
  for (const int millisecondsLeft : {300, 5, 2, 1, 0}) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(millisecondsLeft);
    // The deadline is an absolute moment on the steady clock, so a change of the system time does
    // not shift it.
    SetTransferDeadline(deadline);
    const THttpResult silent = HttpFetchToMemory(Get("/silent"), body);
    EXPECT_FALSE(silent.Ok) << millisecondsLeft;
    EXPECT_EQ(silent.Error, "the time for downloads has ended") << millisecondsLeft;
    std::this_thread::sleep_until(deadline);  // the next transfer begins after the deadline
    const THttpResult late = HttpFetchToMemory(Get("/net/hello.txt"), body);
    EXPECT_FALSE(late.Ok) << millisecondsLeft;
    EXPECT_EQ(late.Error, "the time for downloads has ended") << millisecondsLeft;
  }
  // Cleared here so that the last fetch can show that transfers work again; the guard clears it as
  // well if the test stops early.
  ClearTransferDeadline();
  EXPECT_TRUE(HttpFetchToMemory(Get("/net/hello.txt"), body).Ok);
}

// Packs a text as a gzip stream in one call, for answers that carry the gzip content encoding.
std::string Gzip(const std::string& Text) {
  z_stream stream{};
  // Adding 16 to the window bits of 15 asks zlib for a gzip header and trailer in place of its
  // own.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest size the packed data can take, so the single deflate call with
  // Z_FINISH has room to complete.
  std::string packed(deflateBound(&stream, uLong(Text.size())), '\0');
  // The cast only satisfies the pointer type in z_stream; deflate reads its input and does not
  // write to it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Text.data()));
  stream.avail_in = uInt(Text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = uInt(packed.size());
  deflate(&stream, Z_FINISH);
  // The buffer was sized for the worst case and is cut to the bytes really written, which have to
  // be read from the stream before deflateEnd.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// A small gzip-encoded answer that unpacks beyond the limit is refused when the limit is
// reached, and nothing of it stays on disk.
TEST_F(HttpClientTest, AnEncodedAnswerBeyondTheLimitLeavesNothing) {
  // Sixteen MiB of zeros pack extremely well. The next line makes sure that the packed form stays
  // below 64 KiB.
  const std::string packed = Gzip(std::string(std::size_t(16) << 20, '\0'));
  ASSERT_LT(packed.size(), 64u << 10);
  server.server().Get("/bomb", [&packed](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(packed, "application/octet-stream");
  });
  THttpRequest request = Get("/bomb");
  // The limit of 1 MiB lies far above the packed size and far below the unpacked 16 MiB. The fetch
  // can therefore fail only if the unpacked bytes are the ones counted.
  request.MaxBytes = 1 << 20;
  const THttpResult result = HttpFetchToFile(request, dir / "bomb.txt");
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.Error, "the answer is larger than allowed");
  // The directory was empty at the start, so this rules out both the target and a partial file
  // under another name.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(TransferLimitsTest, TheEnvironmentSetsAllFourLimitsOrNone) {
  const TTransferLimits defaults;
  // The variable lists stall seconds, total milliseconds, floor bytes and blocking total, in that
  // order, while this struct keeps the floor before the total. Hence "2,3000,100,4000" is expected
  // as 2, 100, 3000, 4000. A missing field, a trailing character or a zero stall time makes the
  // whole text void, so no mixture of given and default values arises.
  const struct {
    const char* text;
    long stall, floor;
    long long total, blocking;
  } cases[] = {
      {"2,3000,100,4000", 2, 100, 3000, 4000},
      {"2,3000,100", defaults.StallSeconds, defaults.FloorBytes, defaults.Total.count(),
       defaults.BlockingTotal.count()},
      {"2,3000,100,4000x", defaults.StallSeconds, defaults.FloorBytes, defaults.Total.count(),
       defaults.BlockingTotal.count()},
      {"0,3000,100,4000", defaults.StallSeconds, defaults.FloorBytes, defaults.Total.count(),
       defaults.BlockingTotal.count()},
  };
  for (const auto& test : cases) {
    // The variable is read on each call of TransferLimitsFromEnvironment, so the cases can follow
    // one another in one process.
    setenv("STORMQUILL_TRANSFER_LIMITS", test.text, 1);
    const TTransferLimits limits = TransferLimitsFromEnvironment();
    EXPECT_EQ(limits.StallSeconds, test.stall) << test.text;
    EXPECT_EQ(limits.Total.count(), test.total) << test.text;
    EXPECT_EQ(limits.FloorBytes, test.floor) << test.text;
    EXPECT_EQ(limits.BlockingTotal.count(), test.blocking) << test.text;
  }
  unsetenv("STORMQUILL_TRANSFER_LIMITS");
}

struct RedirectCase {
  const char* from;
  const char* location;
  bool allowed;
};

// A redirect may raise a plain address to a secure one or stay at the same level, but may not go
// down from https or ftps. Schemes compare without regard to case. A location without a scheme,
// such as "/relative/y" or "//b.example/y", keeps that of the page it came from and is allowed.
TEST(RedirectTest, SecureAddressesAreNeverLeftForPlainOnes) {
  const RedirectCase cases[] = {
      {"https://a.example/x", "http://b.example/y", false},
      {"HTTPS://a.example/x", "ftp://b.example/y", false},
      {"ftps://a.example/x", "HTTP://b.example/y", false},
      {"https://a.example/x", "https://b.example/y", true},
      {"https://a.example/x", "/relative/y", true},
      {"https://a.example/x", "//b.example/y", true},
      {"http://a.example/x", "https://b.example/y", true},
      {"http://a.example/x", "http://b.example/y", true},
      {"http://a.example/x", "ftp://b.example/y", true},
  };
  for (const RedirectCase& c : cases)
    EXPECT_EQ(IsRedirectAllowed(c.from, c.location), c.allowed) << c.from << " -> " << c.location;
}

// A test base replaces every real host, and the service name becomes the first part of the path:
// base, "/spc", then the path asked for.
TEST(ServicesTest, TestBaseRoutesEveryServiceUnderItsName) {
  ::setenv("STORMQUILL_SERVICE_BASE", "http://127.0.0.1:8080", 1);
  EXPECT_EQ(ServiceUrl("spc", "/products/outlook/day1otlk.html"),
            "http://127.0.0.1:8080/spc/products/outlook/day1otlk.html");
  EXPECT_TRUE(IsKnownServiceUrl("http://127.0.0.1:8080/spc/x"));
  ::unsetenv("STORMQUILL_SERVICE_BASE");
  // With the variable gone the built-in address returns at once, so the base is looked up on each
  // call and not remembered.
  EXPECT_EQ(ServiceBase("spc"), "https://www.spc.noaa.gov");
  // An unknown service name is a programming error and throws, so it cannot yield a half-built
  // address.
  EXPECT_THROW(ServiceBase("nowhere"), std::invalid_argument);
}

TEST(ServicesTest, OnlyKnownHostsAndSchemesAreAccepted) {
  ::unsetenv("STORMQUILL_SERVICE_BASE");
  EXPECT_TRUE(IsKnownServiceUrl("https://www.nhc.noaa.gov/storm_graphics/api/x.zip"));
  // The host has to match as a whole. Here the known name is only the beginning of a longer one.
  EXPECT_FALSE(IsKnownServiceUrl("https://www.nhc.noaa.gov.evil.example/x"));
  EXPECT_FALSE(IsKnownServiceUrl("file:///etc/passwd"));
  EXPECT_FALSE(IsKnownServiceUrl("javascript:alert(1)"));
}

TEST(ServicesTest, FeedAddressesStayOnTheirServicesHostOverHttp) {
  ::unsetenv("STORMQUILL_SERVICE_BASE");
  // The check is narrower than IsKnownServiceUrl: the host must belong to the named service, and
  // only http and https pass. In the address with "@", the text before the sign is user
  // information and the host is what follows it.
  const struct {
    const char* url;
    bool accepted;
  } cases[] = {
      {"https://alerts.weather.gov/cap/wwacapget.php?x=1", true},
      {"http://alerts.weather.gov/cap/wwacapget.php?x=1", true},
      {"ftp://alerts.weather.gov/cap/wwacapget.php", false},
      {"file:///etc/passwd", false},
      {"https://www.spc.noaa.gov/cap/wwacapget.php", false},  // a known host, but another service
      {"https://alerts.weather.gov@evil.example/wwacapget.php", false},
      {"https://alerts.weather.gov.evil.example/wwacapget.php", false},
      {"wwacapget.php?x=1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsServiceHostUrl("alerts", c.url), c.accepted) << c.url;
  ::setenv("STORMQUILL_SERVICE_BASE", "http://127.0.0.1:8080", 1);
  // With a test base all services share one host, so the base itself is compared. The same address
  // on port 9090 is not under it.
  EXPECT_TRUE(IsServiceHostUrl("alerts", "http://127.0.0.1:8080/alerts/cap/wwacapget.php?x=1"));
  EXPECT_FALSE(IsServiceHostUrl("alerts", "http://127.0.0.1:9090/alerts/wwacapget.php"));
  ::unsetenv("STORMQUILL_SERVICE_BASE");
}

}  // namespace
}  // namespace sq
