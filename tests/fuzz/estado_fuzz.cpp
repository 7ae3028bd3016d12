#include "processor/vorkel_processor.h"

#include <climits>
#include <cstdint>
#include <memory>

// Feeds arbitrary bytes to the processor as a host's saved state. Every input meets a processor that is as good as
// new: a fresh one after an input that changed it, the same one after an input that left it as it was. So a
// failing input fails again when it is run alone.
namespace
{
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

struct Entorno
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<VorkelAudioProcessor> p = std::make_unique<VorkelAudioProcessor>();
    const juce::MemoryBlock nuevo = guarda (*p); // what a fresh processor saves
    VorkelAudioProcessor otro;                   // reloads what was saved
};

Entorno* entorno = nullptr;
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
    auto& p = *entorno->p;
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

    // Refused, or the settings of a fresh processor: nothing to undo before the next input.
    const auto a = guarda (p);
    if (a == entorno->nuevo)
        return 0;

    // A trip to B and back to A changes nothing.
    p.seleccionarAB (1);
    p.seleccionarAB (0);
    exige (guarda (p) == a);

    // What was saved is accepted by another processor, which saves the same bytes. It starts from a fresh one's
    // settings, so a refusal would show.
    auto& otro = entorno->otro;
    otro.setStateInformation (entorno->nuevo.getData(), (int)entorno->nuevo.getSize());
    exige (guarda (otro) == entorno->nuevo);
    otro.setStateInformation (a.getData(), (int)a.getSize());
    exige (guarda (otro) == a);

    entorno->p = std::make_unique<VorkelAudioProcessor>();
    return 0;
}
