#pragma once

#include "recording/SRFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The abstract player that the player view drives. Positions and lengths are in seconds.

    Threads: every operation is called on the message thread, except getNextAudioBlock, which the
    audio device's thread calls. */
class IMediaPlayer : public juce::AudioSource
{
public:
    /** Opens a file through the registered formats (at most 2 channels); not used by the program.
        [message thread] */
    virtual bool open (const juce::File& file, juce::String* errorText = nullptr) = 0;

    /** Stops playback and removes the source that open installed; not used by the program.
        [message thread] */
    virtual void close() = 0;

    /** True when a registered format claims the file's extension; not used by the program.
        [message thread] */
    virtual bool canOpen (const juce::File& file) = 0;

    /** A copy of the current recording's record; the defaults without one. [message thread] */
    virtual RecordingInfo getFileInfo() = 0;

    /** The current recording, or null. [message thread] */
    virtual SRFile* getCurrentFile() = 0;

    /** [message thread] */
    virtual void start() = 0;
    /** Returns once the device callback has faded the sound out (at most about 1 s). [message thread] */
    virtual void stop() = 0;
    /** [message thread] */
    virtual bool isPlaying() = 0;

    /** [message thread] */
    virtual void setTrimStart (double seconds) = 0;
    /** [message thread] */
    virtual double getTrimStart() = 0;
    /** [message thread] */
    virtual void setTrimEnd (double seconds) = 0;
    /** [message thread] */
    virtual double getTrimEnd() = 0;

    /** [message thread] */
    virtual double getCurrentPosition() = 0;
    /** [message thread] */
    virtual void setPosition (double seconds) = 0;
    /** [message thread] */
    virtual double getLengthInSeconds() = 0;
    /** The length in device samples; not used by the program. [message thread] */
    virtual juce::int64 getTotalLength() = 0;

    /** Not used by the program. [message thread] */
    virtual void setGain (float gain) = 0;
    /** Not used by the program. [message thread] */
    virtual float getGain() = 0;

    /** Writes the trimmed range rendered as the export format code says (3 binaural, 4 stereo,
        5 5.1, 6 custom stereo), asking the user for the destination. [message thread] */
    virtual void exportToFile (int formatCode, bool eqEnabled) = 0;

    /** Starts the rotation ramp towards these angles in degrees. [message thread] */
    virtual void setRotation (double roll, double pitch, double yaw) = 0;

    /** Starts the virtual microphones' ramps towards these directions in degrees. [message thread] */
    virtual void
        setCustomMicrophones (double leftAzimuth, double leftElevation, double rightAzimuth, double rightElevation) = 0;

    /** [message thread] */
    virtual void setSpatialEqEnabled (bool enabled) = 0;
    /** [message thread] */
    virtual bool isSpatialEqEnabled() = 0;
};
