// The whole callback as a host drives it: 48 kHz, stereo, 512-sample blocks.
#include "tests/processor/procesador_prueba.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace prueba;

// modo: 0..3 as the Mode parameter; detector: 0..2.
void procesaBloques (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VorkelAudioProcessor p;
    p.prepareToPlay (kFs, kBloque);
    pon (p, pid::modo, (float)state.range (0));
    pon (p, pid::detector, (float)state.range (1));
    pon (p, pid::eqOn, state.range (2) ? 1.0f : 0.0f);
    pon (p, pid::eqGraves, 1.0f);
    pon (p, pid::eqAgudos, 1.0f);
    pon (p, pid::eqC1, 1.0f);
    pon (p, pid::eqC1Db, 6.0f);
    pon (p, pid::eqC2, 1.0f);
    pon (p, pid::eqC2Db, -6.0f);
    pon (p, pid::sangrado, 50.0f);

    // A decaying hit every 250 ms over a noise floor: the gate and the bands keep moving.
    constexpr int kLargo = 48000;
    juce::AudioBuffer<float> senal (2, kLargo);
    juce::Random azar (3);
    for (int i = 0; i < kLargo; ++i)
    {
        const int fase = i % 12000;
        const double golpe = std::exp (-fase / 2400.0) * std::sin (0.02 * fase);
        for (int c = 0; c < 2; ++c)
            senal.setSample (c, i, (float)(0.5 * golpe + 0.001 * (azar.nextDouble() - 0.5)));
    }

    juce::AudioBuffer<float> b (2, kBloque);
    juce::MidiBuffer midi;
    int pos = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            b.copyFrom (c, 0, senal, c, pos, kBloque);
        p.processBlock (b, midi);
        benchmark::DoNotOptimize (b.getReadPointer (0));
        pos = (pos + kBloque) % (kLargo - kBloque);
    }
    state.SetItemsProcessed (state.iterations() * kBloque);
    state.counters["xRealTime"] =
        benchmark::Counter ((double)state.iterations() * kBloque / kFs, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (procesaBloques)
    ->ArgNames ({ "modo", "detector", "eq" })
    ->Args ({ 3, 0, 0 })
    ->Args ({ 3, 1, 0 })
    ->Args ({ 3, 2, 0 })
    ->Args ({ 3, 0, 1 })
    ->Args ({ 0, 0, 0 })
    ->Args ({ 1, 0, 1 })
    ->Args ({ 2, 0, 0 });
