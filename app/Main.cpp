#include "recording/SRFile.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::printf ("KEVA Sonarium %s\n", SONARIUM_VERSION_STRING);
    std::printf ("The player window is not there yet: this build opens the recordings named on the "
                 "command line and prints what it reads from them.\n");

    for (int i = 1; i < argc; ++i)
    {
        try
        {
            SRFile file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i])));

            if (file.reader == nullptr)
            {
                std::printf ("%s: not a readable WAV file\n", argv[i]);
                continue;
            }

            const auto& info = file.info;
            std::printf ("%s: %s, %d channels, %.0f Hz, %d bits, %.3f s, format \"%s\", mic position \"%s\", "
                         "%d cue points\n",
                         argv[i],
                         info.path.toRawUTF8(),
                         info.numChannels,
                         info.sampleRate,
                         (int) info.bitsPerSample,
                         info.duration,
                         formatNames[info.format].toRawUTF8(),
                         micPositionNames[info.micPosition].toRawUTF8(),
                         (int) file.cuePoints.size());
        }
        catch (const std::exception& e)
        {
            std::printf ("%s: %s\n", argv[i], e.what());
        }
    }

    return 0;
}
