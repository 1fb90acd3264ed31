#include "recording/SRFile.h"

#include <algorithm>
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

    // The cues of the range, renumbered from 1 and shifted to the new file's start. A cue's order
    // (its position in play order) is where it now lies: the written file has no playlist.
    struct KeptCue
    {
        juce::uint64 position;
    };
    std::vector<KeptCue> keptCues;
    std::unordered_map<int32_t, int> keptCueOf; // source identifier to the first kept cue with it

    for (const auto& cue : cuePoints)
    {
        if (cue.offset < startSample || cue.offset > endSample)
            continue;

        keptCueOf.emplace (cue.identifier, (int) keptCues.size());
        keptCues.push_back ({ (juce::uint64) (cue.offset - startSample) });
    }

    const auto retained = (int64_t) keptCues.size();

    // The labels follow their cues: each names its cue by identifier, so a label goes with a dropped
    // cue and a kept one takes its cue's new identifier; they are written in the order of the cues.
    const RecorderText::MetadataLookup lookup (source, "CueLabel");
    const auto declaredLabels = RecorderText::parseInteger (source.getValue ("NumCueLabels", "0"));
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

    // The source's keys, less the per-cue and per-label keys that the new cues and labels replace
    // or that go with dropped ones: the kept cues' ChunkID, ChunkStart and BlockStart stay as they
    // are, by index; keys past every cue and label the file describes stay too. Assembled in a hash
    // map: JUCE's key/value set searches linearly, and a file with thousands of cues carries six
    // keys per cue (40,000 cues took over a second per rewrite when they were copied and erased).
    const auto cueKeysEnd = (int64_t) cuePoints.size();
    const auto labelKeysEnd = juce::jmax (cueKeysEnd, sourceLabels);

    auto isReplaced = [&] (const juce::String& key)
    {
        static const char* const perCueKeys[] = {
            "Identifier", "Order", "ChunkID", "ChunkStart", "BlockStart", "Offset"
        };
        static const char* const rewrittenCueKeys[] = { "Identifier", "Order", "Offset" };
        static const char* const perLabelKeys[] = { "Identifier", "Text" };

        if (! key.startsWith ("Cue"))
            return false;

        const bool label = key.startsWith ("CueLabel");
        auto rest = key.getCharPointer() + (label ? 8 : 3);
        if (! rest.isDigit() || (*rest == '0' && (rest + 1).isDigit()))
            return false; // no index, or one written with leading zeros (never ours)

        int64_t index = 0;
        while (rest.isDigit() && index < labelKeysEnd)
            index = index * 10 + (int64_t) (rest.getAndAdvance() - '0');
        if (rest.isDigit())
            return false; // an index past every cue and label

        const juce::String suffix (rest);
        auto named = [&suffix] (const auto& names) {
            return std::any_of (std::begin (names),
                                std::end (names),
                                [&suffix] (const char* n) { return suffix == n; });
        };

        if (label)
            return index < labelKeysEnd && named (perLabelKeys);
        if (index < retained)
            return named (rewrittenCueKeys);
        return index < cueKeysEnd && named (perCueKeys);
    };

    std::unordered_map<juce::String, juce::String> result;
    const auto& keys = source.getAllKeys();
    const auto& values = source.getAllValues();
    result.reserve ((size_t) keys.size() + 8);

    for (int i = 0; i < keys.size(); ++i)
        if (! isReplaced (keys[i]))
            result[keys[i]] = values[i];

    result[codingHistoryKey] = rewriteCodingHistory (result[codingHistoryKey], target, recorderFile);
    result[descriptionKey] = rewriteDescription (result[descriptionKey], target, recorderFile);

    for (size_t i = 0; i < keptCues.size(); ++i)
    {
        const juce::String index ((int) i);
        const juce::String position (keptCues[i].position);
        result["Cue" + index + "Identifier"] = juce::String ((juce::uint32) (i + 1));
        result["Cue" + index + "Offset"] = position;
        result["Cue" + index + "Order"] = position;
    }

    result["NumCuePoints"] = juce::String ((int) retained);

    for (size_t j = 0; j < keptLabels.size(); ++j)
    {
        const auto prefix = "CueLabel" + juce::String ((int) j);
        result[prefix + "Identifier"] = juce::String (keptLabels[j].cue + 1);
        result[prefix + "Text"] = keptLabels[j].text;
    }

    result["NumCueLabels"] = juce::String ((int) keptLabels.size());

    juce::StringPairArray metadata (source.getIgnoresCase());
    metadata.addUnorderedMap (result);
    return metadata;
}
