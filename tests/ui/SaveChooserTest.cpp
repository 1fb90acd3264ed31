// The name a recording is saved under, whatever the user typed into the save chooser.

#include "dialogs/SaveChooser.h"
#include "UiTestSupport.h"

namespace
{
struct NameCase
{
    const char* label;
    // Completed against a folder before the call, so the function under test gets a whole path
    // rather than a bare name.
    const char* typed;
    const char* saved;
};

class RecordingNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P (RecordingNameTest, EndsInWavAndKeepsAnExtensionTypedInAnyCase)
{
    const auto& c = GetParam();
    const auto folder = juce::File ("/srv/takes");
    // Both paths start from the same folder, so comparing them in full also catches a result that
    // lands in another folder.
    EXPECT_EQ (withRecordingExtension (folder.getChildFile (c.typed)).getFullPathName(),
               folder.getChildFile (c.saved).getFullPathName());
}

// A name ending in ".wav" in whatever case stays as typed, so "REC1.WAV" is not lowered. Other
// names get ".wav" appended, not swapped in: "rec1.aiff" becomes "rec1.aiff.wav", and "dawnwav"
// shows that the dot counts.
INSTANTIATE_TEST_SUITE_P (SaveChooser,
                          RecordingNameTest,
                          testing::Values (NameCase { "NoExtension", "rec1_FuMa", "rec1_FuMa.wav" },
                                           NameCase { "LowerCase", "rec1_FuMa.wav", "rec1_FuMa.wav" },
                                           NameCase { "UpperCase", "REC1.WAV", "REC1.WAV" },
                                           NameCase { "MixedCase", "rec1.Wav", "rec1.Wav" },
                                           NameCase { "AnotherExtension", "rec1.aiff", "rec1.aiff.wav" },
                                           NameCase { "WavInsideTheName", "rec1.wav.bak", "rec1.wav.bak.wav" },
                                           NameCase { "EndsWithWavButNoDot", "dawnwav", "dawnwav.wav" },
                                           NameCase { "Spaces", "north pond 2", "north pond 2.wav" }),
                          [] (const testing::TestParamInfo<NameCase>& param)
                          { return std::string (param.param.label); });
} // namespace
