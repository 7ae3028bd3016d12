#include "processor/vorkel_processor.h"

#include <climits>
#include <cstdint>

// Feeds arbitrary bytes to the processor as a host's saved state. One instance lives through the whole run, so
// each input lands on whatever the previous ones left behind, as in a host that loads project after project.
namespace
{
struct Entorno
{
    juce::ScopedJuceInitialiser_GUI juce;
    VorkelAudioProcessor p;
};

Entorno* entorno = nullptr;

void exige (bool condicion)
{
    if (!condicion)
        __builtin_trap();
}

juce::MemoryBlock guarda (VorkelAudioProcessor& p)
{
    juce::MemoryBlock mb;
    p.getStateInformation (mb);
    return mb;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never destroyed: the fuzzer ends the process without unwinding.
    entorno = new Entorno();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (size_t)INT_MAX)
        return 0;
    auto& p = entorno->p;
    p.setStateInformation (data, (int)size);

    // Whatever came in, every parameter sits inside its range and the editor scale is usable.
    for (auto* q : p.getParameters())
    {
        const auto* r = dynamic_cast<juce::RangedAudioParameter*> (q);
        exige (r != nullptr);
        const float v = p.estado.getRawParameterValue (r->getParameterID())->load();
        const auto& rango = r->getNormalisableRange();
        exige (std::isfinite (v) && v >= rango.start && v <= rango.end);
    }
    exige (std::isfinite (p.uiScale) && p.uiScale >= 0.5f && p.uiScale <= 3.0f);
    exige (!p.historial.canUndo());
    exige (p.ajusteActivo == 0 && !p.ajustesAB[0].isValid() && !p.ajustesAB[1].isValid());

    // A trip to B and back to A changes nothing, and what was saved loads back to the same save. Loading it last
    // also empties the slots again for the next input, which may well be refused.
    const auto a = guarda (p);
    p.seleccionarAB (1);
    p.seleccionarAB (0);
    exige (guarda (p) == a);
    p.setStateInformation (a.getData(), (int)a.getSize());
    exige (guarda (p) == a);
    exige (!p.historial.canUndo());
    return 0;
}
