#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// What the art cache keeps: the panel art sets and the knob frames. Apart from the functions
// that fill them, so that the cache and those functions include these and not each other.
namespace sennwick::ui::art
{
struct FooterArt
{
    float scale = 1.0f;
    juce::Image footer, keyOpen, keyLoop, keyExport, play, time;
};

struct DeckArt
{
    float scale = 1.0f;
    juce::Image drawer, rows, rowsNotAvailable, lamp, meter, apply, chip, chipLamp;
};

struct HeaderArt
{
    float scale = 1.0f;
    juce::Image header, seat, cap, lamp;
    /** scene A, B, C, D, plots, stage, plan */
    std::array<juce::Image, 7> keys;
};

struct KeysArt
{
    float scale = 1.0f;
    juce::Image deck, jewel;
    /** Indexed row x 3 + column of "arc_<row><column>". */
    std::array<juce::Image, 6> arcs;
    /** lock, solo, room only */
    std::array<juce::Image, 3> keys;
};

struct KnobTier
{
    float tier = 1.0f;
    bool available = false;
};

struct KnobFrameEntry
{
    juce::String key;
    juce::Image image;
};

/** Most knob frames the cache keeps. */
inline constexpr int kKnobFrameCacheSize = 48;
} // namespace sennwick::ui::art
