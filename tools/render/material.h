#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Demonstration material made in code, the same on every run.
namespace render
{
// Four bars of kick, snare and a tom fill over a noise floor, stereo.
juce::AudioBuffer<float> bucleBateria (double fs);

// Syllables of a formant-filtered pulse train, with pauses, over hiss and hum, mono.
juce::AudioBuffer<float> vozConRuido (double fs);
} // namespace render
