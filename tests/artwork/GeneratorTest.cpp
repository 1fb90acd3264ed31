// The committed pictures are exactly what the generator draws: it runs into a fresh folder and
// every file must equal the committed one byte for byte. A picture changed by hand, or a drawing
// changed without running tools/make-artwork, fails here.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <set>

namespace
{
constexpr int generatorPatienceMs = 120000; // a guard against a hung generator, not a speed target

std::set<juce::String> pngNames (const juce::File& folder)
{
    std::set<juce::String> names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.png"))
        names.insert (file.getFileName());
    return names;
}

/** A fresh folder under the temporary folder, removed with everything in it at the end. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::createTempFile ("artwork"))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};
} // namespace

TEST (ArtworkGenerator, RedrawsTheCommittedPicturesByteForByte)
{
    const juce::File generator (SONARIUM_ARTWORK_GENERATOR);
    const juce::File committed (SONARIUM_COMMITTED_ARTWORK);
    ASSERT_TRUE (generator.existsAsFile()) << generator.getFullPathName();
    ASSERT_TRUE (committed.isDirectory()) << committed.getFullPathName();

    const ScratchFolder scratch;
    const auto& output = scratch.folder;
    ASSERT_TRUE (output.isDirectory());

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { generator.getFullPathName(), output.getFullPathName() }));
    const auto messages = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (generatorPatienceMs));
    ASSERT_EQ (process.getExitCode(), 0u) << messages;

    const auto drawn = pngNames (output);
    EXPECT_EQ (drawn, pngNames (committed)) << "the generator and resources/artwork hold different pictures";
    EXPECT_FALSE (drawn.empty());

    for (const auto& name : drawn)
    {
        juce::MemoryBlock fresh, stored;
        ASSERT_TRUE (output.getChildFile (name).loadFileAsData (fresh));
        if (! committed.getChildFile (name).loadFileAsData (stored))
            continue; // already reported as a different set of pictures
        EXPECT_TRUE (fresh == stored) << name << " differs from the generator's drawing: run tools/make-artwork";
    }
}
