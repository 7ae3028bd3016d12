#pragma once

#include "processor/vorkel_processor.h"

#include <gtest/gtest.h>

// Small helpers shared by the processor tests.
namespace prueba
{
constexpr double kFs = 48000.0;
constexpr int kBloque = 512;

inline void pon (VorkelAudioProcessor& p, const juce::String& id, float valorPlano)
{
    auto* q = p.estado.getParameter (id);
    q->setValueNotifyingHost (q->convertTo0to1 (valorPlano));
}

inline float valor (const VorkelAudioProcessor& p, const juce::String& id)
{
    return p.estado.getRawParameterValue (id)->load();
}

// Every parameter's plain value, in host order.
inline std::vector<float> valores (const VorkelAudioProcessor& p)
{
    std::vector<float> v;
    for (auto* q : p.getParameters())
        v.push_back (valor (p, dynamic_cast<juce::RangedAudioParameter*> (q)->getParameterID()));
    return v;
}

// Values compared within float rounding, as a normalised round trip leaves them (plain units, relative).
inline void esperaCerca (const std::vector<float>& a, const std::vector<float>& b, double cerca = 1e-3)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR (a[i], b[i], cerca * std::max (1.0f, std::abs (b[i]))) << "parameter " << i;
}

// Moves every parameter to the end of its range farther from its default.
inline void alejaTodo (VorkelAudioProcessor& p)
{
    for (auto* q : p.getParameters())
        q->setValueNotifyingHost (q->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
}

// Copies the parameter values into the tree, as the parameter state's timer would.
inline void vuelca (VorkelAudioProcessor& p) { p.estado.copyState(); }

inline void seno (juce::AudioBuffer<float>& b, int canales, double db, double hz = 1000.0, int desde = 0)
{
    const double a = std::pow (10.0, db / 20.0);
    for (int c = 0; c < canales; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, (float)(a * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (desde + i) / kFs)));
}

// Runs one block of a steady tone through the processor.
inline void bloqueDeTono (VorkelAudioProcessor& p, double db, int n = kBloque)
{
    juce::AudioBuffer<float> b (2, n);
    seno (b, 2, db);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
}
} // namespace prueba
