#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A decaying hit every 250 ms at 48 kHz over a noise floor, stereo: the gate and the bands keep moving.
inline juce::AudioBuffer<float> golpesSobreRuido (int largo)
{
    constexpr int kPeriodo = 12000;   // samples between hits
    constexpr double kCaida = 2400.0; // samples for the hit to fall by 1/e
    juce::AudioBuffer<float> senal (2, largo);
    juce::Random azar (3);
    for (int i = 0; i < largo; ++i)
    {
        const int fase = i % kPeriodo;
        const double golpe = std::exp (-fase / kCaida) * std::sin (0.02 * fase);
        for (int c = 0; c < 2; ++c)
            senal.setSample (c, i, (float)(0.5 * golpe + 0.001 * (azar.nextDouble() - 0.5)));
    }
    return senal;
}
