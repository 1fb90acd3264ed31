#pragma once

#include "platform/DesktopOpener.h"
#include "playback/IMediaPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The content of the File Info dialog: the facts of one recording (file name, folder, creation
    time, size, length, sample rate, bit depth, format, microphone position, note), read once when
    the dialog opens and never changed while it is open. A press on the file name reveals the file
    in the file manager.

    Threads: [message thread]. */
class MediaInfoComponent : public juce::Component
{
public:
    static constexpr int contentWidth = 537;
    static constexpr int contentHeight = 480;

    /** The content for the recording that the record describes, filled from it and from the file
        system; null when its path is empty, names no existing file or names a folder. */
    static std::unique_ptr<MediaInfoComponent> createFor (const RecordingInfo& info);

    /** Sets one caption (isValue false) or value label up and adds it to the parent, visible. */
    static void addInfoLabel (juce::Component& parent,
                              juce::Label& label,
                              const juce::String& text,
                              int x,
                              int y,
                              bool isValue);

    ~MediaInfoComponent() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // What the dialog shows, set once by createFor.
    juce::Label fileNameCaption, whereCaption, createdCaption, fileSizeCaption, lengthCaption, sampleRateCaption,
        bitDepthCaption, audioFormatCaption, micPositionCaption, noteCaption;

    /** Painted in the WHERE and NOTE rows, where a text may take two lines. */
    juce::String folderText;
    juce::String noteText;

    juce::Label fileNameValue, createdValue, fileSizeValue, lengthValue, sampleRateValue, bitDepthValue,
        audioFormatValue, micPositionValue;

    /** The recording's file, revealed by a press on its name. */
    juce::File shownFile;

    /** What a press on the file name does with shownFile: shows it in the file manager. */
    std::function<void (const juce::File&)> revealFile = [] (const juce::File& file)
    { DesktopOpener::revealInFileManager (file); };

private:
    MediaInfoComponent();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaInfoComponent)
};

/** The File Info command: shows the facts of the player's open recording in a modal dialog and
    returns at once (the dialog owns its content and deletes it when it closes). Does nothing when
    the player has no recording or its path no longer names an existing file. [message thread] */
void showFileInfoDialog (IMediaPlayer& player);
