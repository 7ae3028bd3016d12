// The whole callback as a host drives it: 48 kHz, stereo, 512-sample blocks.
#include "bench/golpes.h"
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

    constexpr int kLargo = 48000;
    const auto senal = golpesSobreRuido (kLargo);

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
