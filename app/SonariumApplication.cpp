#include "SonariumApplication.h"

#include "MainWindow.h"
#include "Settings.h"
#include "VersionChecker.h"
#include "theme/Localisation.h"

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
