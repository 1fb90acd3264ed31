#include "recording/SRFile.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

namespace
{
constexpr const char* codingHistoryKey = "bwav coding history";
constexpr const char* descriptionKey = "bwav description";
constexpr const char* recorderName = "R5-TX";

/** Width of the recorder's own format field: it pads the name and its ";" with blanks to this. */
constexpr int recorderFormatFieldWidth = 13;

juce::String formatFieldText (int target, bool recorderFile)
{
    // Custom stereo is written as plain stereo.
    const auto code = target == SourceFormat::customStereo ? SourceFormat::stereo : target;
    auto text = formatNames[juce::jlimit (0, SourceFormat::numFormats - 1, code)] + ";";

    if (recorderFile)
        text = text.paddedRight (' ', recorderFormatFieldWidth);

    return text;
}

juce::String rewriteCodingHistory (juce::String history, int target, bool recorderFile)
{
    const juce::String key (recorderFile ? "Rec Mode=" : "Ambisonics=");
    const auto keyStart = history.indexOf (key);

    if (keyStart >= 0)
    {
        const auto valueStart = keyStart + key.length();
        const auto separator = history.indexOf (valueStart, ";");
        auto sectionEnd = valueStart;

        // Without a ";" the new value goes in front of the old one, which stays.
        if (separator >= 0)
        {
            sectionEnd = separator + 1;

            while (sectionEnd < history.length() && history[sectionEnd] == ' ')
                ++sectionEnd;
        }

        history = history.replaceSection (valueStart, sectionEnd - valueStart, formatFieldText (target, recorderFile));
    }

    constexpr int modeFieldLength = 7;
    const auto modeStart = history.indexOf ("M=");

    if (modeStart >= 0)
    {
        const bool multichannel =
            target == SourceFormat::fuMa || target == SourceFormat::ambiX || target == SourceFormat::surround;
        history = history.replaceSection (modeStart + 2, modeFieldLength, multichannel ? "multi ," : "stereo,");
    }

    return history;
}

juce::StringArray numberedTracks (const juce::String& prefix, int count)
{
    juce::StringArray lines;

    for (int i = 1; i <= count; ++i)
        lines.add (prefix + "TRK" + juce::String (i) + "=Tr" + juce::String (i));

    return lines;
}

juce::StringArray trackList (int target, bool recorderFile, bool prefixed)
{
    const bool twoChannel =
        target == SourceFormat::binaural || target == SourceFormat::stereo || target == SourceFormat::customStereo;
    const juce::String prefix (prefixed ? "q" : "");

    if (target == SourceFormat::surround)
        return numberedTracks (prefix, 6);

    if (recorderFile)
    {
        if (twoChannel)
            return { "qTRK1=TrL", "qTRK2=TrR" };

        if (target == SourceFormat::ambiX)
            return { "qTRK1=W", "qTRK2=Y", "qTRK3=Z", "qTRK4=X" };

        return { "qTRK1=W", "qTRK2=X", "qTRK3=Y", "qTRK4=Z" };
    }

    if (twoChannel)
        return { prefix + "TRKL=TrL", prefix + "TRKR=TrR" };

    return numberedTracks (prefix, 4);
}

juce::String rewriteDescription (juce::String description, int target, bool recorderFile)
{
    bool prefixed = true;
    auto listStart = description.indexOf ("qTRK");

    if (listStart < 0)
    {
        prefixed = false;
        listStart = description.indexOf ("TRK");
    }

    if (listStart < 0)
        return description;

    const auto noteStart = description.indexOf (listStart, prefixed ? "qNOTE" : "NOTE");

    if (noteStart < 0)
        return description;

    const auto list = trackList (target, recorderFile, prefixed).joinIntoString ("\r\n") + "\r\n";
    return description.replaceSection (listStart, noteStart - listStart, list);
}
} // namespace

juce::StringPairArray SRFile::createMetadata (int target, uint64_t startSample, uint64_t endSample) const
{
    jassert (reader != nullptr);
    const auto& source = reader->metadataValues;
    const bool recorderFile = info.originator.contains (recorderName);

    // The result is assembled in maps, since JUCE's key/value set searches linearly and a file with
    // thousands of cues carries tens of keys per cue. The reader's keys and ours are spelled alike.
    std::map<juce::String, juce::String> result;
    const auto& keys = source.getAllKeys();
    const auto& values = source.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
        result[keys[i]] = values[i];

    result[codingHistoryKey] = rewriteCodingHistory (result[codingHistoryKey], target, recorderFile);
    result[descriptionKey] = rewriteDescription (result[descriptionKey], target, recorderFile);

    // The cues of the range, renumbered from 1 and shifted to the new file's start. A cue's order
    // (its position in play order) is where it now lies: the written file has no playlist.
    std::unordered_map<int32_t, int> keptCueOf; // source identifier to the first kept cue with it
    int retained = 0;

    for (const auto& cue : cuePoints)
    {
        if (cue.offset < startSample || cue.offset > endSample)
            continue;

        const juce::String index (retained);
        keptCueOf.emplace (cue.identifier, retained);
        ++retained;
        const juce::String position ((juce::uint64) (cue.offset - startSample));
        result["Cue" + index + "Identifier"] = juce::String ((juce::uint32) retained);
        result["Cue" + index + "Offset"] = position;
        result["Cue" + index + "Order"] = position;
    }

    result["NumCuePoints"] = juce::String (retained);

    // The labels follow their cues: each names its cue by identifier, so a label goes with a dropped
    // cue and a kept one takes its cue's new identifier; they are written in the order of the cues.
    const RecorderText::MetadataLookup lookup (source);
    const auto declaredLabels = RecorderText::parseInteger (lookup.get ("NumCueLabels", "0"));
    struct KeptLabel
    {
        int cue;
        juce::String text;
    };
    std::vector<KeptLabel> keptLabels;
    int64_t sourceLabels = 0;

    // Only the labels the file describes (a damaged count could claim billions).
    for (; sourceLabels < declaredLabels; ++sourceLabels)
    {
        const auto prefix = "CueLabel" + juce::String (sourceLabels);

        if (! lookup.contains (prefix + "Identifier"))
            break;

        const auto identifier =
            (int32_t) (uint32_t) RecorderText::parseInteger (lookup.get (prefix + "Identifier", "0"));
        const auto cue = keptCueOf.find (identifier);

        if (cue != keptCueOf.end())
            keptLabels.push_back ({ cue->second, lookup.get (prefix + "Text", {}) });
    }

    std::stable_sort (keptLabels.begin(),
                      keptLabels.end(),
                      [] (const KeptLabel& a, const KeptLabel& b) { return a.cue < b.cue; });

    for (size_t j = 0; j < keptLabels.size(); ++j)
    {
        const auto prefix = "CueLabel" + juce::String ((int) j);
        result[prefix + "Identifier"] = juce::String (keptLabels[j].cue + 1);
        result[prefix + "Text"] = keptLabels[j].text;
    }

    result["NumCueLabels"] = juce::String ((int) keptLabels.size());

    static const char* const perCueKeys[] = { "Identifier", "Order", "ChunkID", "ChunkStart", "BlockStart", "Offset" };
    static const char* const perLabelKeys[] = { "Identifier", "Text" };

    for (auto i = (size_t) retained; i < cuePoints.size(); ++i)
        for (auto* name : perCueKeys)
            result.erase ("Cue" + juce::String ((juce::uint64) i) + name);

    const auto labelKeysToRemove = juce::jmax ((int64_t) cuePoints.size(), sourceLabels);

    for (auto j = (int64_t) keptLabels.size(); j < labelKeysToRemove; ++j)
        for (auto* name : perLabelKeys)
            result.erase ("CueLabel" + juce::String (j) + name);

    juce::StringPairArray metadata (source.getIgnoresCase());
    metadata.addMap (result);
    return metadata;
}
