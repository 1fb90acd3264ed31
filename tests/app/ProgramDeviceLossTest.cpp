// The audio device going away under the real program: the JACK server behind ALSA's default device
// stops while the program runs (idle, or playing), and the program stays up and silent, lets go of
// the device, answers keys and quits cleanly; with a server back, the navigation bar's menu opens
// the device again. Each case runs a JACK server of its own, which it stops itself, so that
// the server the test command starts for the other tests stays.

#include "ProgramHarness.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

namespace
{
constexpr int serverStartMilliseconds = 10000;
constexpr int deviceOpenMilliseconds = 10000;
constexpr int quitMilliseconds = 10000;

// The program takes about two seconds to let go of a device whose server went (the framework's ALSA
// thread notices at the end of a two-second wait); this leaves room for a loaded machine.
constexpr int deviceReleaseMilliseconds = 10000;

constexpr int captureSeconds = 1;
constexpr double recordingRate = 48000.0;
constexpr juce::int64 recordingFrames = 20 * 48000; // longer than the test: it still plays at the loss

// The device button's text, in the window (menu bar 24, bar margin 8, button at 16, 13 in the bar,
// 254 x 38), without its speaker picture at the left and its arrow at the right; drawn in the
// navigation bar's grey.
const juce::Rectangle<int> deviceTextArea { 8 + 16 + 40, 24 + 8 + 13, 254 - 40 - 56, 38 };
const juce::Point<int> deviceButtonCentre { 8 + 16 + 127, 24 + 8 + 13 + 19 };
const juce::Colour deviceTextColour { 0xffb8bbbf };
constexpr int deviceTextTolerance = 12;
constexpr int nameShownPixels = 30; // a name of a few letters covers a few hundred
constexpr int noNamePixels = 5;

constexpr const char* programClientPrefix = "keva-sonarium";
constexpr const char* menuTitle = "menu"; // the framework's title for a popup menu's window

struct LossCase
{
    const char* name;
    bool playing;
    int serverSignal; // how the server goes: stopped (SIGTERM) or killed outright
    bool serverReturns; // a server comes back and the device is picked again before the quit
};

// A quit while the server is still gone is the case that crashed; a server that is back before the
// quit hides that, so it is a case of its own.
const LossCase lossCases[] = {
    { "IdleServerStopped", false, SIGTERM, false },
    { "PlayingServerKilled", true, SIGKILL, false },
    { "PlayingServerBackDevicePickedAgain", true, SIGTERM, true },
};

void PrintTo (const LossCase& c, std::ostream* os)
{
    *os << c.name;
}

// glibc fills freed memory with this byte, so that a use of it after the free (the framework closing
// the pcm under a write that still runs) crashes every time instead of now and then.
constexpr const char* freedMemoryFill = "165";

bool hasProgramPorts (const JackTestServer& server)
{
    for (const auto& port : server.ports())
        if (port.startsWith (programClientPrefix))
            return true;
    return false;
}

/** Pixels of the device button's text colour; -1 when the window or the screenshot is not there. */
int deviceTextPixels (const juce::String& window, const juce::File& screenshotFile)
{
    const auto geometry = windowGeometry (window);
    if (! geometry.has_value())
        return -1;

    const auto image = takeScreenshot (screenshotFile);
    if (! image.isValid())
        return -1;

    const auto area = deviceTextArea.translated (geometry->x, geometry->y);
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= deviceTextTolerance
               && std::abs (a.getGreen() - b.getGreen()) <= deviceTextTolerance
               && std::abs (a.getBlue() - b.getBlue()) <= deviceTextTolerance;
    };

    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), deviceTextColour))
                ++count;
    return count;
}

/** The loudest sample on the server's playback ports over a second; -1 when nothing was recorded. */
float loudestPlayed (const juce::File& captureFile)
{
    captureFile.deleteFile();
    juce::ChildProcess capture;
    if (! startPlaybackCapture (capture, captureFile, captureSeconds))
        return -1.0f;
    if (! capture.waitForProcessToFinish ((captureSeconds + 10) * 1000))
    {
        capture.kill();
        return -1.0f;
    }

    const auto buffer = readWavFile (captureFile);
    if (buffer.getNumSamples() == 0)
        return -1.0f;

    return buffer.getMagnitude (0, buffer.getNumSamples());
}

class ProgramDeviceLossTest : public ::testing::TestWithParam<LossCase>
{
protected:
    void SetUp() override { ASSERT_TRUE (hasDisplay()) << "run under tools/with-display"; }

    juce::File screenshot (const juce::String& step) const
    {
        return screenshotFile (juce::String ("device-loss-") + GetParam().name + "-" + step);
    }

    TemporaryFolder temp;
    ProgramHome home { temp.file ("home"), {} };
};
} // namespace

TEST_P (ProgramDeviceLossTest, StaysUpLetsGoOfTheDeviceAndQuits)
{
    const auto& c = GetParam();

    // A server of this test's own: its name goes to the program (and to jack_capture) through the
    // environment, with the ALSA configuration that plays into it.
    JackTestServer server (temp.file ("jack"),
                           "sonarium-device-loss-" + juce::String (getpid()) + "-" + juce::String (c.name));
    ASSERT_TRUE (server.start (serverStartMilliseconds)) << server.log();
    ScopedEnvironment environment;
    environment.set ("JACK_DEFAULT_SERVER", server.serverName());
    environment.set ("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + server.alsaConfiguration().getFullPathName());
    environment.set ("MALLOC_PERTURB_", freedMemoryFill);

    WavFixture fixture;
    fixture.numChannels = 4;
    fixture.sampleRate = recordingRate;
    fixture.numFrames = recordingFrames;
    fixture.originator = "R5-TX 7";
    fixture.codingHistory = "Rec Mode=FuMa;";
    fixture.signal = [] (int channel, juce::int64 frame) { return 0.25f * fixtureNoise (channel, frame); };
    home.writeLibrary ({ fixture.writeTo (temp.file ("harbour wind.wav")) });

    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << program.output();
    ASSERT_TRUE (waitUntil ([&] { return hasProgramPorts (server); }, deviceOpenMilliseconds))
        << "the program never opened the device\n"
        << program.output();
    EXPECT_TRUE (waitUntil ([&] { return deviceTextPixels (window, screenshot ("before")) >= nameShownPixels; },
                            deviceOpenMilliseconds))
        << "the device button names no device";

    const auto captureFile = temp.file ("capture.wav");
    if (c.playing)
    {
        sendKeys (window, "space");
        ASSERT_TRUE (waitUntil ([&] { return loudestPlayed (captureFile) > 0.0f; }, deviceOpenMilliseconds))
            << "the recording never played";
    }

    server.stop (c.serverSignal);

    // The program lets go of the device: the button names none. It is still there, and silent.
    EXPECT_TRUE (waitUntil ([&] { return deviceTextPixels (window, screenshot ("lost")) < noNamePixels; },
                            deviceReleaseMilliseconds))
        << "the device button still names the device that went";
    ASSERT_TRUE (program.isRunning()) << program.output();

    // It answers keys.
    const auto preferences = openWindowWithKeys (window, "ctrl+comma", "Preferences", dialogMilliseconds);
    EXPECT_TRUE (preferences.isNotEmpty()) << "ctrl+comma opened no Preferences window";
    if (preferences.isNotEmpty())
    {
        sendKeys (preferences, "Escape");
        EXPECT_TRUE (waitUntil ([] { return findWindows ("Preferences").isEmpty(); }, dialogMilliseconds));
    }
    ASSERT_TRUE (program.isRunning()) << program.output();

    if (c.serverReturns)
    {
        // The device menu opens the device again: the program's ports come back on the server.
        ASSERT_TRUE (server.start (serverStartMilliseconds)) << server.log();
        EXPECT_FALSE (hasProgramPorts (server));
        clickAt (window, deviceButtonCentre.x, deviceButtonCentre.y);
        juce::String menu;
        EXPECT_TRUE (waitUntil (
            [&]
            {
                const auto menus = findWindows (menuTitle);
                menu = menus.isEmpty() ? juce::String() : menus[menus.size() - 1];
                return menu.isNotEmpty();
            },
            dialogMilliseconds))
            << "the device button opened no menu";
        if (menu.isNotEmpty())
        {
            sendKeys (menu, "Down"); // the first item: ALSA's default device, this server's
            sendKeys (menu, "Return");
        }
        EXPECT_TRUE (waitUntil ([&] { return hasProgramPorts (server); }, deviceOpenMilliseconds))
            << "the device menu did not open the device again\n"
            << program.output();
        EXPECT_TRUE (waitUntil ([&] { return deviceTextPixels (window, screenshot ("reopened")) >= nameShownPixels; },
                                deviceOpenMilliseconds))
            << "the device button names no device";
    }

    sendKeys (window, "ctrl+q");
    const auto status = program.waitForExit (quitMilliseconds);
    ASSERT_TRUE (status.has_value()) << "the program did not quit";
    EXPECT_EQ (*status, 0) << program.output();
    EXPECT_TRUE (debugFaultsIn (program.output()).isEmpty()) << program.output();
}

INSTANTIATE_TEST_SUITE_P (ServerGoes,
                          ProgramDeviceLossTest,
                          ::testing::ValuesIn (lossCases),
                          [] (const ::testing::TestParamInfo<LossCase>& param)
                          { return std::string (param.param.name); });
