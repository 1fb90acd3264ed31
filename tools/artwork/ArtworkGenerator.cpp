// Writes every picture the program embeds, as PNG files, into the folder named on the command line.
// Same program, same fonts: same bytes. tools/make-artwork builds and runs it; the pictures it
// writes are committed in resources/artwork/ and embedded by artwork/CMakeLists.txt.

#include "Pictures.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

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

    for (const auto& picture : artwork::allPictures())
    {
        const auto image = picture.draw();
        jassert (image.getWidth() == picture.width && image.getHeight() == picture.height);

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
    return 0;
}
