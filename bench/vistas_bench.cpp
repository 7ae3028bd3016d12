// One full paint of each editor view, as the editor's 30 Hz refresh asks for it, at window scale 1 and 2.
#include "editor/views/curva_view.h"
#include "editor/views/tachuelas_view.h"
#include "editor/views/wave_view.h"
#include "tests/processor/procesador_prueba.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kFps = 30.0; // the editor's refresh rate

// A full history of moving material: hits over a floor, the gain closing between them.
void llenaHistoria (Historia& historia)
{
    for (int i = 0; i < Historia::kLargo; ++i)
    {
        const int fase = i % 100;
        const float golpe = 0.8f * std::exp (-(float)fase / 20.0f) + 0.001f;
        const float ganancia = fase < 40 ? 0.0f : -40.0f * std::min (1.0f, (float)(fase - 40) / 20.0f);
        Columna c;
        c.entradaMax = golpe;
        c.entradaMin = -0.9f * golpe;
        c.salidaMax = golpe * std::pow (10.0f, ganancia / 20.0f);
        c.salidaMin = -c.salidaMax;
        c.gananciaDb = ganancia;
        c.detectorDb = 20.0f * std::log10 (golpe);
        for (int b = 0; b < 4; ++b)
            c.bandasDb[b] = ganancia * (float)(b + 1) / 4.0f;
        historia.agrega (c);
    }
}

// vista: 0 wave view, 1 curve, 2 band columns; escala: the editor's window scale.
void pintaVista (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VorkelAudioProcessor p;
    p.setRateAndBufferSizeDetails (prueba::kFs, prueba::kBloque);
    p.prepareToPlay (prueba::kFs, prueba::kBloque);
    // Every line drawn: GATE with a tolerance, and the detector line through the sidechain EQ.
    prueba::pon (p, pid::tolerancia, 6.0f);
    prueba::pon (p, pid::eqOn, 1.0f);

    Historia historia;
    llenaHistoria (historia);
    WaveView visor (p, historia);
    CurvaView curva (p, historia);
    TachuelasView tachuelas (p);
    visor.setBounds (14, 82, 626, 326);
    curva.setBounds (648, 82, 238, 326);
    tachuelas.setBounds (648, 82, 238, 326);
    curva.nivel = -30.0f;
    tachuelas.bandas = { 0.0f, -10.0f, -20.0f, -30.0f };
    tachuelas.hayDatos = true;

    juce::Component* const vistas[] = { &visor, &curva, &tachuelas };
    auto& vista = *vistas[state.range (0)];
    const float escala = (float)state.range (1);
    juce::Image imagen (juce::Image::ARGB, (int)(vista.getWidth() * escala), (int)(vista.getHeight() * escala), true);

    for (auto _ : state)
    {
        juce::Graphics g (imagen);
        g.addTransform (juce::AffineTransform::scale (escala));
        vista.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (imagen.getPixelAt (10, 10));
    }
    // The share of one core this view takes at the editor's refresh rate: seconds per paint × paints per second.
    state.counters["coreAt30fps"] = benchmark::Counter ((double)state.iterations() / kFps,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (pintaVista)
    ->ArgNames ({ "vista", "escala" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 1, 2 } })
    ->Unit (benchmark::kMicrosecond);
