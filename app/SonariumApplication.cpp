#include "SonariumApplication.h"

#include "MainWindow.h"
#include "QuitSignals.h"
#include "Settings.h"
#include "VersionChecker.h"
#include "theme/Localisation.h"

#include <cstdio>

namespace
{
constexpr const char* applicationName = "KEVA Sonarium";
constexpr const char* applicationVersion = "1.0.0.1";
constexpr int quitRetryMilliseconds = 200;
} // namespace

SonariumApplication::SonariumApplication() = default;

SonariumApplication::~SonariumApplication()
{
    // After a normal shutdown there is nothing left; a second instance never had a window.
    mainWindow = nullptr;
}

const juce::String SonariumApplication::getApplicationName()
{
    return applicationName;
}

const juce::String SonariumApplication::getApplicationVersion()
{
    return applicationVersion;
}

bool SonariumApplication::moreThanOneInstanceAllowed()
{
    return false;
}

void SonariumApplication::initialise (const juce::String&)
{
    // Without a display the framework cannot make a window (it would crash making the first one).
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::fprintf (stderr,
                      "%s needs a graphical display, and none could be opened (DISPLAY is not set, or names a "
                      "display that does not answer).\nOn a machine without a desktop, start it on a virtual "
                      "display:\n    xvfb-run -s \"-screen 0 1280x800x24\" \"%s\"\n",
                      applicationName,
                      juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toRawUTF8());
        setApplicationReturnValue (1);
        quit();
        return;
    }

    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

    const auto startup = initialiseSettings();
    applyLanguageAtStartup (startup.language);

    if (startup.notifyNewApp)
        VersionChecker::getInstance().startCheck();

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void SonariumApplication::shutdown()
{
    // JUCE calls this without initialise in a second instance: every step copes with nothing set.
    // The window goes first (with it the audio device and the command manager, while the desktop
    // still exists), then the version check's thread, then the settings file.
    mainWindow = nullptr;
    VersionChecker::shutdownInstance();
    MainWindow::releaseProgramTheme();
    shutdownSettings();
    quitSignals = nullptr;
}

void SonariumApplication::anotherInstanceStarted (const juce::String&) {}

void SonariumApplication::systemRequestedQuit()
{
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        new AsyncQuitRetrier();
    else
        quit();
}

SonariumApplication::AsyncQuitRetrier::AsyncQuitRetrier()
{
    startTimer (quitRetryMilliseconds);
}

SonariumApplication::AsyncQuitRetrier::~AsyncQuitRetrier() = default;

void SonariumApplication::AsyncQuitRetrier::timerCallback()
{
    stopTimer();
    delete this;

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
