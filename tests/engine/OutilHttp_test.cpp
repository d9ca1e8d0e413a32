/*
 * Tests the HTTP helpers against a LoopbackServer on the local host, together with the version,
 * field and time helpers. Before starting the server, the fixture registers four routes: a plain
 * version text, a redirect to it, a route whose first answer breaks off mid-body while later ones
 * are complete, and a form echo. Each test then calls HttpRequest and checks the written
 * destination, the server's request log or the client's state. The wait cursor hook is swapped for
 * a recording one for the life of a test. Hand-built executable images feed GetFileVersion, and
 * the seconds count is checked under several TZ settings.
 */
#include "OutilHttp.h"
#include "FixedFileInfo.h"
#include "HttpClient.h"
#include "LoopbackServer.h"
#include "MultipartFormData.h"
#include "ReplaceableHook.h"
#include "WaitCursorHook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using httplib::Request;
using httplib::Response;

// Turns the server's QString address for path into the std::string that HttpRequest takes.
std::string Url(const LoopbackServer& server, const std::string& path) {
    return server.Url(path).toStdString();
}

// Records the hourglass's changes while it lives.
class RecordingCursor {
public:
    // Each call appends "show;" or "restore;", so a test can compare the whole order of calls as
    // one string.
    std::string calls;

private:
    // Declared after calls, so that calls is built before the replacement can write to it; the
    // replacement lasts as long as this object.
    const ScopedReplacement<WaitCursorFunction> installed{
        SetWaitCursor, [this](bool waiting) { calls += waiting ? "show;" : "restore;"; }};
};

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Server().Get("/version.txt",
                            [](const Request&, Response& response) { response.set_content("6.4.0.0", "text/plain"); });
        server.Server().Get("/moved",
                            [](const Request&, Response& response) { response.set_redirect("/version.txt"); });
        // The route counts its calls: the first answer is cut short and every later one is
        // complete, which lets a test see that a repeat happened.
        server.Server().Get("/flaky", [this](const Request&, Response& response) {
            if (flakyCalls++ == 0) {
                // The first answer breaks off after part of its body.
                response.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                    // Sends 2000 bytes, then holds the connection until the server stops (at most
                    // ten seconds) and returns false, which aborts the answer.
                    sink.write(std::string(2000, 'g').data(), 2000);
                    server.WaitUntilStopping(std::chrono::seconds(10));
                    return false;
                });
                return;
            }
            response.set_content("complete", "text/plain");
        });
        // Echoes the multipart field "name" after "got ".
        server.Server().Post("/form", [](const Request& request, Response& response) {
            response.set_content("got " + request.get_file_value("name").content, "text/plain");
        });
        server.Start();
    }

    LoopbackServer server;
    std::atomic<int> flakyCalls{0};
};

TEST_F(HttpRequestTest, GetsWithAClientOfItsOwnThatFollowsRedirects) {
    QByteArray destination;
    // The third argument is the form (none), the fourth the head flag and the fifth the hourglass
    // flag. With no client given, the redirect from /moved to /version.txt is followed.
    EXPECT_TRUE(HttpRequest(Url(server, "/moved"), destination, nullptr, false, false));
    EXPECT_EQ(destination, "6.4.0.0");
}

TEST_F(HttpRequestTest, HeadWritesTheContentType) {
    QByteArray destination;
    // With the head flag set, the destination gets the Content-Type instead of a body, and the log
    // holds exactly one HEAD request.
    EXPECT_TRUE(HttpRequest(Url(server, "/version.txt"), destination, nullptr, true, false));
    EXPECT_EQ(destination, "text/plain");
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"HEAD /version.txt"});
}

TEST_F(HttpRequestTest, PostsTheForm) {
    MultipartFormData form;
    form.AddFormField("name", "valeur");
    QByteArray destination;
    // A non-null form makes HttpRequest post it, and the echoed field comes back as the body.
    EXPECT_TRUE(HttpRequest(Url(server, "/form"), destination, &form, false, false));
    EXPECT_EQ(destination, "got valeur");
}

TEST_F(HttpRequestTest, ARepeatAfterABrokenAnswerLeavesOnlyTheCompleteOne) {
    HttpClient client;
    client.SetLimits({2000, 1});
    QByteArray destination;
    // The broken first answer brings 2000 bytes of "g", yet after the repeat the destination holds
    // only the second answer's body, and the route was called exactly twice.
    EXPECT_TRUE(HttpRequest(Url(server, "/flaky"), destination, nullptr, false, false, &client));
    EXPECT_EQ(destination, "complete");
    EXPECT_EQ(flakyCalls, 2);
}

TEST_F(HttpRequestTest, TwoFailuresGiveFalseAndRaiseNothing) {
    QByteArray destination("kept");
    // /absent is not registered, so both tries fail; the call gives false and leaves the earlier
    // destination content untouched.
    EXPECT_FALSE(HttpRequest(Url(server, "/absent"), destination, nullptr, false, false));
    EXPECT_EQ(destination, "kept");
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(HttpRequestTest, AGivenClientIsUsedUnchanged) {
    auto client = std::make_unique<HttpClient>();
    client->SetReadTimeout(5000);
    QByteArray destination;
    // A client passed in keeps its own settings. It does not follow redirects, so the 302 leaves
    // the destination empty, yet the call still gives true. Its read timeout stays 5000, and it
    // can still be used afterwards.
    EXPECT_TRUE(HttpRequest(Url(server, "/moved"), destination, nullptr, false, false, client.get()));
    EXPECT_TRUE(destination.isEmpty());
    EXPECT_EQ(client->ResponseCode(), 302);
    EXPECT_FALSE(client->HandleRedirects());
    EXPECT_EQ(client->ReadTimeout(), 5000);
    EXPECT_EQ(client->Get(server.Url("/version.txt")), "6.4.0.0");
}

TEST_F(HttpRequestTest, TheHourglassIsShownOnlyWhenAskedAndAlwaysRestored) {
    RecordingCursor cursor;
    QByteArray destination;
    // With the flag off nothing is recorded. With it on, each call shows and then restores the
    // hourglass, even when the request to /absent fails.
    HttpRequest(Url(server, "/version.txt"), destination, nullptr, false, false);
    EXPECT_EQ(cursor.calls, "");
    HttpRequest(Url(server, "/version.txt"), destination, nullptr, false, true);
    EXPECT_EQ(cursor.calls, "show;restore;");
    HttpRequest(Url(server, "/absent"), destination, nullptr, false, true);
    EXPECT_EQ(cursor.calls, "show;restore;show;restore;");
}

TEST(IsInternetAvailable, IsAlwaysTrue) {
    EXPECT_TRUE(IsInternetAvailable());
}

// A file laid out like a Windows executable: "MZ" header, then a version resource whose
// fixed block is preceded by its UTF-16 key.
QByteArray PortableExecutableWithVersion(std::uint32_t structVersion) {
    QByteArray file("MZ");
    // The two-byte signature plus 0x3E zero bytes pads the image to offset 0x40.
    file += QByteArray(0x3E, '\0');
    file += QByteArray("\x00\x01\x00\x00PE\x00\x00", 8);
    file += QByteArray(300, '\x90');
    const char16_t key[] = u"VS_VERSION_INFO";
    // sizeof key counts the terminating char16_t, so the key goes in with its two-byte null right
    // before the block.
    file += QByteArray(reinterpret_cast<const char*>(key), sizeof key);
    FixedFileInfo block = MakeFixedFileInfo(2, 5, 0, 118);
    // Only StructVersion varies between calls, so a test can show that a block with another struct
    // version is not read.
    block.StructVersion = structVersion;
    file += QByteArray(reinterpret_cast<const char*>(&block), sizeof block);
    file += QByteArray(64, '\0');
    return file;
}

TEST(GetFileVersion, ReadsTheBlockOfAPortableExecutable) {
    QTemporaryDir folder;
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return folder.filePath(name).toStdString();
    };
    EXPECT_EQ(GetFileVersion(write("setup.exe", PortableExecutableWithVersion(0x00010000))), "2.5.0.118");
    // A different struct version, a file without the key, an empty file and a missing file all
    // give an empty string, while setup.exe reads the values given to MakeFixedFileInfo.
    EXPECT_EQ(GetFileVersion(write("odd.exe", PortableExecutableWithVersion(0x00020000))), "");
    EXPECT_EQ(GetFileVersion(write("plain.exe", QByteArray("MZ") + QByteArray(500, 'x'))), "");
    EXPECT_EQ(GetFileVersion(write("empty.exe", QByteArray())), "");
    EXPECT_EQ(GetFileVersion(folder.filePath("missing.exe").toStdString()), "");
}

TEST(GetFileVersion, ReadsTheBlockThatOurProgramsCarry) {
    EXPECT_EQ(GetFileVersion(CORVANELLE_VERSION_PROBE), "2.5.0.118");
    EXPECT_EQ(GetFileVersion(CORVANELLE_PROGRAM_MAJOREUR), "1.0.0.0");
    EXPECT_EQ(GetFileVersion(CORVANELLE_PROGRAM_NOTIFICATIONS_CORVANELLE), "6.3.0.0");
    // A program built without the block.
    EXPECT_EQ(GetFileVersion("/proc/self/exe"), "");
}

TEST(GetDelimitedField, TakesTheFieldAtTheIndex) {
    struct Case {
        int index;
        const char* text;
        const char* expected;
    };
    // Fields count from 1, and empty fields between doubled delimiters count too, so field 3 of
    // "a..b" is "b". Index -1 gives the last field, but 0, -2 and any index past the end give an
    // empty string.
    const Case cases[] = {
        {1, "abc", "abc"},   {2, "abc", ""},     {-1, "abc", "abc"}, {2, "a..b", ""}, {3, "a..b", "b"},
        {4, "a..b", ""},     {-1, "a.b.c", "c"}, {-1, "a.b.", ""},   {0, "a.b", ""},  {-2, "a.b.c", ""},
        {1, "", ""},         {-1, "", ""},       {1, ".a", ""},      {2, ".a", "a"},  {1, "1.2.3.4", "1"},
        {4, "1.2.3.4", "4"}, {5, "1.2.3.4", ""}, {2, "a.b.", "b"},   {3, "a.b.", ""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(GetDelimitedField(test.index, test.text, '.'), test.expected)
            << test.index << " of «" << test.text << "»";
    EXPECT_EQ(GetDelimitedField(2, "x;y;z", ';'), "y");
}

TEST(CompareVersions, ComparesFourNumbers) {
    struct Case {
        const char* first;
        const char* second;
        int expected;
    };
    // Each side reads as four numbers compared in order, giving 1, 0 or -1. -1 also comes whenever
    // either side fails to read, such as three or five fields, a letter, a trailing space or
    // carriage return, or 2147483648. Leading spaces and "+" are accepted, and "$A" and "0x10"
    // read as 10 and 16.
    const Case cases[] = {
        {"1.2.10.0", "1.2.9.0", 1},         {"1.2.9.0", "1.2.10.0", -1}, {"01.2.3.4", "1.2.3.4", 0},
        {"2.0.0.0", "10.0.0.0", -1},        {"10.0.0.0", "2.0.0.0", 1},  {"6.3.0.0", "6.3.0.0", 0},
        {"6.3.0.1", "6.3.0.0", 1},          {"1.2.3", "1.2.3.4", -1},    {"1.2.3.4", "1.2.3", -1},
        {"1.2.3.4.5", "1.2.3.4", -1},       {"", "1.2.3.4", -1},         {"1.2.3.4", "", -1},
        {"1..3.4", "1.0.3.4", -1},          {"1.2.3.4 ", "1.2.3.4", -1}, {"1.2.3.4\r", "1.2.3.4", -1},
        {" 1.2.3.4", "1.2.3.4", 0},         {"1.2.3.4", " 1.2.3.4", 0},  {"1.2.3.x", "1.2.3.4", -1},
        {"1.2.3.4", "1.2.3.x", -1},         {"$A.0.0.0", "10.0.0.0", 0}, {"0x10.0.0.0", "16.0.0.0", 0},
        {"-1.0.0.0", "0.0.0.0", -1},        {"+1.0.0.0", "1.0.0.0", 0},  {"2147483648.0.0.0", "1.0.0.0", -1},
        {"2147483647.0.0.0", "1.0.0.0", 1},
    };
    for (const Case& test : cases)
        EXPECT_EQ(CompareVersions(test.first, test.second), test.expected)
            << "«" << test.first << "» against «" << test.second << "»";
}

// Sets the time zone of the process while it lives.
class TimeZone {
public:
    // TZ is saved only if it is set, so the destructor can tell an absent variable from a set one
    // and unset it again.
    explicit TimeZone(const char* zone) {
        if (const char* current = std::getenv("TZ"))
            previous = current;
        // tzset makes the C library reread TZ; without it, local time would keep the zone read
        // earlier.
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (previous)
            setenv("TZ", previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous;
};

TEST(GetSecondsSince2000, CountsFromLocalMidnightOfTheFirstDayOf2000) {
    constexpr std::time_t utcStartOf2000 = 946684800;
    constexpr std::time_t hour = 3600;
    const struct {
        const char* zone;
        // East of UTC counts as positive here, the opposite of the POSIX TZ sign: "XXX-5" is five
        // hours east.
        std::time_t offsetEast;  // of local time from UTC on 2000-01-01
    } cases[] = {
        {"UTC0", 0},
        {"XXX-5", 5 * hour},
        {"XXX+3", -3 * hour},
        {"CET-1CEST,M3.5.0,M10.5.0/3", hour},         // winter time on that day
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 11 * hour},  // summer time on that day
    };
    for (const auto& test : cases) {
        TimeZone zone(test.zone);
        const std::time_t before = std::time(nullptr);
        const long long seconds = std::stoll(GetSecondsSince2000());
        const std::time_t after = std::time(nullptr);
        // Local midnight falls offsetEast seconds before UTC midnight; under "XXX-5" that is
        // 946684800 - 18000 = 946666800.
        const std::time_t start = utcStartOf2000 - test.offsetEast;
        // The count is taken between two clock readings, so once shifted to the 2000 start it must
        // lie between them.
        EXPECT_GE(seconds, before - start) << test.zone;
        EXPECT_LE(seconds, after - start) << test.zone;
    }
}

TEST(UniqueNameSuffix, IsDigitsThatBeginWithTheSecondsSince2000) {
    const std::string seconds = GetSecondsSince2000();
    const std::string suffix = UniqueNameSuffix();
    // The suffix is the seconds count followed by one to five more characters, and every character
    // is a decimal digit.
    EXPECT_GT(suffix.size(), seconds.size());
    EXPECT_LE(suffix.size(), seconds.size() + 5);
    EXPECT_EQ(suffix.find_first_not_of("0123456789"), std::string::npos) << suffix;
}

// Polls that start together each open a store and a temporary file named by the suffix.
TEST(UniqueNameSuffix, SuffixesMadeAtOnceByManyThreadsAllDiffer) {
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    std::vector<std::vector<std::string>> made(threads);
    std::vector<std::thread> workers;
    for (auto& suffixes : made)
        workers.emplace_back([&suffixes] {
            for (int index = 0; index < perThread; ++index)
                suffixes.push_back(UniqueNameSuffix());
        });
    for (auto& worker : workers)
        worker.join();
    std::set<std::string> distinct;
    for (const auto& suffixes : made)
        distinct.insert(suffixes.begin(), suffixes.end());
    // All 8 × 2000 = 16000 suffixes must differ, even those made in the same second by different
    // threads.
    EXPECT_EQ(distinct.size(), std::size_t{threads} * perThread);
}

}  // namespace
