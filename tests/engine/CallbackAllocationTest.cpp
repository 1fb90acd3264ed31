// The device callback must never allocate: every heap allocation on the audio thread can wait on
// the allocator's lock. These tests count allocations (AllocationCounter.h) around each callback
// while the prepared player plays a recording at the buffer sizes and rates devices use: at the
// recording's own rate, and converted down and up.

#include "AllocationCounter.h"
#include "DecoderTestSupport.h"
#include "WavFixture.h"
#include "dsp/BlockDecoder.h"
#include "playback/AudioPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

TEST (AllocationCounterTest, SeesEveryAllocator)
{
    // A counter that missed an allocator would let the callback test pass on code that allocates.
    // The blocks go through a volatile pointer: the compiler may drop an allocation that is freed
    // unused.
    static void* volatile kept = nullptr;
    const std::pair<const char*, void (*)()> allocators[] = {
        { "malloc", [] { std::free (kept = std::malloc (100)); } },
        { "calloc", [] { std::free (kept = std::calloc (10, 10)); } },
        { "realloc", [] { std::free (kept = std::realloc (nullptr, 100)); } },
        { "aligned_alloc", [] { std::free (kept = aligned_alloc (64, 128)); } },
        { "posix_memalign",
          []
          {
              void* block = nullptr;
              if (posix_memalign (&block, 64, 128) == 0)
                  std::free (kept = block);
          } },
        { "new", [] { delete static_cast<int*> (kept = new int (1)); } },
        { "aligned new",
          [] { ::operator delete (kept = ::operator new (256, std::align_val_t (128)), std::align_val_t (128)); } },
        { "HeapBlock",
          []
          {
              juce::HeapBlock<float> block (100);
              kept = block.get();
          } },
        { "AudioBuffer", [] { juce::AudioBuffer<float> buffer (2, 100); } },
        { "String", [] { juce::String text ("a text long enough to need the heap"); } },
    };

    for (const auto& [name, allocate] : allocators)
    {
        const ScopedAllocationCount count;
        allocate();
        EXPECT_GE (count.allocations(), 1) << name;
    }

    const ScopedAllocationCount nothing;
    float onTheStack[64] = {};
    onTheStack[3] = 1.0f;
    EXPECT_EQ (nothing.allocations(), 0) << onTheStack[3];
}

namespace
{
constexpr double fileRate = 48000.0;

struct CallbackCase
{
    int channels;
    int bufferFrames;
    double deviceRate;
};

std::string caseName (const testing::TestParamInfo<CallbackCase>& info)
{
    const auto& c = info.param;
    return std::to_string (c.channels) + "Channels" + std::to_string (c.bufferFrames) + "Frames"
           + (c.deviceRate == fileRate ? "AtTheFilesRate" : "At" + std::to_string ((int) c.deviceRate) + "Hz");
}

void PrintTo (const CallbackCase& c, std::ostream* out)
{
    *out << c.channels << " channels, " << c.bufferFrames << " frames at " << c.deviceRate << " Hz";
}

class CallbackAllocationTest : public testing::TestWithParam<CallbackCase>
{
protected:
    void SetUp() override { decoderDelegate.store (&delegate); }
    void TearDown() override { decoderDelegate.store (nullptr); }

    TemporaryFolder folder;
    ModeDelegate delegate;
};
} // namespace

TEST_P (CallbackAllocationTest, NoCallbackAllocates)
{
    const auto& c = GetParam();

    WavFixture fixture;
    fixture.numChannels = c.channels;
    fixture.sampleRate = fileRate;
    fixture.numFrames = 96000;
    fixture.codingHistory = c.channels == 4 ? "Rec Mode=FuMa;" : "";
    fixture.signal = fixtureNoise;
    const auto file = fixture.writeTo (folder.file ("take.wav"));

    // As the main component does: the device opens (and prepares the player) before the first
    // recording is loaded.
    AudioPlayer player;
    prepareDecoderAndPlayer (player, c.bufferFrames, c.deviceRate);
    ASSERT_TRUE (player.loadFile (file));
    player.setSpatialEqEnabled (true);
    player.setTrimEnd (1.5); // it loops rather than reaching the end of the recording
    player.start();

    juce::AudioBuffer<float> device (6, c.bufferFrames);
    const int callbacks = juce::jmax (400, 48000 / c.bufferFrames);
    int allocatingCallbacks = 0;
    long allocations = 0;
    std::ostringstream first;

    for (int i = 0; i < callbacks; ++i)
    {
        // What the message thread does meanwhile: output modes, a seek, the trim range pulled in
        // (so that playback wraps at its end), a turn of the field.
        if (i % 50 == 10)
            delegate.mode.store ((i / 50) % 4);

        if (i % 97 == 30)
            player.setPosition (0.25);

        if (i == callbacks / 2)
        {
            player.setTrimStart (0.1);
            player.setTrimEnd (0.2);
        }

        if (i % 61 == 0)
            player.setRotation (i % 30, 5.0, 10.0);

        const ScopedAllocationCount count;
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, c.bufferFrames));
        const auto made = count.allocations();

        if (made > 0)
        {
            if (allocatingCallbacks == 0)
                first << "first in callback " << i << " (" << made << ")";

            ++allocatingCallbacks;
            allocations += made;
        }
    }

    EXPECT_EQ (allocations, 0) << allocatingCallbacks << " of " << callbacks << " callbacks allocated, " << allocations
                               << " allocations in all; " << first.str();
    EXPECT_TRUE (player.isPlaying());
}

INSTANTIATE_TEST_SUITE_P (DeviceBuffers,
                          CallbackAllocationTest,
                          testing::ValuesIn (
                              []
                              {
                                  std::vector<CallbackCase> cases;

                                  for (const int channels : { 4, 2 })
                                      for (const int frames : { 1, 63, 64, 65, 480, 512, 2048 })
                                          for (const double rate : { fileRate, 44100.0, 88200.0 })
                                              cases.push_back ({ channels, frames, rate });

                                  return cases;
                              }()),
                          caseName);
