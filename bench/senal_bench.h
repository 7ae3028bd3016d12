#pragma once

#include "tests/processor/procesador_prueba.h"

// What every whole-callback measurement feeds and how it sets the plug-in up, so that figures compare.
namespace senalBench
{
constexpr int kLargo = 48000; // samples: one second at 48 kHz, played in a loop

// A decaying hit every 250 ms over a noise floor: the gate and the bands keep moving.
inline juce::AudioBuffer<float> golpes()
{
    juce::AudioBuffer<float> senal (2, kLargo);
    juce::Random azar (3);
    for (int i = 0; i < kLargo; ++i)
    {
        const int fase = i % 12000;
        const double golpe = std::exp (-fase / 2400.0) * std::sin (0.02 * fase);
        for (int c = 0; c < 2; ++c)
            senal.setSample (c, i, (float)(0.5 * golpe + 0.001 * (azar.nextDouble() - 0.5)));
    }
    return senal;
}

// modo 0..3 as the Mode parameter, detector 0..2, eq on or off (four bands when on), BLEED 50 %.
inline void ajusta (VorkelAudioProcessor& p, int modo, int detector, bool eq)
{
    using prueba::pon;
    pon (p, pid::modo, (float)modo);
    pon (p, pid::detector, (float)detector);
    pon (p, pid::eqOn, eq ? 1.0f : 0.0f);
    pon (p, pid::eqGraves, 1.0f);
    pon (p, pid::eqAgudos, 1.0f);
    pon (p, pid::eqC1, 1.0f);
    pon (p, pid::eqC1Db, 6.0f);
    pon (p, pid::eqC2, 1.0f);
    pon (p, pid::eqC2Db, -6.0f);
    pon (p, pid::sangrado, 50.0f);
}

// Copies the next block of the looped signal into b, advancing pos.
inline void siguiente (const juce::AudioBuffer<float>& senal, juce::AudioBuffer<float>& b, int& pos)
{
    const int n = b.getNumSamples();
    if (pos + n > kLargo)
        pos = 0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        b.copyFrom (c, 0, senal, c % senal.getNumChannels(), pos, n);
    pos += n;
}
} // namespace senalBench
