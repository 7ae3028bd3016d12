#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace retrato
{
// A picture of what the plug-in did: the input's peaks in grey and the output's over them in lilac, one line per
// pixel column over the whole length, on a dB scale so that what a gate removes shows.
juce::Image dibuja (const juce::AudioBuffer<float>& entrada, const juce::AudioBuffer<float>& salida, int ancho,
                    int alto);
} // namespace retrato
