#pragma once

#include "recording/SRFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The abstract player that the player view drives. Positions and lengths are in seconds.
    Every operation runs on the message thread; getNextAudioBlock on the audio thread. */
class IMediaPlayer : public juce::AudioSource
{
public:
    /** Opens a file through the registered formats (at most 2 channels); not used by the program. */
    virtual bool open (const juce::File& file, juce::String* errorText = nullptr) = 0;
    virtual void close() = 0;
    virtual bool canOpen (const juce::File& file) = 0;

    /** A copy of the current recording's record; the defaults without one. */
    virtual RecordingInfo getFileInfo() = 0;
    virtual SRFile* getCurrentFile() = 0;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() = 0;

    virtual void setTrimStart (double seconds) = 0;
    virtual double getTrimStart() = 0;
    virtual void setTrimEnd (double seconds) = 0;
    virtual double getTrimEnd() = 0;

    virtual double getCurrentPosition() = 0;
    virtual void setPosition (double seconds) = 0;
    virtual double getLengthInSeconds() = 0;
    virtual juce::int64 getTotalLength() = 0;

    virtual void setGain (float gain) = 0;
    virtual float getGain() = 0;

    /** Writes the trimmed range rendered as the export format code says (3 binaural, 4 stereo,
        5 5.1, 6 custom stereo), asking the user for the destination. */
    virtual void exportToFile (int formatCode, bool eqEnabled) = 0;

    /** Starts the rotation ramp towards these angles in degrees. */
    virtual void setRotation (double roll, double pitch, double yaw) = 0;

    /** Starts the virtual microphones' ramps towards these directions in degrees. */
    virtual void
        setCustomMicrophones (double leftAzimuth, double leftElevation, double rightAzimuth, double rightElevation) = 0;

    virtual void setSpatialEqEnabled (bool enabled) = 0;
    virtual bool isSpatialEqEnabled() = 0;
};
