// The message thread's share of a core while the editor is open at scale 2 and audio plays: its real 33 ms
// refresh, the repaints it asks for and everything else the message loop does. Needs a display (xvfb-run).
#include "bench/senal_bench.h"
#include "editor/vorkel_editor.h"
#include "tests/processor/procesador_prueba.h"
#include "tests/x_silencioso.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace
{
using namespace prueba;

constexpr double kSegundos = 3.0; // s of playing per measurement

double segundosDeCpuDelHilo()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// modo: 0..3 as the Mode parameter; avanzado: the advanced panel open.
void editorAbierto (benchmark::State& state)
{
    ignoraErroresDeX();
    juce::ScopedJuceInitialiser_GUI juce;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display: run it under xvfb-run");
        return;
    }
    VorkelAudioProcessor p;
    p.prepareToPlay (kFs, kBloque);
    pon (p, pid::modo, (float)state.range (0));
    p.avanzado = state.range (1) != 0;
    p.uiScale = 2.0f;
    VorkelAudioProcessorEditor editor (p);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    // The audio thread plays in real time, block by block, for as long as the message thread is measured.
    using senalBench::kLargo;
    const auto senal = senalBench::golpes();
    std::atomic<bool> parar{ false };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> b (2, kBloque);
            juce::MidiBuffer midi;
            const auto periodo = std::chrono::microseconds ((int)(1e6 * kBloque / kFs));
            auto siguiente = std::chrono::steady_clock::now();
            for (int pos = 0; !parar; pos = (pos + kBloque) % (kLargo - kBloque))
            {
                for (int c = 0; c < 2; ++c)
                    b.copyFrom (c, 0, senal, c, pos, kBloque);
                p.processBlock (b, midi);
                siguiente += periodo;
                std::this_thread::sleep_until (siguiente);
            }
        });

    double cpu = 0.0, reloj = 0.0;
    for (auto _ : state)
    {
        const double c0 = segundosDeCpuDelHilo();
        const double r0 = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int)(kSegundos * 1000.0));
        const double uso = segundosDeCpuDelHilo() - c0;
        state.SetIterationTime (uso);
        cpu += uso;
        reloj += (juce::Time::getMillisecondCounterHiRes() - r0) / 1000.0;
    }
    parar = true;
    audio.join();

    state.counters["coreShare%"] = 100.0 * cpu / reloj;
    state.counters["columns"] = editor.contenido.historia.cuenta;
}
} // namespace

BENCHMARK (editorAbierto)
    ->ArgNames ({ "modo", "avanzado" })
    ->Args ({ 3, 0 })
    ->Args ({ 0, 0 })
    ->Args ({ 3, 1 })
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
