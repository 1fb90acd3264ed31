#pragma once

// A stand-in for the desktop's opener (xdg-open), put first on PATH by the test: it records the
// arguments of every start, each exactly as it arrived, and opens nothing. Header only.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

class StandInOpener
{
public:
    /** Writes the stand-in into the folder and puts the folder first on this process's PATH, which
        programs started from here inherit. */
    explicit StandInOpener (const juce::File& folderToUse)
        : folder (folderToUse)
        , previousPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        folder.createDirectory();
        starts().createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        // Each start writes its arguments, every one ended by a NUL byte, to a file of its own,
        // renamed into place once complete.
        script.replaceWithText (
            "#!/bin/sh\n"
            "out='"
                + starts().getFullPathName()
                + "'\n"
                  "printf '%s\\0' \"$@\" > \"$out/.start-$$\" && mv \"$out/.start-$$\" \"$out/start-$$\"\n",
            false,
            false,
            "\n");
        script.setExecutePermission (true);
        setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~StandInOpener() { setenv ("PATH", previousPath.toRawUTF8(), 1); }

    StandInOpener (const StandInOpener&) = delete;
    StandInOpener& operator= (const StandInOpener&) = delete;

    /** Waits until the stand-in has been started one more time than before; the arguments of that
        start, or nothing when it was not started in time. */
    std::optional<juce::StringArray> waitForStart (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        for (;;)
        {
            for (const auto& start : starts().findChildFiles (juce::File::findFiles, false, "start-*"))
            {
                if (seen.contains (start.getFileName()))
                    continue;

                seen.add (start.getFileName());
                juce::MemoryBlock bytes;
                start.loadFileAsData (bytes);
                return splitAtNul (bytes);
            }

            if (juce::Time::getMillisecondCounter() >= end)
                return std::nullopt;

            juce::Thread::sleep (20);
        }
    }

    int numberOfStarts() const { return starts().findChildFiles (juce::File::findFiles, false, "start-*").size(); }

private:
    juce::File starts() const { return folder.getChildFile ("starts"); }

    static juce::StringArray splitAtNul (const juce::MemoryBlock& bytes)
    {
        juce::StringArray arguments;
        const auto* data = static_cast<const char*> (bytes.getData());
        size_t begin = 0;

        for (size_t i = 0; i < bytes.getSize(); ++i)
        {
            if (data[i] == '\0')
            {
                arguments.add (juce::String::fromUTF8 (data + begin, (int) (i - begin)));
                begin = i + 1;
            }
        }

        return arguments;
    }

    juce::File folder;
    juce::String previousPath;
    juce::StringArray seen; // the starts handed out already
};
