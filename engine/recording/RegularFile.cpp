/*
 * Answers from a single stat call, without opening the file.
 */
#include "recording/RegularFile.h"

#include <sys/stat.h>

bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

    struct stat status;
    // A failed stat leaves status unset, so its result is tested first.
    return stat (path.toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}
