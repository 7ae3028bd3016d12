// Our built module against a peer's stereo gate, both hosted in this process as a DAW hosts them (ours through the
// framework's VST3 hosting, the peer, LSP Gate Stereo, through its LV2 hosting), stereo at 48 kHz, fed the same
// blocks in alternating rounds so that the machine's load swings hit both alike. ratioLsp > 1: we are faster.
//   vorkel_contra_lsp [--benchmark_repetitions=N ...]
// VORKEL_VST3=/path/Vorkel.vst3 hosts another build of the module (an older one, to compare side by side).
#include "bench/senal_bench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr const char* kUriLsp = "http://lsp-plug.in/plugins/lv2/gate_stereo";
constexpr int kMuestrasRonda = 9600; // samples per round and plug-in: 200 ms at 48 kHz
constexpr int kRondasPrevias = 5;    // rounds before timing: settings applied, fades over, idle shortcut reached

juce::File moduloVorkel()
{
    const char* otro = std::getenv ("VORKEL_VST3");
    return juce::File (otro != nullptr && *otro != 0 ? juce::String (otro) : juce::String (VORKEL_VST3_PATH));
}

void prepara (juce::AudioPluginInstance& p, int bloque)
{
    p.setRateAndBufferSizeDetails (senalBench::kFs, bloque);
    p.prepareToPlay (senalBench::kFs, bloque);
}

// Ours: stereo in and out, no sidechain bus.
std::unique_ptr<juce::AudioPluginInstance> creaVorkel (int bloque, juce::String& error)
{
    juce::VST3PluginFormat formato;
    juce::OwnedArray<juce::PluginDescription> tipos;
    formato.findAllTypesForFile (tipos, moduloVorkel().getFullPathName());
    if (tipos.size() != 1)
    {
        error = "no Vorkel module at " + moduloVorkel().getFullPathName();
        return nullptr;
    }
    auto p = formato.createInstanceFromDescription (*tipos[0], senalBench::kFs, bloque, error);
    if (p == nullptr)
        return nullptr;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled() };
    layout.outputBuses = { juce::AudioChannelSet::stereo() };
    if (!p->setBusesLayout (layout))
    {
        error = "the module refuses a stereo layout without sidechain";
        return nullptr;
    }
    prepara (*p, bloque);
    return p;
}

// The peer at its defaults, or nothing when its package is not installed.
std::unique_ptr<juce::AudioPluginInstance> creaLsp (int bloque)
{
    juce::LV2PluginFormat formato;
    juce::OwnedArray<juce::PluginDescription> tipos;
    formato.findAllTypesForFile (tipos, kUriLsp);
    if (tipos.isEmpty())
        return nullptr;
    juce::String error;
    auto lsp = formato.createInstanceFromDescription (*tipos[0], senalBench::kFs, bloque, error);
    if (lsp != nullptr)
    {
        lsp->enableAllBuses();
        prepara (*lsp, bloque);
    }
    return lsp;
}

int canales (const juce::AudioProcessor& p)
{
    return std::max ({ 2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels() });
}

// One plug-in, its buffer and its place in the signal.
struct Jugador
{
    std::unique_ptr<juce::AudioPluginInstance> p;
    juce::AudioBuffer<float> b;
    int pos = 0;
    double segundos = 0.0; // timed so far

    Jugador (std::unique_ptr<juce::AudioPluginInstance> q, int bloque)
        : p (std::move (q))
        , b (canales (*p), bloque)
    {
    }

    // One round of blocks; only the callback itself is timed.
    void ronda (const juce::AudioBuffer<float>& senal, bool cuenta)
    {
        juce::MidiBuffer midi;
        for (int hecho = 0; hecho < kMuestrasRonda; hecho += b.getNumSamples())
        {
            senalBench::siguiente (senal, b, pos);
            const auto t0 = std::chrono::steady_clock::now();
            p->processBlock (b, midi);
            const auto t1 = std::chrono::steady_clock::now();
            if (cuenta)
                segundos += std::chrono::duration<double> (t1 - t0).count();
            midi.clear();
            benchmark::DoNotOptimize (b.getReadPointer (0));
        }
    }
};

// modo 0..3, detector 0..2, eq, host block size, silence (the signal all zeros).
void contraLsp (benchmark::State& state)
{
    const int bloque = (int)state.range (3);
    juce::String error;
    auto vorkel = creaVorkel (bloque, error);
    if (vorkel == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    if (!senalBench::ajusta (*vorkel, (int)state.range (0), (int)state.range (1), state.range (2) != 0))
    {
        state.SkipWithError ("the module lacks a parameter the benchmark sets");
        return;
    }
    auto senal = senalBench::golpes();
    if (state.range (4) != 0)
        senal.clear();

    Jugador nuestro (std::move (vorkel), bloque);
    std::unique_ptr<Jugador> lsp;
    if (auto p = creaLsp (bloque))
        lsp = std::make_unique<Jugador> (std::move (p), bloque);

    for (int k = 0; k < kRondasPrevias; ++k)
    {
        nuestro.ronda (senal, false);
        if (lsp != nullptr)
            lsp->ronda (senal, false);
    }
    for (auto _ : state)
    {
        nuestro.ronda (senal, true);
        if (lsp != nullptr)
            lsp->ronda (senal, true);
    }

    const double audio = (double)state.iterations() * kMuestrasRonda / senalBench::kFs; // s, per plug-in
    state.counters["xRealTime"] = audio / nuestro.segundos;
    if (lsp != nullptr)
    {
        state.counters["lspXRealTime"] = audio / lsp->segundos;
        state.counters["ratioLsp"] = lsp->segundos / nuestro.segundos;
    }
}
} // namespace

// GENERAL with every detector, with and without the sidechain EQ, at 512 and 32; the drum modes; silence.
BENCHMARK (contraLsp)
    ->ArgNames ({ "modo", "detector", "eq", "bloque", "silencio" })
    ->Args ({ 3, 0, 0, 512, 0 })
    ->Args ({ 3, 1, 0, 512, 0 })
    ->Args ({ 3, 2, 0, 512, 0 })
    ->Args ({ 3, 0, 1, 512, 0 })
    ->Args ({ 3, 1, 1, 512, 0 })
    ->Args ({ 3, 2, 1, 512, 0 })
    ->Args ({ 3, 0, 0, 32, 0 })
    ->Args ({ 3, 1, 0, 32, 0 })
    ->Args ({ 3, 2, 0, 32, 0 })
    ->Args ({ 3, 0, 1, 32, 0 })
    ->Args ({ 3, 1, 1, 32, 0 })
    ->Args ({ 3, 2, 1, 32, 0 })
    ->Args ({ 0, 0, 0, 512, 0 })
    ->Args ({ 2, 0, 0, 512, 0 })
    ->Args ({ 1, 0, 1, 512, 0 })
    ->Args ({ 3, 0, 0, 512, 1 })
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("Vorkel: %s\n", moduloVorkel().getFullPathName().toRawUTF8());
    if (creaLsp (512) == nullptr)
        std::printf ("LSP Gate Stereo (%s) is not installed (Debian package lsp-plugins-lv2): only our own figures "
                     "run, without ratios\n",
                     kUriLsp);
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
