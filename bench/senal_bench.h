#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// What every whole-callback measurement feeds and how it sets the plug-in up, so that figures compare. It sets
// parameters by name and text, as a host does, so the same settings reach our processor in process and the built
// module hosted through the framework.
namespace senalBench
{
constexpr double kFs = 48000.0; // Hz
constexpr int kLargo = 48000;   // samples: one second at 48 kHz, played in a loop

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

// Sets the parameter of that name from its text; false when the processor has no such parameter.
inline bool ponTexto (juce::AudioProcessor& p, const juce::String& nombre, const juce::String& texto)
{
    for (auto* q : p.getParameters())
        if (q->getName (100) == nombre)
        {
            q->beginChangeGesture();
            q->setValueNotifyingHost (q->getValueForText (texto));
            q->endChangeGesture();
            return true;
        }
    return false;
}

// modo 0..3 as the Mode parameter, detector 0..2, eq on or off (four bands when on), BLEED 50 %.
inline bool ajusta (juce::AudioProcessor& p, int modo, int detector, bool eq)
{
    static const char* const modos[] = { "KICK", "SNARE", "TOMS", "GENERAL" };
    static const char* const detectores[] = { "PEAK", "TRANSIENT", "RMS" };
    const char* const ajustes[][2] = {
        { "Mode", modos[modo] },
        { "Detector", detectores[detector] },
        { "Sidechain EQ", eq ? "on" : "off" },
        { "EQ Low Cut", "on" },
        { "EQ High Cut", "on" },
        { "EQ Bell 1", "on" },
        { "EQ Bell 1 dB", "6" },
        { "EQ Bell 2", "on" },
        { "EQ Bell 2 dB", "-6" },
        { "Bleed", "50" },
    };
    bool todos = true;
    for (const auto& a : ajustes)
        todos = ponTexto (p, a[0], a[1]) && todos;
    return todos;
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
