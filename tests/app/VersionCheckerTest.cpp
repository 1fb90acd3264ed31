/*
 * Drives VersionChecker end to end: an environment variable points the check at a loopback server
 * or a local file, a real check runs on its own thread, and the message boxes left on the desktop
 * are compared with what the content should produce. The checker is a process-wide instance, so
 * the fixture shuts it down after each test and then clears notices, translations and theme. A
 * notice appears only while the test thread runs the message loop, so the tests wait by
 * dispatching messages. The later tests call the static functions for address choice, comparison
 * and parsing directly, without a check.
 */
#include "VersionChecker.h"
#include "GuiTestSupport.h"
#include "theme/Localisation.h"
#include "theme/SRLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "LoopbackServer.h"

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
// Shared by the served addresses, the expected request line and the check of the built-in address,
// so all three have to agree on it.
constexpr const char* versionPath = "/archive/sonarium/KEVA_Sonarium_Mac.txt";

/** A bound that keeps a broken check from hanging the suite; not a speed target. */
constexpr int checkBoundMs = 20000;

using loopback::Reply;
using LoopbackServer = loopback::Server;

//==============================================================================
using ShownNotice = gui_test::ShownBox;
using gui_test::shownBoxes;

// Work posted to the message thread, a notice included, is carried out only inside this call,
// because the test thread is the message thread.
void dispatchMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Writes the first message box on the desktop as PNG into the test build's snapshot folder, for
    looking at. */
void writeNoticeSnapshot (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
        {
            const juce::File folder (SONARIUM_SNAPSHOT_DIR);
            folder.createDirectory();
            const auto file = folder.getChildFile (name + ".png");
            // A FileOutputStream opened on an existing file continues at its end, so a picture
            // from an earlier run has to go first.
            file.deleteFile();

            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            // Compares nothing with a stored picture; it fails only when the PNG can't be opened
            // or written.
            EXPECT_TRUE (out.openedOk()
                         && png.writeImageToStream (box->createComponentSnapshot (box->getLocalBounds()), out));
            return;
        }
}

void closeNotices()
{
    auto& desktop = juce::Desktop::getInstance();

    // Counts down so that a box leaving the desktop can't shift the indexes still to be visited.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            box->exitModalState (0);

    // exitModalState only requests the dismissal; the modal manager completes it from the message
    // loop, so without this the boxes could still be there for the next test.
    dispatchMessages (20);
}

/** Points the check at an address for the lifetime of the object. */
class ScopedAddress
{
public:
    // Replaces any earlier value, and the destructor removes the variable instead of restoring it.
    // Two of these must therefore not overlap: the inner one's end would leave the outer one
    // without its address.
    explicit ScopedAddress (const juce::String& address) { setenv ("SONARIUM_VERSION_URL", address.toRawUTF8(), 1); }
    ~ScopedAddress() { unsetenv ("SONARIUM_VERSION_URL"); }
};

/** Every test starts and ends without a checker, a notice or a translation table. */
class VersionCheckTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test's body, but TearDown still
        // runs, so it has to cope with no theme having been installed.
        ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
            << "the version check's notice is a window: run this test under tools/with-display";
        useTheme ("en");
    }

    void TearDown() override
    {
        // The order matters. The checker ends first so that it can't post another notice while the
        // open ones are being closed, and the theme is destroyed only after the boxes have gone
        // and it is no longer the default look.
        VersionChecker::shutdownInstance();
        closeNotices();
        removeTranslationTable();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        theme.reset();
        juce::Typeface::clearTypefaceCache();
    }

    /** The program's theme, as start-up installs it, with the faces of the language. */
    void useTheme (const juce::String& language)
    {
        auto next = std::make_unique<SRLookAndFeel> (language);
        next->setUsingNativeAlertWindows (true);
        // The default look is not owned by the framework, so the new theme is installed before the
        // assignment below destroys the previous one; the default never refers to a deleted theme.
        juce::LookAndFeel::setDefaultLookAndFeel (next.get());
        theme = std::move (next);
        juce::Typeface::clearTypefaceCache();
    }

    std::unique_ptr<SRLookAndFeel> theme;

    /** Runs one check to its end while the message loop runs, and returns the notices it showed. */
    std::vector<ShownNotice> runCheck()
    {
        auto& checker = VersionChecker::getInstance();
        checker.startCheck();

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) checkBoundMs;

        // Waits in slices of about 10 ms of message loop, not in a blocking join, so that whatever
        // the check posts is handled meanwhile. The loop ends when the thread does or at the
        // deadline, whichever comes first.
        while (checker.isThreadRunning() && juce::Time::getMillisecondCounter() < deadline)
            dispatchMessages (10);

        // Not an ASSERT, because the framework's fatal assertions can only be used in functions
        // returning void.
        EXPECT_FALSE (checker.isThreadRunning()) << "the check did not end";

        // The notice is posted to the message thread before the check ends.
        dispatchMessages (50);
        return shownBoxes();
    }
};

//==============================================================================
struct ServedCase
{
    // Becomes part of the test's name, so it must be unique within the suite and made of letters,
    // digits or underscores.
    const char* label;
    Reply reply;
    const char* noticeNames; // the version the notice names; nullptr: no notice
};

class ServedVersionTest
    : public VersionCheckTest
    , public testing::WithParamInterface<ServedCase>
{
};

TEST_P (ServedVersionTest, ShowsTheNoticeOnlyForAGreaterVersion)
{
    const auto& c = GetParam();
    // The handler ignores the path and gives the same reply to every request; the request line is
    // checked at the end instead.
    LoopbackServer server ([&] (const std::string&) { return c.reply; });
    ScopedAddress address (server.address (versionPath));

    const auto notices = runCheck();

    if (std::string (c.label) == "NextPatch")
        writeNoticeSnapshot ("VersionNoticeEnglish");

    if (c.noticeNames == nullptr)
    {
        // The streamed message is evaluated only when the expectation fails, that is when there is
        // at least one notice, so front() is never called on an empty list.
        EXPECT_TRUE (notices.empty()) << notices.front().message;
    }
    else
    {
        // Fatal on purpose: reading notices[0] below needs exactly one notice to be there.
        ASSERT_EQ (notices.size(), 1u);
        EXPECT_EQ (notices[0].title, "New version available:");
        EXPECT_EQ (notices[0].message, juce::String ("Version ") + c.noticeNames + " is now available");
    }

    // One check makes exactly one request, also for error statuses and refused content: nothing is
    // retried.
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0], std::string ("GET ") + versionPath + " HTTP/1.1");
}

Reply ok (const std::string& body)
{
    // In order: status, body, redirect target, and whether the server withholds its answer.
    return { 200, body, {}, false };
}

INSTANTIATE_TEST_SUITE_P (
    VersionCheck,
    ServedVersionTest,
    testing::Values (
        ServedCase { "NextPatch", ok ("1.0.0.2"), "1.0.0.2" },
        ServedCase { "NextPatchWithLineBreak", ok ("1.0.0.2\n"), "1.0.0.2" },
        ServedCase { "SurroundedByBlanks", ok (" \t1.0.0.2\r\n\r\n"), "1.0.0.2" },
        ServedCase { "TenthPatch", ok ("1.0.0.10"), "1.0.0.10" },
        ServedCase { "NextMinorWithFewerParts", ok ("1.0.1"), "1.0.1" },
        ServedCase { "NextMajor", ok ("2"), "2" },
        ServedCase { "PartLargerThan32Bits", ok ("1.0.0.99999999999999999999"), "1.0.0.99999999999999999999" },
        ServedCase { "OlderWithFewerParts", ok ("1.0"), nullptr },
        ServedCase { "Same", ok ("1.0.0.1"), nullptr },
        ServedCase { "SameWithLeadingZerosAndATrailingZeroPart", ok ("01.00.0.1.0"), nullptr },
        ServedCase { "Older", ok ("0.9.9.9"), nullptr },
        ServedCase { "Negative", ok ("-5"), nullptr },
        ServedCase { "TextAfterTheNumber", ok ("1.0.0.2-beta"), nullptr },
        ServedCase { "DoubleDot", ok ("1..2"), nullptr },
        ServedCase { "TrailingDot", ok ("1.0.0.2."), nullptr },
        ServedCase { "Empty", ok (""), nullptr },
        ServedCase { "OnlyBlanks", ok (" \r\n"), nullptr },
        ServedCase { "ErrorPage", Reply { 404, "<html><body>404 Not Found</body></html>", {}, false }, nullptr },
        ServedCase { "VersionWithAnErrorStatus", Reply { 500, "2.0", {}, false }, nullptr },
        ServedCase { "TenMegabytes", ok ("2.0.0.0" + std::string (10 * 1024 * 1024, ' ')), nullptr },
        ServedCase { "JustTooLong", ok ("2.0.0.0" + std::string (VersionChecker::maxVersionFileBytes, ' ')), nullptr },
        ServedCase { "LongestAccepted",
                     ok ("2.0.0.0" + std::string (VersionChecker::maxVersionFileBytes - 7, ' ')),
                     "2.0.0.0" }),
    [] (const testing::TestParamInfo<ServedCase>& param) { return std::string (param.param.label); });

//==============================================================================
TEST_F (VersionCheckTest, FollowsARedirectToTheVersionFile)
{
    LoopbackServer server (
        [] (const std::string& path)
        {
            // Only the first address redirects; the path it leads to gets the version, so a
            // followed redirect makes two requests.
            if (path == "/moved")
                return Reply { 302, {}, versionPath, false };

            return ok ("1.0.0.2");
        });
    ScopedAddress address (server.address ("/moved"));

    const auto notices = runCheck();
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].message, "Version 1.0.0.2 is now available");
    EXPECT_EQ (server.requests().size(), 2u);
}

TEST_F (VersionCheckTest, TheNoticeSpeaksTheInstalledLanguage)
{
    // The table and the theme are both in place before the check starts, as the notice takes its
    // texts and its look from whatever is installed when it is made.
    ASSERT_TRUE (installTranslationTable (getLocalisationFile()));
    useTheme ("ja");
    LoopbackServer server ([] (const std::string&) { return ok ("1.0.0.2"); });
    ScopedAddress address (server.address (versionPath));

    const auto notices = runCheck();
    // Written before the assertions, so that a notice with wrong texts can still be looked at.
    writeNoticeSnapshot ("VersionNoticeJapanese");
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].title, juce::String::fromUTF8 ("新しいバージョンがあります："));
    EXPECT_EQ (notices[0].message, juce::String::fromUTF8 ("バージョン 1.0.0.2 が利用可能になりました"));
}

TEST_F (VersionCheckTest, AServerThatIsNotThereShowsNothing)
{
    int port = 0;
    {
        // A port that was free a moment ago and has no listener now.
        LoopbackServer server ([] (const std::string&) { return ok ("9"); });
        // The port number outlives the server, which closes when this block ends; the address
        // built below then leads to a port nobody listens on.
        port = juce::URL (server.address (versionPath)).getPort();
    }
    ScopedAddress address ("http://127.0.0.1:" + juce::String (port) + versionPath);

    EXPECT_TRUE (runCheck().empty());
}

TEST_F (VersionCheckTest, QuittingWhileTheServerNeverAnswersEndsAtOnceAndShowsNothing)
{
    LoopbackServer server ([] (const std::string&) { return Reply { 200, {}, {}, true }; });
    ScopedAddress address (server.address (versionPath));

    VersionChecker::getInstance().startCheck();
    // Shutdown must meet a transfer already under way. Without this wait it could come before the
    // thread had connected, and the test would prove nothing about a silent server.
    ASSERT_TRUE (server.waitForRequests (1));

    const auto before = std::chrono::steady_clock::now();
    VersionChecker::shutdownInstance();
    const auto elapsed = std::chrono::steady_clock::now() - before;

    EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count(), 1000);

    // Gives a notice posted during the shutdown the chance to appear; without running the loop the
    // next expectation would hold whatever had been posted.
    dispatchMessages (50);
    EXPECT_TRUE (shownBoxes().empty());
}

TEST (VersionCheckBuild, RunsOnItsOwnThreadAndSpeaksHttps)
{
    EXPECT_EQ (VersionChecker::getInstance().getThreadName(), "AsyncURL");
    // There is no fixture here to clean up, so the instance created by the line above is ended by
    // hand.
    VersionChecker::shutdownInstance();

    // Every program is built with the framework's curl support and links a libcurl that speaks https.
    EXPECT_EQ (JUCE_USE_CURL, 1);
    const auto* info = curl_version_info (CURLVERSION_NOW);
    ASSERT_NE (info, nullptr);

    bool https = false;

    // libcurl ends its protocol list with a null pointer and gives no count.
    for (auto* protocol = info->protocols; protocol != nullptr && *protocol != nullptr; ++protocol)
        https = https || std::string (*protocol) == "https";

    EXPECT_TRUE (https);
}

TEST_F (VersionCheckTest, ShutdownIsSafeWithoutACheckOrAnInstance)
{
    // Covers three states in turn: no instance yet, an instance that never started a check, and a
    // second shutdown straight after the first.
    VersionChecker::shutdownInstance();

    VersionChecker::getInstance();
    VersionChecker::shutdownInstance();
    VersionChecker::shutdownInstance();

    // A new instance after a shutdown checks again.
    LoopbackServer server ([] (const std::string&) { return ok ("1.0.0.2"); });
    ScopedAddress address (server.address (versionPath));
    EXPECT_EQ (runCheck().size(), 1u);
}

//==============================================================================
/** A version file on disk, reached through a file address. */
class LocalVersionFileTest : public VersionCheckTest
{
protected:
    juce::String addressOf (const juce::String& content)
    {
        // The arguments ask for plain 8-bit text without a byte order mark and with line endings
        // left alone, so the file holds exactly the given characters. A mark would make the parser
        // refuse the content.
        file.getFile().replaceWithText (content, false, false, nullptr);
        return juce::URL (file.getFile()).toString (false);
    }

    juce::TemporaryFile file { ".txt" };
};

TEST_F (LocalVersionFileTest, AGreaterVersionInTheFileShowsTheNotice)
{
    ScopedAddress address (addressOf ("1.0.0.2\n"));
    const auto notices = runCheck();
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].message, "Version 1.0.0.2 is now available");
}

TEST_F (LocalVersionFileTest, ABareAbsolutePathReachesTheFileToo)
{
    // Called only to write the file; the returned file address is dropped in favour of the plain
    // path.
    addressOf ("1.0.0.2\n");
    ScopedAddress address (file.getFile().getFullPathName());
    const auto notices = runCheck();
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].message, "Version 1.0.0.2 is now available");
}

TEST_F (LocalVersionFileTest, AMissingOrOverlongFileShowsNothing)
{
    {
        // 7 characters and 300 blanks make 307 bytes. The version itself would be greater than the
        // program's, so only the length can keep the notice away.
        ScopedAddress address (addressOf ("2.0.0.0" + juce::String::repeatedString (" ", 300)));
        EXPECT_TRUE (runCheck().empty());
    }

    // The second check needs a fresh instance, and the fixture shuts the checker down only after
    // the test.
    VersionChecker::shutdownInstance();
    file.getFile().deleteFile();
    ScopedAddress address (juce::URL (file.getFile()).toString (false));
    EXPECT_TRUE (runCheck().empty());
}

//==============================================================================
struct AddressCase
{
    const char* label;
    const char* address;
    bool accepted;
    const char* taken = nullptr; // the address used when accepted, when not the one given
};

class AddressTest : public testing::TestWithParam<AddressCase>
{
};

TEST_P (AddressTest, OnlyHttpHttpsAndFileAddressesReplaceTheBuiltInOne)
{
    const auto& c = GetParam();
    EXPECT_EQ (VersionChecker::isAcceptedAddress (c.address), c.accepted);

    ScopedAddress address (c.address);
    // A refused address falls back to the built-in one. An accepted one is used as given unless
    // the case names another form: a path with blanks around it and a space inside is trimmed,
    // turned into a file address and has the space written as %20. Passing the expected text
    // through juce::URL as well keeps differences in formatting out of the comparison.
    EXPECT_EQ (VersionChecker::versionFileAddress().toString (true),
               ! c.accepted ? VersionChecker::builtInAddress()
                            : juce::URL (c.taken != nullptr ? c.taken : c.address).toString (true));
}

INSTANTIATE_TEST_SUITE_P (
    VersionCheck,
    AddressTest,
    testing::Values (AddressCase { "Http", "http://127.0.0.1:8080/archive/sonarium/KEVA_Sonarium_Mac.txt", true },
                     AddressCase { "Https", "https://mirror.example.org/v.txt", true },
                     AddressCase { "UpperCaseScheme", "HTTPS://mirror.example.org/v.txt", true },
                     AddressCase { "LocalFile", "file:///tmp/version.txt", true },
                     AddressCase { "Ftp", "ftp://mirror.example.org/v.txt", false },
                     AddressCase { "NoScheme", "mirror.example.org/v.txt", false },
                     AddressCase { "AbsolutePath", "/tmp/version.txt", true, "file:///tmp/version.txt" },
                     AddressCase { "AbsolutePathWithSpaces", " /tmp/a b.txt ", true, "file:///tmp/a%20b.txt" },
                     AddressCase { "RelativePath", "tmp/version.txt", false },
                     AddressCase { "HomePath", "~/version.txt", false },
                     AddressCase { "HttpWithoutHost", "http://", false },
                     AddressCase { "Javascript", "javascript:alert(1)", false },
                     AddressCase { "Empty", "", false }),
    [] (const testing::TestParamInfo<AddressCase>& param) { return std::string (param.param.label); });

TEST (VersionCheckAddress, TheBuiltInAddressIsHttpsWithTheVersionFilePath)
{
    const juce::URL builtIn (VersionChecker::builtInAddress());
    EXPECT_EQ (builtIn.getScheme(), "https");
    EXPECT_TRUE (builtIn.getDomain().endsWith ("example.com")) << builtIn.getDomain();
    // getSubPath leaves out the leading slash, so it is cut from the expected path too.
    EXPECT_EQ (builtIn.getSubPath(), juce::String (versionPath).substring (1));
}

//==============================================================================
struct CompareCase
{
    const char* label;
    const char* a;
    const char* b;
    int order; // -1, 0, 1
};

class CompareVersionsTest : public testing::TestWithParam<CompareCase>
{
};

TEST_P (CompareVersionsTest, ComparesPartByPartAsNumbers)
{
    const auto& c = GetParam();
    // Reduces a result to -1, 0 or 1, since only its sign is tested: 5 gives 1 - 0 = 1 and -3
    // gives 0 - 1 = -1.
    const auto sign = [] (int x) { return (x > 0) - (x < 0); };

    EXPECT_EQ (sign (VersionChecker::compareVersions (c.a, c.b)), c.order);
    // Swapping the arguments must turn the sign round, which also covers each case from the other
    // side.
    EXPECT_EQ (sign (VersionChecker::compareVersions (c.b, c.a)), -c.order);
}

// The last case sets a 20-digit part against a 21-digit one. Both exceed 64 bits, and comparing
// them as text would put the 9 after the 1 and give the opposite answer.
INSTANTIATE_TEST_SUITE_P (
    VersionCheck,
    CompareVersionsTest,
    testing::Values (CompareCase { "Equal", "1.0.0.1", "1.0.0.1", 0 },
                     CompareCase { "LastPart", "1.0.0.2", "1.0.0.1", 1 },
                     CompareCase { "TenIsMoreThanTwo", "1.0.0.10", "1.0.0.2", 1 },
                     CompareCase { "MissingPartsAreZero", "1.0", "1.0.0.0", 0 },
                     CompareCase { "MissingPartsAreZeroAndSmaller", "1.0", "1.0.0.1", -1 },
                     CompareCase { "FewerPartsButGreater", "1.0.1", "1.0.0.1", 1 },
                     CompareCase { "LeadingZeros", "01.002", "1.2", 0 },
                     CompareCase { "HugeParts", "4294967297", "4294967296", 1 },
                     CompareCase { "HugerParts", "99999999999999999999", "100000000000000000000", -1 }),
    [] (const testing::TestParamInfo<CompareCase>& param) { return std::string (param.param.label); });

TEST (VersionCheckText, OwnVersionIsTheBuildsWithoutAnApplication)
{
    EXPECT_EQ (VersionChecker::ownVersion(), "1.0.0.1");
}

TEST (VersionCheckText, ContentIsAcceptedOnlyAsDigitsSeparatedBySingleDots)
{
    // Passes the length explicitly, so zero bytes inside the text reach the parser instead of
    // ending it.
    const auto parse = [] (const std::string& text)
    { return VersionChecker::parseVersionText (juce::MemoryBlock (text.data(), text.size())); };

    EXPECT_EQ (parse ("\r\n 1.0.0.2 \t\n"), "1.0.0.2");
    EXPECT_EQ (parse ("7"), "7");
    // The length 8 takes in the zero byte after the seven characters; unlike blanks and line
    // breaks, it is not trimmed away and makes the text invalid.
    EXPECT_EQ (parse (std::string ("1.0.0.2\0", 8)), "");
    EXPECT_EQ (parse ("1.0.0.2 1.0.0.3"), "");
    EXPECT_EQ (parse (".1"), "");
    EXPECT_EQ (parse ("+1"), "");
    // Full-width digits are digits in Unicode, but only the ASCII ones count here.
    EXPECT_EQ (parse (juce::String::fromUTF8 ("１.０").toStdString()), "");
    // A UTF-8 byte order mark before a valid version. The literal is split because a hex escape
    // takes in every hex digit that follows, so the 1 would otherwise become part of the last
    // byte.
    EXPECT_EQ (parse ("\xef\xbb\xbf"
                      "1.0.0.2"),
               "");
}
} // namespace
