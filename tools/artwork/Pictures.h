#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace artwork
{
/** One embedded picture: its file name (without ".png"), its size in pixels and the function that
    draws it. The name becomes the BinaryData symbol: "play" is BinaryData::play_png. */
struct Picture
{
    const char* name;
    int width;
    int height;
    juce::Image (*draw)();
};

/** Every picture the program embeds, in a fixed order. */
const std::vector<Picture>& allPictures();
} // namespace artwork
