// The whole callback as a host drives it: 48 kHz, stereo, 512-sample blocks.
#include "bench/senal_bench.h"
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
    senalBench::ajusta (p, (int)state.range (0), (int)state.range (1), state.range (2) != 0);
    const juce::AudioBuffer<float> senal = senalBench::golpes();

    juce::AudioBuffer<float> b (2, kBloque);
    juce::MidiBuffer midi;
    int pos = 0;
    for (auto _ : state)
    {
        senalBench::siguiente (senal, b, pos);
        p.processBlock (b, midi);
        benchmark::DoNotOptimize (b.getReadPointer (0));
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

// Digital silence once the idle shortcut is on (after one second of it), in GENERAL and in a drum mode.
void procesaSilencio (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VorkelAudioProcessor p;
    p.prepareToPlay (kFs, kBloque);
    senalBench::ajusta (p, (int)state.range (0), 0, false);
    juce::AudioBuffer<float> b (2, kBloque);
    juce::MidiBuffer midi;
    for (int k = 0; k < 2 * (int)kFs / kBloque; ++k)
    {
        b.clear();
        p.processBlock (b, midi);
    }
    for (auto _ : state)
    {
        b.clear();
        p.processBlock (b, midi);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    state.counters["xRealTime"] =
        benchmark::Counter ((double)state.iterations() * kBloque / kFs, benchmark::Counter::kIsRate);
}
BENCHMARK (procesaSilencio)->ArgName ("modo")->Arg (3)->Arg (0);
