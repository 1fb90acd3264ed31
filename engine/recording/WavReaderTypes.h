#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

// What JUCE 7's WAV reader reads of a file (the chunk types it knows, the INFO entry types whose
// text it reads), and a window on a file's bytes to read chunk headers through. For the chunk
// walks of WavChunks.cpp only.

namespace WavChunks::ReaderMirror
{
inline bool idEquals (const char* bytes, const char* chunkId)
{
    return std::memcmp (bytes, chunkId, 4) == 0;
}

/** A four-character id as the little-endian number the file's bytes read as. */
constexpr juce::uint32 fourcc (const char* id)
{
    return (juce::uint32) (unsigned char) id[0] | ((juce::uint32) (unsigned char) id[1] << 8)
           | ((juce::uint32) (unsigned char) id[2] << 16) | ((juce::uint32) (unsigned char) id[3] << 24);
}

inline juce::uint32 readLittleEndian32 (const char* bytes)
{
    return juce::ByteOrder::littleEndianInt (bytes);
}

inline constexpr juce::int64 riffHeaderBytes = 12;
inline constexpr juce::int64 chunkHeaderBytes = 8;

/** The file's bytes at any position, read through a window of them: the walk reads a few
    bytes at a time, millions of times in a file of many small chunks. */
class Window
{
public:
    explicit Window (juce::InputStream& sourceToRead)
        : source (sourceToRead)
        , totalLength (sourceToRead.getTotalLength())
    {
        bytes.malloc (windowBytes);
    }

    juce::int64 getTotalLength() const { return totalLength; }

    /** Copies the bytes at a position; false when the file does not hold them all. */
    bool read (juce::int64 position, char* destination, int numBytes)
    {
        jassert (numBytes <= windowBytes);

        if (position < 0 || position + numBytes > totalLength)
            return false;

        if (position < start || position + numBytes > start + filled)
        {
            start = position;
            filled = source.setPosition (position) ? juce::jmax (0, source.read (bytes, windowBytes)) : 0;

            if (numBytes > filled)
                return false;
        }

        std::memcpy (destination, bytes + (position - start), (size_t) numBytes);
        return true;
    }

    /** A little-endian 32-bit field as the reader's readInt gives it: zero when the file holds
        fewer than four bytes there. */
    juce::uint32 read32 (juce::int64 position)
    {
        char field[4];
        return read (position, field, 4) ? readLittleEndian32 (field) : 0;
    }

    juce::int64 read64 (juce::int64 position)
    {
        char field[8];
        return read (position, field, 8) ? (juce::int64) juce::ByteOrder::littleEndianInt64 (field) : 0;
    }

private:
    static constexpr int windowBytes = 64 * 1024;

    juce::InputStream& source;
    const juce::int64 totalLength;
    juce::HeapBlock<char> bytes;
    juce::int64 start = 0;
    int filled = 0;
};

/** The chunk types whose cost in JUCE's reader grows with what they hold, each with its own
    count of chunks shown. LIST chunks count by their list type: "info" and "INFO" walk alike,
    and all the other list types cost the reader a read of four bytes. */
enum Kind
{
    formatKind,
    dataKind,
    bextKind,
    samplerKind,
    instrumentKind,
    cueKind,
    infoListKind,
    adtlListKind,
    otherListKind,
    acidKind,
    tracktionKind,
    axmlKind,
    ixmlKind,
    numKinds,
    unknownKind = numKinds
};

/** The types JUCE's reader reads (any other type with a length of zero ends its walk). */
inline Kind kindOf (juce::uint32 id, juce::uint32 listType)
{
    switch (id)
    {
        case fourcc ("fmt "):
            return formatKind;
        case fourcc ("data"):
            return dataKind;
        case fourcc ("bext"):
            return bextKind;
        case fourcc ("smpl"):
            return samplerKind;
        case fourcc ("inst"):
        case fourcc ("INST"):
            return instrumentKind;
        case fourcc ("cue "):
            return cueKind;
        case fourcc ("acid"):
            return acidKind;
        case fourcc ("Trkn"):
            return tracktionKind;
        case fourcc ("axml"):
            return axmlKind;
        case fourcc ("iXML"):
            return ixmlKind;
        case fourcc ("LIST"):
            if (listType == fourcc ("INFO") || listType == fourcc ("info"))
                return infoListKind;

            return listType == fourcc ("adtl") ? adtlListKind : otherListKind;
        default:
            return unknownKind;
    }
}

/** True for the INFO entry types whose text the reader reads (it compares them with its own
    upper-case names, the file's characters made upper case). */
inline bool isInfoTypeTheReaderReads (juce::uint32 type)
{
    static const char* const readerTypes[] = {
        juce::WavAudioFormat::riffInfoArchivalLocation,
        juce::WavAudioFormat::riffInfoArtist,
        juce::WavAudioFormat::riffInfoBaseURL,
        juce::WavAudioFormat::riffInfoCinematographer,
        juce::WavAudioFormat::riffInfoComment,
        juce::WavAudioFormat::riffInfoComments,
        juce::WavAudioFormat::riffInfoComment2,
        juce::WavAudioFormat::riffInfoCommissioned,
        juce::WavAudioFormat::riffInfoCopyright,
        juce::WavAudioFormat::riffInfoCostumeDesigner,
        juce::WavAudioFormat::riffInfoCountry,
        juce::WavAudioFormat::riffInfoCropped,
        juce::WavAudioFormat::riffInfoDateCreated,
        juce::WavAudioFormat::riffInfoDateTimeOriginal,
        juce::WavAudioFormat::riffInfoDefaultAudioStream,
        juce::WavAudioFormat::riffInfoDimension,
        juce::WavAudioFormat::riffInfoDirectory,
        juce::WavAudioFormat::riffInfoDistributedBy,
        juce::WavAudioFormat::riffInfoDotsPerInch,
        juce::WavAudioFormat::riffInfoEditedBy,
        juce::WavAudioFormat::riffInfoEighthLanguage,
        juce::WavAudioFormat::riffInfoEncodedBy,
        juce::WavAudioFormat::riffInfoEndTimecode,
        juce::WavAudioFormat::riffInfoEngineer,
        juce::WavAudioFormat::riffInfoFifthLanguage,
        juce::WavAudioFormat::riffInfoFirstLanguage,
        juce::WavAudioFormat::riffInfoFourthLanguage,
        juce::WavAudioFormat::riffInfoGenre,
        juce::WavAudioFormat::riffInfoKeywords,
        juce::WavAudioFormat::riffInfoLanguage,
        juce::WavAudioFormat::riffInfoLength,
        juce::WavAudioFormat::riffInfoLightness,
        juce::WavAudioFormat::riffInfoLocation,
        juce::WavAudioFormat::riffInfoLogoIconURL,
        juce::WavAudioFormat::riffInfoLogoURL,
        juce::WavAudioFormat::riffInfoMedium,
        juce::WavAudioFormat::riffInfoMoreInfoBannerImage,
        juce::WavAudioFormat::riffInfoMoreInfoBannerURL,
        juce::WavAudioFormat::riffInfoMoreInfoText,
        juce::WavAudioFormat::riffInfoMoreInfoURL,
        juce::WavAudioFormat::riffInfoMusicBy,
        juce::WavAudioFormat::riffInfoNinthLanguage,
        juce::WavAudioFormat::riffInfoNumberOfParts,
        juce::WavAudioFormat::riffInfoOrganisation,
        juce::WavAudioFormat::riffInfoPart,
        juce::WavAudioFormat::riffInfoProducedBy,
        juce::WavAudioFormat::riffInfoProductName,
        juce::WavAudioFormat::riffInfoProductionDesigner,
        juce::WavAudioFormat::riffInfoProductionStudio,
        juce::WavAudioFormat::riffInfoRate,
        juce::WavAudioFormat::riffInfoRated,
        juce::WavAudioFormat::riffInfoRating,
        juce::WavAudioFormat::riffInfoRippedBy,
        juce::WavAudioFormat::riffInfoSecondaryGenre,
        juce::WavAudioFormat::riffInfoSecondLanguage,
        juce::WavAudioFormat::riffInfoSeventhLanguage,
        juce::WavAudioFormat::riffInfoSharpness,
        juce::WavAudioFormat::riffInfoSixthLanguage,
        juce::WavAudioFormat::riffInfoSoftware,
        juce::WavAudioFormat::riffInfoSoundSchemeTitle,
        juce::WavAudioFormat::riffInfoSource,
        juce::WavAudioFormat::riffInfoSourceFrom,
        juce::WavAudioFormat::riffInfoStarring_ISTR,
        juce::WavAudioFormat::riffInfoStarring_STAR,
        juce::WavAudioFormat::riffInfoStartTimecode,
        juce::WavAudioFormat::riffInfoStatistics,
        juce::WavAudioFormat::riffInfoSubject,
        juce::WavAudioFormat::riffInfoTapeName,
        juce::WavAudioFormat::riffInfoTechnician,
        juce::WavAudioFormat::riffInfoThirdLanguage,
        juce::WavAudioFormat::riffInfoTimeCode,
        juce::WavAudioFormat::riffInfoTitle,
        juce::WavAudioFormat::riffInfoTrackNo,
        juce::WavAudioFormat::riffInfoTrackNumber,
        juce::WavAudioFormat::riffInfoURL,
        juce::WavAudioFormat::riffInfoVegasVersionMajor,
        juce::WavAudioFormat::riffInfoVegasVersionMinor,
        juce::WavAudioFormat::riffInfoVersion,
        juce::WavAudioFormat::riffInfoWatermarkURL,
        juce::WavAudioFormat::riffInfoWrittenBy,
        juce::WavAudioFormat::riffInfoYear,
    };

    juce::juce_wchar upper[4];

    for (int i = 0; i < 4; ++i)
        upper[i] = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) ((type >> (8 * i)) & 0xff));

    for (const auto* name : readerTypes)
        if (std::equal (upper, upper + 4, name, [] (juce::juce_wchar c, char n) { return c == (juce::juce_wchar) n; }))
            return true;

    return false;
}

} // namespace WavChunks::ReaderMirror
