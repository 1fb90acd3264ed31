/*
 * Builds and shows a read-only sheet of facts about one recording. showFileInfoDialog takes the
 * record of the player's open file and passes it to createFor, which checks the path, places the
 * labels and fills them once; the finished content then goes to a dialog that owns it. Name,
 * folder, creation time and size come from the file itself, the other facts from the record.
 * Folder and note are not labels but strings that paint draws, so they must be set before the
 * first paint.
 */
#include "dialogs/MediaInfoComponent.h"

#include "panels/TimeFormat.h"
#include "recording/RegularFile.h"
#include "theme/Fonts.h"
#include "theme/ThemeColours.h"

#include <cmath>

namespace
{
const juce::Colour dialogBackground = ThemeColours::field;
const juce::Colour captionColour = ThemeColours::accent;
const juce::Colour valueColour = ThemeColours::text;

// Captions span x 15 to 115 and values 144 to 519, which leaves 18 pixels free at the right of the
// 537 wide content.
constexpr int captionX = 15;
constexpr int valueX = 144;
constexpr int captionWidth = 100;
constexpr int valueWidth = 375;
constexpr int labelHeight = 16;

// Rows, by their y.
constexpr int fileNameY = 51;
constexpr int whereY = 83;
constexpr int createdY = 135;
constexpr int fileSizeY = 169;
constexpr int lengthY = 202;
constexpr int sampleRateY = 253;
constexpr int bitDepthY = 286;
constexpr int audioFormatY = 320;
constexpr int micPositionY = 352;
constexpr int noteY = 403;

// The two painted rows: the folder and the note may take two lines.
constexpr float paintedTextSize = 14.0f;
// Room for two lines, and just short enough for the rows: the folder text covers y 83 to 133 and
// the next row starts at 135. A taller box would run into it.
constexpr int paintedTextHeight = 50;
constexpr int paintedTextMaxLines = 2;
// A scale of 1 keeps the letters at full width, so a long text is not squeezed to fit.
constexpr float paintedTextMinimumScale = 1.0f;

constexpr const char* createdPattern = "%Y/%m/%d    %H:%M:%S";
// Turns 44100 Hz into 44.1 for display.
constexpr double kilohertzPerHertz = 0.001;

/** The name in a table for a code, the table's last ("Unknown") entry for a code outside it. */
template <size_t size>
const juce::String& nameOf (const juce::String (&names)[size], int code)
{
    // The sign is tested before the cast, since a negative code would become a huge index. In a
    // table of four names, codes 0 to 3 pick their own entry, while -1 and 4 both pick entry 3.
    return names[code >= 0 && code < (int) size ? (size_t) code : size - 1];
}
} // namespace

MediaInfoComponent::MediaInfoComponent() = default;

MediaInfoComponent::~MediaInfoComponent() = default;

// Captions are bold and right-aligned, values plain and left-aligned, so the two columns face each
// other across the gap. The position is in the parent's coordinates. The parent does not take
// ownership of the label, which is why the labels are members of the content.
void MediaInfoComponent::addInfoLabel (juce::Component& parent,
                                       juce::Label& label,
                                       const juce::String& text,
                                       int x,
                                       int y,
                                       bool isValue)
{
    label.setFont (makeLabelFont (isValue ? juce::Font::plain : juce::Font::bold));
    label.setColour (juce::Label::textColourId, isValue ? valueColour : captionColour);
    label.setJustificationType (isValue ? juce::Justification::centredLeft : juce::Justification::centredRight);
    label.setBounds (x, y, isValue ? valueWidth : captionWidth, labelHeight);
    label.setText (text, juce::dontSendNotification);
    label.setEditable (false, false, false);
    parent.addAndMakeVisible (label);
}

std::unique_ptr<MediaInfoComponent> MediaInfoComponent::createFor (const RecordingInfo& info)
{
    // juce::File expects an absolute path and would otherwise resolve the text against the current
    // folder, so the test comes before the File is made.
    if (info.path.isEmpty() || ! juce::File::isAbsolutePath (info.path))
        return nullptr;

    const juce::File file (info.path);

    if (! isRegularFile (file))
        return nullptr;

    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<MediaInfoComponent> content (new MediaInfoComponent());
    auto& c = *content;

    // The table holds references to the content's own labels and is needed only while they are set
    // up. A new row needs an entry here and, unless its value is painted, one in the table of
    // values.
    const struct
    {
        juce::Label& label;
        const char* text;
        int y;
    } captions[] = {
        { c.fileNameCaption, "FILE NAME", fileNameY },
        { c.whereCaption, "WHERE", whereY },
        { c.createdCaption, "CREATED", createdY },
        { c.fileSizeCaption, "FILE SIZE", fileSizeY },
        { c.lengthCaption, "LENGTH", lengthY },
        { c.sampleRateCaption, "SAMPLE RATE", sampleRateY },
        { c.bitDepthCaption, "BIT DEPTH", bitDepthY },
        { c.audioFormatCaption, "AUDIO FORMAT", audioFormatY },
        { c.micPositionCaption, "MIC POSITION", micPositionY },
        { c.noteCaption, "NOTE", noteY },
    };

    for (const auto& caption : captions)
        addInfoLabel (c, caption.label, juce::translate (caption.text), captionX, caption.y, false);

    // WHERE and NOTE are left out because paint draws their values.
    const struct
    {
        juce::Label& label;
        int y;
    } values[] = {
        { c.fileNameValue, fileNameY },       { c.createdValue, createdY },         { c.fileSizeValue, fileSizeY },
        { c.lengthValue, lengthY },           { c.sampleRateValue, sampleRateY },   { c.bitDepthValue, bitDepthY },
        { c.audioFormatValue, audioFormatY }, { c.micPositionValue, micPositionY },
    };

    // The values are added empty and get their texts below.
    for (const auto& value : values)
        addInfoLabel (c, value.label, {}, valueX, value.y, true);

    // The creation time and the size are what the file system says now; a file removed since the
    // check above gives the time 0 and 0 bytes.
    c.fileNameValue.setText (file.getFileName(), juce::dontSendNotification);
    c.folderText = file.getParentDirectory().getFullPathName();
    c.createdValue.setText (file.getCreationTime().formatted (createdPattern), juce::dontSendNotification);
    c.fileSizeValue.setText (juce::File::descriptionOfSizeInBytes (file.getSize()), juce::dontSendNotification);
    c.lengthValue.setText (formatTime (info.duration), juce::dontSendNotification);
    c.sampleRateValue.setText (juce::String (info.sampleRate * kilohertzPerHertz) + " kHz", juce::dontSendNotification);
    c.bitDepthValue.setText (juce::String ((int) info.bitsPerSample) + "-Bit", juce::dontSendNotification);
    c.audioFormatValue.setText (nameOf (formatNames, info.format), juce::dontSendNotification);
    c.micPositionValue.setText (nameOf (micPositionNames, info.micPosition), juce::dontSendNotification);
    c.noteText = info.note;

    // Kept for mouseDown, which may run long after the record passed in has gone.
    c.shownFile = file;

    // A press on the name goes through the label to mouseDown.
    c.fileNameValue.setInterceptsMouseClicks (false, false);

    c.setSize (contentWidth, contentHeight);
    return content;
}

void MediaInfoComponent::mouseDown (const juce::MouseEvent& event)
{
    // The position is converted to this component's coordinates, because the label's bounds are
    // given in them. The whole label area reacts, 375 by 16 pixels, not just the letters. An empty
    // revealFile makes the press do nothing.
    if (fileNameValue.getBounds().contains (event.getEventRelativeTo (this).getPosition()) && revealFile)
        revealFile (shownFile);
}

// Draws only the two long texts; the background is the dialog window's own colour.
void MediaInfoComponent::paint (juce::Graphics& g)
{
    g.setFont (makeFont (juce::Font::plain, paintedTextSize));
    g.setColour (valueColour);

    const auto drawRow = [&] (const juce::String& text, int y)
    {
        g.drawFittedText (text,
                          juce::Rectangle<int> (valueX, y, valueWidth, paintedTextHeight),
                          juce::Justification::topLeft,
                          paintedTextMaxLines,
                          paintedTextMinimumScale);
    };

    drawRow (folderText, whereY);
    drawRow (noteText, noteY);
}

// Nothing to lay out: createFor gives the labels fixed bounds and the dialog cannot be resized.
void MediaInfoComponent::resized() {}

//==============================================================================
void showFileInfoDialog (IMediaPlayer& player)
{
    if (player.getCurrentFile() == nullptr)
        return;

    // Null when the file has been moved or deleted since the player opened it; no dialog appears
    // then.
    auto content = MediaInfoComponent::createFor (player.getFileInfo());

    if (content == nullptr)
        return;

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate ("File Info");
    options.dialogBackgroundColour = dialogBackground;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.escapeKeyTriggersCloseButton = true;
    options.componentToCentreAround = nullptr;
    // Ownership passes from the unique_ptr to the dialog, so content is null from here on.
    options.content.setOwned (content.release());
    options.launchAsync();
}
