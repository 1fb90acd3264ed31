// Folders and web pages are opened through the desktop's opener with the path or address as one
// argument and no shell: names that a shell would read as commands arrive as they are.

#include "platform/DesktopOpener.h"
#include "StandInOpener.h"
#include "UiTestSupport.h"
#include "WavFixture.h"
#include "dialogs/MediaInfoComponent.h"
#include "recording/SRFile.h"

namespace
{
constexpr int openerMilliseconds = 5000;

/** Files a shell would create if it ran the commands hidden in the names below; they would land in
    HOME (the commands change to it first) or in the working folder. */
const char* const probeNames[] = { "opened-by-dollar", "opened-by-backtick", "opened-by-semicolon", "opened-by-help" };

juce::StringArray probesFound()
{
    juce::StringArray found;
    for (const auto& folder :
         { juce::File::getSpecialLocation (juce::File::userHomeDirectory), juce::File::getCurrentWorkingDirectory() })
        for (const auto* name : probeNames)
            if (folder.getChildFile (name).exists())
                found.add (folder.getChildFile (name).getFullPathName());
    return found;
}

/** The arguments as a readable text: each in brackets. */
std::string describe (const juce::StringArray& arguments)
{
    std::string text;
    for (const auto& argument : arguments)
        text += "[" + argument.toStdString() + "]";
    return text;
}

struct FolderNameCase
{
    const char* label;
    const char* folderName;
};

void PrintTo (const FolderNameCase& c, std::ostream* os)
{
    *os << c.label;
}

const FolderNameCase folderNameCases[] = {
    { "CommandSubstitution", "evil $(cd;touch opened-by-dollar)" },
    { "Backticks", "evil `cd;touch opened-by-backtick`" },
    { "Quotes", "take \"seven\" and 'eight'" },
    { "Semicolon", "dawn; cd; touch opened-by-semicolon" },
    { "Newline", "first line\nsecond line" },
    { "LeadingDash", "--version" },
};

class DesktopOpenerTest : public testing::TestWithParam<FolderNameCase>
{
protected:
    void SetUp() override { SONARIUM_REQUIRE_DISPLAY(); }

    void TearDown() override
    {
        for (const auto& probe : probesFound())
            juce::File (probe).deleteFile();
    }

    TemporaryFolder temp;
    StandInOpener opener { temp.file ("bin") };
};
} // namespace

TEST_P (DesktopOpenerTest, APressOnTheFileNameHandsTheFolderToTheOpenerAsOneArgument)
{
    const auto folder = temp.get().getChildFile (GetParam().folderName);
    ASSERT_TRUE (folder.createDirectory());
    WavFixture fixture;
    fixture.numChannels = 2;
    const auto file = fixture.writeTo (folder.getChildFile ("take.wav"));

    const auto recording = openRecording (file);
    ASSERT_NE (recording->reader, nullptr);
    const auto info = MediaInfoComponent::createFor (recording->info);
    ASSERT_NE (info, nullptr);

    // A press on the file name, with the component's own way of revealing it.
    info->mouseDown (mousePressAt (*info, { 200.0f, 58.0f }));

    const auto arguments = opener.waitForStart (openerMilliseconds);
    ASSERT_TRUE (arguments.has_value()) << "the opener was not started";
    EXPECT_EQ (describe (*arguments), describe (juce::StringArray (folder.getFullPathName())));
    EXPECT_EQ (describe (probesFound()), "") << "a command hidden in the name ran";
}

INSTANTIATE_TEST_SUITE_P (Names,
                          DesktopOpenerTest,
                          testing::ValuesIn (folderNameCases),
                          [] (const testing::TestParamInfo<FolderNameCase>& param)
                          { return std::string (param.param.label); });

TEST (DesktopOpenerWebPageTest, OpensOnlyWebAddressesAndHandsThemOverAsTheyStand)
{
    SONARIUM_REQUIRE_DISPLAY();
    TemporaryFolder temp;
    StandInOpener opener (temp.file ("bin"));

    const juce::String address ("https://docs.example.com/r5-tx/$(cd;touch opened-by-help)/`touch opened-by-help`");
    ASSERT_TRUE (DesktopOpener::openWebPage (address));
    const auto arguments = opener.waitForStart (openerMilliseconds);
    ASSERT_TRUE (arguments.has_value()) << "the opener was not started";
    EXPECT_EQ (describe (*arguments), describe (juce::StringArray (address)));
    EXPECT_EQ (describe (probesFound()), "");

    for (const auto* refused : { "file:///etc/passwd", "-h", "javascript:alert(1)", "docs.example.com", "" })
        EXPECT_FALSE (DesktopOpener::openWebPage (refused)) << refused;
    EXPECT_EQ (opener.numberOfStarts(), 1);
}
