// Opening recordings whose chunks claim (and hold) many entries, as the program opens them
// (constructing SRFile): the time and the peak memory above the process's own, for each kind of
// entry at 10^3 ... 10^7, and for a four-hour recording (an RF64 file of about 8 GB, sparse).
//
//   open-bench [FOLDER [KIND...]]
//                             writes each file into FOLDER (a temporary folder by default), opens
//                             it in a child process of its own and deletes it; prints one row a
//                             file. KIND: cues, loops, labels (labl), regions (ltxt), info, chunks
//                             (small chunks of a type the reader does not know), all (cues, loops,
//                             labels and info in one file) or rf64 (the four-hour recording); all
//                             of them by default
//   open-bench --open FILE    the child: opens FILE and prints "seconds peakKiB frames cues keys"
//   open-bench --write KIND COUNT FILE
//                             writes one of the files and keeps it, to look at its opening with a
//                             profiler
//
// A child that runs past the time limit or grows past the memory cap is killed; its row says so.
// Target: every file opens in under 0.5 s and under 64 MB above the process's own.

#include "ChunkFixtures.h"
#include "recording/SRFile.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr double timeLimitSeconds = 60.0;
constexpr long memoryCapKiB = 4L * 1024 * 1024; // the machine is shared: no child takes more
constexpr double targetSeconds = 0.5;
constexpr long targetKiB = 64L * 1024;
constexpr juce::int64 dataFrames = 4800;

/** Without a pid: the peak resident size of this process so far, from the kernel's high-water
    mark. With one: that process's resident size now (the parent samples it while it runs, to stop a
    child that grows past the cap). */
long peakResidentKiB (pid_t pid = 0)
{
    const auto status =
        juce::File (pid == 0 ? juce::String ("/proc/self/status") : "/proc/" + juce::String ((int) pid) + "/status")
            .loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith (pid == 0 ? "VmHWM:" : "VmRSS:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return -1;
}

int openInChild (const char* path)
{
    // SRFile prints every metadata key: that goes nowhere, the result line to the parent.
    const auto resultFd = dup (STDOUT_FILENO);

    if (resultFd < 0 || std::freopen ("/dev/null", "w", stdout) == nullptr)
        return 1;

    const auto before = peakResidentKiB();
    const auto start = std::chrono::steady_clock::now();
    const juce::File file { juce::String (path) };
    SRFile recording (file);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const auto after = peakResidentKiB();

    const auto frames = recording.reader != nullptr ? recording.reader->lengthInSamples : (juce::int64) -1;
    const auto keys = recording.reader != nullptr ? recording.reader->metadataValues.size() : 0;
    dprintf (resultFd,
             "%.4f %ld %lld %zu %d\n",
             seconds,
             after - before,
             (long long) frames,
             recording.cuePoints.size(),
             keys);
    return 0;
}

struct Result
{
    juce::String status; // "ok", "timeout", "memory", "failed"
    double seconds = 0.0;
    long kib = 0;
    juce::String detail;
};

Result runChild (const juce::File& file)
{
    int pipeFds[2];

    if (pipe (pipeFds) != 0)
        return { "failed", 0, 0, "pipe" };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeFds[0]);

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto path = file.getFullPathName();
    char* argv[] = { const_cast<char*> (self.toRawUTF8()),
                     const_cast<char*> ("--open"),
                     const_cast<char*> (path.toRawUTF8()),
                     nullptr };
    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    close (pipeFds[1]);

    if (spawned != 0)
    {
        close (pipeFds[0]);
        return { "failed", 0, 0, "spawn" };
    }

    const auto start = std::chrono::steady_clock::now();
    long peakSeen = 0;
    int status = 0;
    Result result;

    for (;;)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
            break;

        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        peakSeen = juce::jmax (peakSeen, peakResidentKiB (pid));

        if (elapsed > timeLimitSeconds || peakSeen > memoryCapKiB)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            close (pipeFds[0]);
            return { peakSeen > memoryCapKiB ? "memory" : "timeout", elapsed, peakSeen, {} };
        }

        constexpr int pollMilliseconds = 5;
        std::this_thread::sleep_for (std::chrono::milliseconds (pollMilliseconds));
    }

    char line[256] = {};
    const auto got = read (pipeFds[0], line, sizeof (line) - 1);
    close (pipeFds[0]);

    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0 || got <= 0)
        return { "failed", 0, peakSeen, "exit " + juce::String (status) };

    const auto fields = juce::StringArray::fromTokens (juce::String (line).trim(), " ", {});
    result.status = "ok";
    result.seconds = fields[0].getDoubleValue();
    result.kib = fields[1].getLargeIntValue();
    result.detail = "frames " + fields[2] + ", cues " + fields[3] + ", keys " + fields[4];
    return result;
}

//==============================================================================
using namespace ChunkFixtures;

std::vector<Chunk> chunksFor (const juce::String& kind, juce::int64 count)
{
    std::vector<Chunk> chunks { fmtChunk() };

    // The entries are written in full where their bytes decide the walk (list entries, chunk
    // headers); cue and loop bodies beyond the first thousand entries are holes.
    constexpr juce::int64 writtenEntries = 1000;
    const auto all = kind == "all";

    if (kind == "cues" || all)
        chunks.push_back (cueChunk ((juce::uint32) count, count, writtenEntries));

    if (kind == "loops" || all)
        chunks.push_back (samplerChunk ((juce::uint32) count, count, writtenEntries));

    if (kind == "labels" || all)
        chunks.push_back (adtlChunk (count));

    if (kind == "regions")
        chunks.push_back (adtlChunk (count, "ltxt"));

    if (kind == "info" || all)
        chunks.push_back (infoChunk (count));

    if (kind == "chunks")
    {
        auto filler = bytesChunk ("FLLR", std::string (2, '\0'));
        filler.repeat = count;
        chunks.push_back (filler);
    }

    chunks.push_back (dataChunk (dataFrames));
    return chunks;
}

bool meetsTarget (const Result& result)
{
    return result.status == "ok" && result.seconds < targetSeconds && result.kib < targetKiB;
}

void printRow (const juce::String& name, const juce::File& file, const Result& result)
{
    const auto megabytes = (double) file.getSize() / (1024.0 * 1024.0);
    const bool onTarget = meetsTarget (result);

    std::printf ("%-16s %10.1f  %-8s %9.3f %10.1f  %-4s %s\n",
                 name.toRawUTF8(),
                 megabytes,
                 result.status.toRawUTF8(),
                 result.seconds,
                 (double) result.kib / 1024.0,
                 onTarget ? "yes" : "NO",
                 result.detail.toRawUTF8());
    std::fflush (stdout);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc == 3 && juce::String (argv[1]) == "--open")
        return openInChild (argv[2]);

    if (argc == 5 && juce::String (argv[1]) == "--write")
        return writeWave (juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]),
                          chunksFor (argv[2], juce::String (argv[3]).getLargeIntValue()))
                   ? 0
                   : 1;

    const juce::StringArray allKinds { "cues", "loops", "labels", "regions", "info", "chunks", "all", "rf64" };
    juce::StringArray kinds;

    for (int i = 2; i < argc; ++i)
        kinds.add (argv[i]);

    if (kinds.isEmpty())
        kinds = allKinds;

    for (const auto& kind : kinds)
    {
        if (! allKinds.contains (kind))
        {
            std::fprintf (stderr,
                          "usage: open-bench [FOLDER [KIND...]] | open-bench --open FILE\n"
                          "       | open-bench --write KIND COUNT FILE\n");
            return 2;
        }
    }

    const auto folder = argc >= 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                  : juce::File::getSpecialLocation (juce::File::tempDirectory)
                                        .getChildFile ("open-bench-" + juce::String ((int) getpid()));
    folder.createDirectory();

    std::printf ("cores: %d; limits: %.0f s, %ld MB; target: under %.1f s and %ld MB\n",
                 juce::SystemStats::getNumCpus(),
                 timeLimitSeconds,
                 memoryCapKiB / 1024,
                 targetSeconds,
                 targetKiB / 1024);
    std::printf ("%-16s %10s  %-8s %9s %10s  %-4s %s\n",
                 "file",
                 "size MB",
                 "status",
                 "seconds",
                 "memory MB",
                 "met",
                 "read");

    bool allOnTarget = true;
    const auto file = folder.getChildFile ("open-bench.wav");

    auto run = [&] (const juce::String& name, const std::vector<Chunk>& chunks, bool rf64)
    {
        if (! writeWave (file, chunks, rf64))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            allOnTarget = false;
            return;
        }

        const auto result = runChild (file);
        printRow (name, file, result);
        allOnTarget = allOnTarget && meetsTarget (result);
        file.deleteFile();
    };

    for (const auto& kind : kinds)
    {
        if (kind == "rf64")
        {
            // Four hours at 48 kHz, four channels of 24 bits: the audio itself is a hole.
            constexpr juce::int64 fourHoursFrames = (juce::int64) fixtureRateHz * 4 * 3600;
            run ("4 h RF64", { fmtChunk(), dataChunk (fourHoursFrames, dataFrames) }, true);
            continue;
        }

        for (const juce::int64 count : { 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL })
            run (kind + " 10^" + juce::String (juce::String (count).length() - 1), chunksFor (kind, count), false);
    }

    if (argc < 2)
        folder.deleteRecursively();

    return allOnTarget ? 0 : 1;
}
