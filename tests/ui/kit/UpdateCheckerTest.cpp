/*
 * Drives the update checker against a small HTTP server on the loopback interface and checks when
 * it asks, what it accepts and what it stores. The fixture supplies both clocks as atomics that
 * move only when a test changes them, so a day or a back-off passes without waiting. A test sets
 * the server's reply first, then starts a request and waits for the checker to go idle before it
 * looks at the state. The last tests call the reply parser, the version comparison and the address
 * rules directly, with no server.
 */
#include "ui/kit/UpdateAddress.h"
#include "ui/kit/UpdateChecker.h"
#include "ui/kit/UpdateVersion.h"

#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using orvane::updates::Checker;
using tavik4::ui::detail::SharedSettingsFile;

namespace
{
/** A tiny HTTP server on 127.0.0.1 that answers every request with one configured reply,
    or holds the connection open without answering. */
class TestServer
{
public:
    // Tests fill this by position, so the order of the fields matters: status, body, headers,
    // hang.
    struct Reply
    {
        int status = 200;
        std::string body;
        // Pasted unchanged between two other header lines, so each line in it must end with its
        // own CRLF.
        std::string headers;
        bool hang = false;
    };

    TestServer()
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back below. Several
        // servers can thus run at once, as the redirect test needs.
        address.sin_port = 0;
        ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        ::listen (listener, 16);
        socklen_t length = sizeof (address);
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
        portNumber = ntohs (address.sin_port);
        // Started last, because serve() uses the listening socket straight away.
        thread = std::thread ([this] { serve(); });
    }

    ~TestServer()
    {
        stopping = true;
        // The join comes before the sockets are closed: serve() polls the listener and adds to
        // held without a lock, so both may be touched here only once the thread has ended.
        thread.join();
        for (int fd : held)
            ::close (fd);
        ::close (listener);
    }

    juce::String url (const char* path = "/check") const { return "http://127.0.0.1:" + juce::String (portNumber) + path; }

    void setReply (Reply r)
    {
        const std::lock_guard<std::mutex> g (lock);
        reply = std::move (r);
    }

    int requestCount() const { return requests.load(); }

    std::string lastRequest() const
    {
        const std::lock_guard<std::mutex> g (lock);
        return last;
    }

private:
    // Handles one connection at a time on the server's own thread: read up to the end of the
    // headers, record the request, then answer and close, or keep the socket open for a hanging
    // reply.
    void serve()
    {
        while (! stopping)
        {
            pollfd p { listener, POLLIN, 0 };
            // The short timeout is what lets the loop notice stopping; a blocking accept would
            // keep the destructor waiting in join.
            if (::poll (&p, 1, 20) <= 0)
                continue;

            const int fd = ::accept (listener, nullptr, nullptr);
            if (fd < 0)
                continue;

            std::string request;
            char buffer[2048];
            // TCP may deliver the headers in pieces, so reading goes on until the blank line. A
            // client that stays silent for 2 s or closes ends the loop, and what has arrived so
            // far is still recorded and counted.
            while (request.find ("\r\n\r\n") == std::string::npos)
            {
                pollfd q { fd, POLLIN, 0 };
                if (::poll (&q, 1, 2000) <= 0)
                    break;
                const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
                if (n <= 0)
                    break;
                request.append (buffer, (size_t) n);
            }

            Reply r;
            {
                // The reply is copied under the lock and sent outside it, so a slow client cannot
                // block setReply or lastRequest.
                const std::lock_guard<std::mutex> g (lock);
                last = request;
                r = reply;
            }
            // Counted after the request text is stored, so a test that sees the new count can also
            // read that request.
            ++requests;

            if (r.hang)
            {
                // The descriptor stays open until the destructor, so the client sees neither data
                // nor a close. Closing it here would end the request at once and leave nothing to
                // time out.
                held.push_back (fd);
                continue;
            }

            const auto response = "HTTP/1.1 " + std::to_string (r.status) + " Status\r\nContent-Type: application/json\r\n"
                                  + r.headers + "Content-Length: " + std::to_string (r.body.size())
                                  + "\r\nConnection: close\r\n\r\n" + r.body;
            size_t sent = 0;
            while (sent < response.size())
            {
                // The client may hang up before the whole body is sent. MSG_NOSIGNAL turns that
                // into an error return instead of a SIGPIPE that would end the test program. A
                // short send is continued from where it stopped.
                const auto n = ::send (fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += (size_t) n;
            }
            ::close (fd);
        }
    }

    int listener = -1;
    int portNumber = 0;
    // Assigned in the constructor body and not initialised here, since serve() uses members
    // declared below that would not exist yet.
    std::thread thread;
    std::atomic<bool> stopping { false };
    std::atomic<int> requests { 0 };
    mutable std::mutex lock;
    Reply reply;
    std::string last;
    std::vector<int> held;
};

// Has no latest key, so the version comes from linuxVersion, and only the linux entry of download
// is used.
const char* goodReply = R"j({"linuxVersion":"1.2.0","page":"https://orvane.example/sennwick",)j"
                        R"j("download":{"linux":"https://orvane.example/d.tar.gz","mac":"https://orvane.example/m.dmg"}})j";

// Gives each test its own server, settings files and clocks. The checkers hold lambdas that
// capture the fixture, so a checker must not outlive the test that made it.
class UpdateCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::unsetenv ("ORVANE_NO_UPDATE_CHECK");
        ::setenv ("NO_PROXY", "*", 1);
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("update-test-" + juce::Uuid().toString());
        ASSERT_TRUE (root.createDirectory());
        settings = std::make_shared<SharedSettingsFile> (SharedSettingsFile::Locations {
            root.getChildFile ("user/Orvane Audio/OrvaneUI.settings"), root.getChildFile ("all/Orvane Audio/OrvaneUI.settings") });
    }

    void TearDown() override
    {
        ::unsetenv ("ORVANE_NO_UPDATE_CHECK");
        // Released before the folder is deleted, because a juce::PropertiesFile saves pending
        // changes when it is destroyed and could bring a file back.
        settings.reset();
        root.deleteRecursively();
    }

    // The running version is 1.0.9, so the 1.2.0 in goodReply counts as an update. Each call gives
    // a checker with no back-off of its own, but all of them share the fixture's settings,
    // including the stored time of the last check.
    std::unique_ptr<Checker> makeChecker (int watchdogMs = 12000, int connectionMs = 5000)
    {
        Checker::Options options;
        options.settings = settings;
        options.monotonicNow = [this] { return monotonic.load(); };
        options.wallNow = [this] { return wall.load(); };
        options.watchdogTimeoutMs = watchdogMs;
        options.connectionTimeoutMs = connectionMs;
        auto checker = std::make_unique<Checker> (options);
        checker->configure ("sennwick", "1.0.9", server.url());
        return checker;
    }

    static bool waitIdle (const Checker& checker)
    {
        // Real time, unlike the clocks given to the checker: those stand still while a request
        // runs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (checker.isRunning())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return true;
    }

    /** Runs one request to completion; true when it was started. */
    static bool checkNow (Checker& checker)
    {
        const bool started = checker.maybeCheck();
        EXPECT_TRUE (waitIdle (checker)) << "the request did not end within 30 s";
        return started;
    }

    /** Whether the gate would start a request at monotonic time t (without starting one). */
    bool dueAt (Checker& checker, std::int64_t t)
    {
        const auto saved = monotonic.load();
        monotonic = t;
        // If the gate is open, a real request goes out and gets this 503, which counts as a
        // further failure. The 503 also stays in place afterwards, so a test that wants another
        // reply must set it again.
        server.setReply ({ 503, "" });
        const bool started = checkNow (checker);
        monotonic = saved;
        return started;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TestServer server;
    juce::File root;
    std::shared_ptr<SharedSettingsFile> settings;
    // Atomic because the checker may read the clocks from another thread than the test's. Both
    // count in milliseconds; back-off follows this one, the daily limit follows wall.
    std::atomic<std::int64_t> monotonic { 1'000'000 };
    std::atomic<std::int64_t> wall { 1'700'000'000'000 };
};
} // namespace

//==============================================================================
TEST_F (UpdateCheckerTest, GoodReplyIsStoredAndAnnounced)
{
    server.setReply ({ 200, goodReply });
    auto checker = makeChecker();

    struct Counter : juce::ChangeListener
    {
        int calls = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    } counter;
    checker->addChangeListener (&counter);

    ASSERT_TRUE (checkNow (*checker));
    const auto request = server.lastRequest();
    // The space at the end of the expected text is the one before HTTP/1.1, so it also proves that
    // nothing follows the version in the query.
    EXPECT_NE (request.find ("GET /check?product=sennwick&platform=linux&version=1.0.9 "), std::string::npos) << request;
    EXPECT_NE (request.find ("Accept: application/json"), std::string::npos);

    const auto state = checker->getState();
    EXPECT_EQ (state.latest, "1.2.0");
    EXPECT_EQ (state.page, "https://orvane.example/sennwick");
    EXPECT_EQ (state.download, "https://orvane.example/d.tar.gz");
    EXPECT_EQ (state.checkedAt, wall.load());
    EXPECT_TRUE (checker->isUpdateAvailable());
    EXPECT_FALSE (checker->isDismissed());

    auto& file = settings->userSettings();
    EXPECT_EQ (file.getValue ("updates.sennwick.latest"), "1.2.0");
    EXPECT_EQ (file.getValue ("updates.sennwick.download"), "https://orvane.example/d.tar.gz");
    EXPECT_EQ (file.getValue ("updates.sennwick.checkedAt"), juce::String (wall.load()));

    // Change messages are delivered through the message loop, so the listener hears nothing until
    // the loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (counter.calls, 1);
    // The listener is a local declared after the checker and is destroyed first, so it has to be
    // removed before it goes.
    checker->removeChangeListener (&counter);

    // The setting holds the dismissed version and not a flag; it matches latest here, so the
    // update counts as dismissed.
    file.setValue (checker->settingKey ("dismissed"), "1.2.0");
    EXPECT_TRUE (checker->isDismissed());

    // A new checker learns the answer from the settings, and the day has not passed.
    auto next = makeChecker();
    EXPECT_EQ (next->getState().latest, "1.2.0");
    EXPECT_FALSE (next->maybeCheck());
}

TEST_F (UpdateCheckerTest, EnvironmentSwitchStopsChecksEvenWhenEmpty)
{
    server.setReply ({ 200, goodReply });
    auto checker = makeChecker();
    ::setenv ("ORVANE_NO_UPDATE_CHECK", "", 1);
    // Only the presence of the variable counts: empty and 0 both switch checks off.
    EXPECT_FALSE (checker->maybeCheck());
    ::setenv ("ORVANE_NO_UPDATE_CHECK", "0", 1);
    EXPECT_FALSE (checker->maybeCheck());
    EXPECT_EQ (server.requestCount(), 0);
}

TEST_F (UpdateCheckerTest, SettingSwitchesChecksOff)
{
    server.setReply ({ 200, goodReply });
    auto checker = makeChecker();
    // The same checker is used for both values, which shows that the setting is read at each
    // attempt and not just at construction.
    settings->userSettings().setValue ("checkForUpdates", "0");
    EXPECT_FALSE (checker->maybeCheck());
    settings->userSettings().setValue ("checkForUpdates", "1");
    EXPECT_TRUE (checkNow (*checker));
    EXPECT_EQ (server.requestCount(), 1);
}

TEST_F (UpdateCheckerTest, NothingIsRequestedUntilConfiguredWithAnAllowedEndpoint)
{
    Checker::Options options;
    options.settings = settings;
    Checker unconfigured (options);
    EXPECT_FALSE (unconfigured.maybeCheck());

    auto checker = makeChecker();
    // Plain http is accepted only for loopback hosts, so this address is refused. The empty
    // endpoint and the empty product id below stop the check in the same way.
    checker->configure ("sennwick", "1.0.9", "http://updates.orvane.example/check");
    EXPECT_FALSE (checker->maybeCheck());
    checker->configure ("sennwick", "1.0.9", "");
    EXPECT_FALSE (checker->maybeCheck());
    checker->configure ("", "1.0.9", server.url());
    EXPECT_FALSE (checker->maybeCheck());
    EXPECT_EQ (server.requestCount(), 0);
}

TEST_F (UpdateCheckerTest, ProductAndEndpointComeFromTheSettingsAndAreEmptyByDefault)
{
    server.setReply ({ 200, goodReply });
    Checker::Options options;
    options.settings = settings;
    options.wallNow = [this] { return wall.load(); };
    Checker checker (options);

    checker.configureFromSettings ("1.0.9");
    EXPECT_FALSE (checker.maybeCheck());
    EXPECT_EQ (server.requestCount(), 0);

    // The all-users file may name them for every user of the machine.
    juce::PropertiesFile allUsers (settings->getLocations().allUsersFile, SharedSettingsFile::makeOptions());
    allUsers.setValue (Checker::productIdSetting, "sennwick");
    allUsers.setValue (Checker::endpointSetting, server.url());
    ASSERT_TRUE (allUsers.save());
    // The fixture's object was opened before this file existed, so a new one is needed to read it.
    auto fresh = std::make_shared<SharedSettingsFile> (settings->getLocations());
    options.settings = fresh;
    Checker configured (options);
    configured.configureFromSettings ("1.0.9");
    EXPECT_EQ (configured.settingKey ("latest"), "updates.sennwick.latest");
    ASSERT_TRUE (checkNow (configured));
    EXPECT_EQ (server.requestCount(), 1);
}

TEST_F (UpdateCheckerTest, OnceADayAndAFutureCheckIsDue)
{
    struct Case { std::int64_t checkedAgo; bool due; };
    // A day is 86,400,000 ms. Exactly one day is due and one millisecond less is not. A negative
    // value puts the last check in the future, as after the system clock was set back, and is due
    // at once so that checks do not stall. The LL widens the 30-day product, which would overflow
    // a 32-bit int.
    for (const auto c : { Case { 86'400'000, true }, Case { 86'399'999, false }, Case { 1, false },
                          Case { -1, true }, Case { -86'400'000 * 30LL, true } })
    {
        // Stored before the checker is made, because a checker takes up the saved state when it is
        // set up. A due case overwrites the value with the current time, so each round writes it
        // again.
        settings->userSettings().setValue ("updates.sennwick.checkedAt", juce::String (wall.load() - c.checkedAgo));
        server.setReply ({ 200, goodReply });
        auto checker = makeChecker();
        EXPECT_EQ (checkNow (*checker), c.due) << c.checkedAgo;
    }
}

TEST_F (UpdateCheckerTest, BackOffAfterA404)
{
    server.setReply ({ 404, "{}" });
    auto checker = makeChecker();
    const auto start = monotonic.load();
    ASSERT_TRUE (checkNow (*checker));
    EXPECT_TRUE (checker->getState().latest.isEmpty());

    // The first failure waits 60,000 ms plus a jitter of up to a quarter. At 59,999 a request is
    // too early whatever the jitter, and at 75,000 it is due whatever the jitter.
    EXPECT_FALSE (dueAt (*checker, start + 59'999));
    EXPECT_TRUE (dueAt (*checker, start + 75'000));
}

TEST_F (UpdateCheckerTest, BackOffDoublesAndIsCappedAfterTenFailures)
{
    auto checker = makeChecker();
    server.setReply ({ 500, "" });
    std::int64_t delay = 60'000;
    for (int failure = 0; failure < 12; ++failure)
    {
        ASSERT_TRUE (checkNow (*checker)) << failure;
        const auto failedAt = monotonic.load();
        // The wait doubles from 60,000 up to the cap of 21,600,000 ms. The ninth failure gives
        // 15,360,000; the tenth would give 30,720,000 and is cut to the cap, as are the two after
        // it.
        const auto expected = std::min<std::int64_t> (delay, 21'600'000);
        EXPECT_FALSE (dueAt (*checker, failedAt + expected - 1)) << failure;

        // The next request starts when the whole jitter has passed.
        monotonic = failedAt + expected + expected / 4;
        delay *= 2;
    }
    // Twelve requests for twelve rounds: the early probes through dueAt sent none.
    EXPECT_EQ (server.requestCount(), 12);
}

TEST_F (UpdateCheckerTest, GoodReplyEndsTheBackOff)
{
    auto checker = makeChecker();
    server.setReply ({ 404, "" });
    ASSERT_TRUE (checkNow (*checker));
    // Moves past the longest possible first wait, 60,000 plus 15,000 of jitter.
    monotonic += 75'000;
    server.setReply ({ 200, goodReply });
    ASSERT_TRUE (checkNow (*checker));
    EXPECT_EQ (checker->getState().latest, "1.2.0");

    // Due again a day later, with no back-off left over.
    wall += 86'400'000;
    // What the reply says no longer matters here; the test asks only whether a request starts. The
    // monotonic clock has not moved since the good reply, so a leftover back-off would still block
    // it.
    server.setReply ({ 404, "" });
    EXPECT_TRUE (checkNow (*checker));
}

TEST_F (UpdateCheckerTest, WatchdogCancelsAHangingServer)
{
    server.setReply ({ 200, "", "", true });
    // The connection timeout of 60 s is far beyond the 300 ms watchdog and the 30 s wait, so only
    // the watchdog can end this request in time.
    auto checker = makeChecker (300, 60'000);
    const auto start = monotonic.load();
    ASSERT_TRUE (checker->maybeCheck());
    ASSERT_TRUE (waitIdle (*checker)) << "the watchdog did not end the request within 30 s";
    EXPECT_TRUE (checker->getState().latest.isEmpty());
    // A cancelled request counts as a failure and starts the same back-off as an error status.
    EXPECT_FALSE (dueAt (*checker, start + 59'999));
}

TEST_F (UpdateCheckerTest, BodyOverSixteenKiBIsRefused)
{
    // Valid JSON padded past the cap: a reader that cut it would still parse it.
    std::string padded = goodReply;
    // Trailing spaces are valid JSON whitespace, so the size alone decides.
    padded.append (20'000 - padded.size(), ' ');
    server.setReply ({ 200, padded });
    auto checker = makeChecker();
    ASSERT_TRUE (checkNow (*checker));
    EXPECT_TRUE (checker->getState().latest.isEmpty());
    EXPECT_FALSE (dueAt (*checker, monotonic.load() + 59'999));

    std::string exact = goodReply;
    // Exactly 16,384 bytes is still accepted, so the limit is inclusive.
    exact.append (16'384 - exact.size(), ' ');
    server.setReply ({ 200, exact });
    monotonic += 75'000;
    ASSERT_TRUE (checkNow (*checker));
    EXPECT_EQ (checker->getState().latest, "1.2.0");
}

TEST_F (UpdateCheckerTest, RedirectsAreCheckedLikeTheEndpoint)
{
    auto checker = makeChecker();
    server.setReply ({ 302, "", "Location: http://updates.orvane.example/check\r\n" });
    ASSERT_TRUE (checkNow (*checker));
    // Just the first request arrived: the target is plain http on a host that is not loopback, so
    // the redirect was not followed.
    EXPECT_EQ (server.requestCount(), 1);
    EXPECT_TRUE (checker->getState().latest.isEmpty());

    TestServer target;
    target.setReply ({ 200, goodReply });
    server.setReply ({ 302, "", ("Location: " + target.url ("/moved")).toStdString() + "\r\n" });
    // The refused redirect counted as a failure, so its back-off must pass before the next
    // attempt.
    monotonic += 75'000;
    ASSERT_TRUE (checkNow (*checker));
    EXPECT_EQ (target.requestCount(), 1);
    EXPECT_EQ (checker->getState().latest, "1.2.0");
}

TEST_F (UpdateCheckerTest, DestroyingMidRequestCancelsAndJoins)
{
    server.setReply ({ 200, "", "", true });
    auto checker = makeChecker (600'000, 600'000);
    ASSERT_TRUE (checker->maybeCheck());
    // Waits until the server has read the request, so that the destructor meets one in flight and
    // not one still about to start.
    ASSERT_TRUE (sennwick::test::waitUntil ([&] { return server.requestCount() > 0; })) << "the request never reached the server";
    EXPECT_TRUE (checker->isRunning());
    // The server never answers and no timeout of the checker's own comes near: only the
    // cancel lets the destructor's join return.
    sennwick::test::returnsWithin (std::chrono::seconds (10), "destroying the checker mid-request", [&] { checker.reset(); });
}

TEST_F (UpdateCheckerTest, SharedIsOneCheckerWhileHeld)
{
    auto a = Checker::shared();
    auto b = Checker::shared();
    EXPECT_EQ (a.get(), b.get());
    a.reset();
    b.reset();
    EXPECT_NE (Checker::shared(), nullptr);
}

//==============================================================================
TEST (UpdateReply, Parsing)
{
    struct Case
    {
        const char* text;
        const char* latest;
        const char* page;
        const char* download;
    };
    // A non-empty latest wins over the other version keys. An empty one falls through to
    // linuxVersion, but a single space counts as present and trims to nothing. A number is turned
    // into text, winVersion is ignored, and a download that is a plain string instead of an object
    // gives no address.
    const Case cases[] = {
        { goodReply, "1.2.0", "https://orvane.example/sennwick", "https://orvane.example/d.tar.gz" },
        { R"j({"linuxVersion":"1.2.0","page":"https://p.example","download":"https://d.example"})j", "1.2.0", "https://p.example", "" },
        { R"j({"latest":"","linuxVersion":"2.0"})j", "2.0", "", "" },
        { R"j({"latest":" ","linuxVersion":"2.0"})j", "", "", "" },
        { R"j({"latest":" 3.1 ","version":"2.0"})j", "3.1", "", "" },
        { R"j({"version":2})j", "2", "", "" },
        { R"j({"winVersion":"9.0"})j", "", "", "" },
        { R"j(["1.0"])j", "", "", "" },
        { "not json", "", "", "" },
        // Only https addresses are kept.
        { R"j({"latest":"2.0","page":"http://p.example","download":{"linux":"file:///etc/passwd"}})j", "2.0", "", "" },
        { R"j({"latest":"2.0","page":"javascript:alert(1)","download":{"linux":" https://d.example/x "}})j", "2.0", "", "https://d.example/x" },
    };

    for (const auto& c : cases)
    {
        const auto state = Checker::parseReply (c.text, "sennwick", "1.0.9");
        EXPECT_EQ (state.productId, "sennwick");
        EXPECT_EQ (state.runningVersion, "1.0.9");
        EXPECT_EQ (state.latest, c.latest) << c.text;
        EXPECT_EQ (state.page, c.page) << c.text;
        EXPECT_EQ (state.download, c.download) << c.text;
        // The parser does not know the time; the checker fills checkedAt in when it stores a good
        // reply.
        EXPECT_EQ (state.checkedAt, 0);
    }
}

TEST (UpdateVersion, Comparison)
{
    struct Case { const char* latest; const char* running; bool newer; };
    // Parts are compared from left to right, and a missing or empty part counts as 0, so 1.0
    // equals 1.0.0 and 1..2 equals 1.0.2. Leading zeros are dropped: 010 is 10 and beats 9. An
    // extra letter, as in 1.0.9b, makes a version newer than the bare number. If either side is
    // empty, the answer is false. In 32 bits 4294967297 would wrap to 1 and wrongly lose to 2.
    const Case cases[] = {
        { "1.0.10", "1.0.9", true },
        { "1.1", "1.0.9", true },
        { "1.0", "1.0.0", false },
        { "1.0.9", "1.0.9", false },
        { "1.0.9b", "1.0.9", true },
        { "1.0.9", "1.0.10", false },
        { " 2.0 ", "1.9", true },
        { "1.0.010", "1.0.9", true },
        { "1.0.0009", "1.0.9", false },
        // Longer than any integer: compared by digits, never overflowing.
        { "1.0.99999999999999999999", "1.0.9", true },
        { "1.0.4294967297", "1.0.2", true },
        { "1.0.2", "1.0.4294967297", false },
        { "1.0.18446744073709551617", "1.0.18446744073709551616", true },
        { "1..2", "1.0.2", false },
        { "", "1.0.9", false },
        { "2.0", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (orvane::updates::isNewerVersion (c.latest, c.running), c.newer) << c.latest << " vs " << c.running;
}

TEST (UpdateAddress, EndpointsAndReplyAddresses)
{
    using orvane::updates::isAllowedEndpoint;
    using orvane::updates::isSecureWebAddress;

    EXPECT_TRUE (isAllowedEndpoint ("https://updates.orvane.example/v1/check"));
    EXPECT_TRUE (isAllowedEndpoint ("HTTPS://updates.orvane.example"));
    EXPECT_TRUE (isAllowedEndpoint ("http://127.0.0.1:8080/check"));
    EXPECT_TRUE (isAllowedEndpoint ("http://localhost/check"));
    EXPECT_TRUE (isAllowedEndpoint ("http://[::1]:9/check"));
    EXPECT_FALSE (isAllowedEndpoint ("http://updates.orvane.example/check"));
    // The loopback exception needs the whole host to match, not just its start. In the next
    // address the text before the @ is user information and the real host comes after it.
    EXPECT_FALSE (isAllowedEndpoint ("http://127.0.0.1.evil.example/check"));
    EXPECT_FALSE (isAllowedEndpoint ("http://127.0.0.1@evil.example/check"));
    EXPECT_FALSE (isAllowedEndpoint ("ftp://127.0.0.1/check"));
    EXPECT_FALSE (isAllowedEndpoint ("file:///etc/passwd"));
    EXPECT_FALSE (isAllowedEndpoint ("https://"));
    EXPECT_FALSE (isAllowedEndpoint ("https://host .example/"));
    EXPECT_FALSE (isAllowedEndpoint (""));

    EXPECT_TRUE (isSecureWebAddress ("https://orvane.example/download?x=1"));
    // Addresses from a reply get no loopback exception: only https passes here.
    EXPECT_FALSE (isSecureWebAddress ("http://127.0.0.1/download"));
    EXPECT_FALSE (isSecureWebAddress ("https:/orvane.example"));

    // A target that starts with a slash keeps scheme, host and port and replaces the old path and
    // query. An absolute one is taken as it is, and a relative one such as c gives an empty
    // string, so there is nothing to follow.
    EXPECT_EQ (orvane::updates::resolveRedirect ("http://127.0.0.1:5/a?b", "/c"), "http://127.0.0.1:5/c");
    EXPECT_EQ (orvane::updates::resolveRedirect ("http://127.0.0.1:5/a", "https://x.example/"), "https://x.example/");
    EXPECT_EQ (orvane::updates::resolveRedirect ("http://127.0.0.1:5/a", "c"), "");
}
