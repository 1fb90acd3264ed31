// Writes every picture the program embeds, as PNG files, into the folder named on the command line.
// Same program, same fonts: same bytes. tools/make-artwork builds and runs it; the pictures it
// writes are committed in resources/artwork/ and embedded by artwork/CMakeLists.txt.

#include "Pictures.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <exception>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: artwork-generator OUTPUT_FOLDER\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    try
    {
        for (const auto& picture : artwork::allPictures())
        {
            const auto image = picture.draw();
            if (image.getWidth() != picture.width || image.getHeight() != picture.height)
            {
                std::fprintf (stderr,
                              "%s is drawn %d x %d, not %d x %d\n",
                              picture.name,
                              image.getWidth(),
                              image.getHeight(),
                              picture.width,
                              picture.height);
                return 1;
            }

            const auto file = folder.getChildFile (juce::String (picture.name) + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            if (! out.openedOk() || ! png.writeImageToStream (image, out))
            {
                std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
        }
    }
    catch (const std::exception& failure)
    {
        // A missing font file, above all: the pictures would not be ours without it.
        std::fprintf (stderr, "artwork-generator: %s\n", failure.what());
        return 1;
    }
    return 0;
}
