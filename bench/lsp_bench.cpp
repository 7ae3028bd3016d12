// Our callback against a peer's stereo gate, both hosted in this process at their defaults and fed the same
// blocks, in alternating rounds so that the machine's load swings hit both alike. ratioLsp > 1: we are faster.
#include "bench/senal_bench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
constexpr const char* kUriLsp = "http://lsp-plug.in/plugins/lv2/gate_stereo";
constexpr int kMuestrasRonda = 9600; // samples per round and plug-in: 200 ms at 48 kHz

// The peer, or nothing when its package is not installed.
std::unique_ptr<juce::AudioPluginInstance> creaLsp (int bloque, juce::String& error)
{
    juce::LV2PluginFormat formato;
    juce::OwnedArray<juce::PluginDescription> tipos;
    formato.findAllTypesForFile (tipos, kUriLsp);
    if (tipos.isEmpty())
    {
        error = "LSP gate_stereo is not installed (Debian package lsp-plugins-lv2): only our own figures run";
        return nullptr;
    }
    auto lsp = formato.createInstanceFromDescription (*tipos[0], prueba::kFs, bloque, error);
    if (lsp != nullptr)
    {
        lsp->enableAllBuses();
        lsp->prepareToPlay (prueba::kFs, bloque);
    }
    return lsp;
}

// Seconds that one plug-in takes for one round of blocks.
double ronda (juce::AudioProcessor& p, const juce::AudioBuffer<float>& senal, juce::AudioBuffer<float>& b, int& pos)
{
    juce::MidiBuffer midi;
    double segundos = 0.0;
    for (int hecho = 0; hecho < kMuestrasRonda; hecho += b.getNumSamples())
    {
        senalBench::siguiente (senal, b, pos);
        const auto t0 = std::chrono::steady_clock::now();
        p.processBlock (b, midi);
        segundos += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    return segundos;
}

// modo 0..3, detector 0..2, eq, host block size.
void contraLsp (benchmark::State& state)
{
    const int bloque = (int)state.range (3);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    auto lsp = creaLsp (bloque, error);
    if (lsp == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    VorkelAudioProcessor nuestro;
    nuestro.prepareToPlay (prueba::kFs, bloque);
    senalBench::ajusta (nuestro, (int)state.range (0), (int)state.range (1), state.range (2) != 0);
    const juce::AudioBuffer<float> senal = senalBench::golpes();
    juce::AudioBuffer<float> b (2, bloque);

    double tNuestro = 0.0, tLsp = 0.0;
    int posNuestro = 0, posLsp = 0;
    for (auto _ : state)
    {
        tNuestro += ronda (nuestro, senal, b, posNuestro);
        tLsp += ronda (*lsp, senal, b, posLsp);
    }
    const double audio = (double)state.iterations() * kMuestrasRonda / prueba::kFs; // s, per plug-in
    state.counters["xRealTime"] = audio / tNuestro;
    state.counters["lspXRealTime"] = audio / tLsp;
    state.counters["ratioLsp"] = tLsp / tNuestro;
}
} // namespace

BENCHMARK (contraLsp)
    ->ArgNames ({ "modo", "detector", "eq", "bloque" })
    ->Args ({ 3, 0, 0, 512 })
    ->Args ({ 3, 1, 0, 512 })
    ->Args ({ 3, 2, 0, 512 })
    ->Args ({ 3, 0, 1, 512 })
    ->Args ({ 3, 1, 1, 512 })
    ->Args ({ 3, 2, 1, 512 })
    ->Args ({ 3, 0, 0, 32 })
    ->Args ({ 3, 1, 0, 32 })
    ->Args ({ 3, 2, 0, 32 })
    ->Args ({ 3, 0, 1, 32 })
    ->Args ({ 0, 0, 0, 512 })
    ->Args ({ 2, 0, 0, 512 })
    ->Args ({ 1, 0, 1, 512 })
    ->Unit (benchmark::kMillisecond);
