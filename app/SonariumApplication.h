#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainWindow;
class QuitSignals;

/** The application object: start-up (settings, language, version check, main window) and the quit
    path, which makes sure no modal dialog is left open before the program ends. The framework
    creates it, calls initialise once its event loop is ready and shutdown when the loop ends; in a
    second instance it calls shutdown without initialise. [message thread] */
class SonariumApplication : public juce::JUCEApplication
{
public:
    SonariumApplication();
    ~SonariumApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** Repeats a quit request 200 ms after one that had to cancel modal components, and deletes
        itself when it fires. */
    class AsyncQuitRetrier : private juce::Timer
    {
    public:
        AsyncQuitRetrier();
        ~AsyncQuitRetrier() override;

    private:
        void timerCallback() override;
    };

    /** The main window, or null before initialise and after shutdown. */
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

private:
    // The settings object is the process-wide appProperties(); shutdown closes its file.
    std::unique_ptr<MainWindow> mainWindow;

    // SIGTERM, SIGINT and SIGHUP ask for the quit as the Quit command does, from initialise on.
    std::unique_ptr<QuitSignals> quitSignals;
};
