// One full paint of the editor's controls, at window scale 1 and 2.
#include "editor/controls/aro_knob.h"
#include "editor/ui.h"
#include "editor/views/side_eq_view.h"
#include "tests/processor/procesador_prueba.h"

#include <benchmark/benchmark.h>

namespace
{
using prueba::pon;

// The image is allocated once, outside the timed loop, so only painting is timed; pixelAt reads a
// pixel so the paint stays observable.
void pinta (benchmark::State& state, juce::Component& c)
{
    // range(0) is the window scale: at 2, the 110 by 100 knob paints into a 220 by 200 image.
    const float escala = (float)state.range (0);
    juce::Image imagen (juce::Image::ARGB, juce::roundToInt (c.getWidth() * escala),
                        juce::roundToInt (c.getHeight() * escala), true);
    for (auto _ : state)
    {
        // A fresh Graphics each pass starts from the identity transform, so the scale is applied
        // once per paint and does not build up.
        juce::Graphics g (imagen);
        g.addTransform (juce::AffineTransform::scale (escala));
        c.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (imagen.getPixelAt (0, 0));
    }
}

void pintaKnob (benchmark::State& state)
{
    // JUCE must be initialised before the processor and any component are built.
    juce::ScopedJuceInitialiser_GUI juce;
    VorkelAudioProcessor p;
    // The output value is fixed before the knob exists, so every iteration paints the same state.
    pon (p, pid::salida, 6.0f);
    AroKnob knob (
        p, pid::salida, "SALIDA", "OUTPUT", [] (double v) { return ui::fmtNum (v, 1, true) + " dB"; }, "", "");
    knob.setSize (110, 100);
    pinta (state, knob);
}

// Every band on and shaped: the curve evaluates all eight sections on every pixel column.
void pintaVistaEq (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VorkelAudioProcessor p;
    for (const auto* id : { &pid::eqOn, &pid::eqGraves, &pid::eqAgudos, &pid::eqC1, &pid::eqC2 })
        pon (p, *id, 1.0f);
    pon (p, pid::eqC1Db, 6.0f);
    pon (p, pid::eqC2Db, -9.0f);
    SideEqView vista (p);
    vista.setSize (284, 136);
    pinta (state, vista);
}
} // namespace

// The argument is the window scale handed to pinta.
BENCHMARK (pintaKnob)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (pintaVistaEq)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
