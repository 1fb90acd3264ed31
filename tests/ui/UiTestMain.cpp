#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "Settings.h"
#include "commands/Commands.h"
#include "theme/Localisation.h"

// After the framework's headers: X11's macros would clash with their names.
#include "XErrorLogging.h"

#include <cstdio>
#include <cstdlib>

namespace
{
/** Puts the process-wide state the program keeps (the settings object and its file, the command
    manager, the translation table, the default look-and-feel, the typeface cache) back as a freshly
    started test program has it, before and after every test: each test starts from the same state
    whatever ran before it, so the program passes run whole as it does one test a process. The
    settings file itself goes too: a test that wants one writes it. */
class ProcessStateReset : public testing::EmptyTestEventListener
{
public:
    void OnTestStart (const testing::TestInfo&) override { reset(); }
    void OnTestEnd (const testing::TestInfo&) override { reset(); }

private:
    void reset()
    {
        appProperties().closeFiles();
        appProperties().setStorageParameters (juce::PropertiesFile::Options());
        settingsStorageOptions().getDefaultFile().deleteFile();

        commandManager = nullptr;
        removeTranslationTable();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
};
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Listing the tests (at build time, without a display) needs no framework.
    if (testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    XSetErrorHandler (gui_test::logXError);

    // Nothing a test does may touch the real settings or documents.
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        testing::UnitTest::GetInstance()->listeners().Append (new ProcessStateReset());
        result = RUN_ALL_TESTS();
    }

    home.getFile().deleteRecursively();
    return result;
}
