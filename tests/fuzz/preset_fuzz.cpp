#include "processor/vorkel_processor.h"

#include <cstdint>

// Feeds arbitrary bytes to the processor as a user preset file. One instance lives through the whole run, with
// BYPASS and DELTA on, so each input lands on whatever the previous ones left.
namespace
{
struct Entorno
{
    juce::ScopedJuceInitialiser_GUI juce;
    VorkelAudioProcessor p;
    juce::File archivo = juce::File::createTempFile (".vpreset");
};

Entorno* entorno = nullptr;

void exige (bool condicion)
{
    if (!condicion)
        __builtin_trap();
}

std::vector<float> valores (const VorkelAudioProcessor& p)
{
    std::vector<float> v;
    for (auto* q : p.getParameters())
        v.push_back (p.estado.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (q)->getParameterID())
                         ->load());
    return v;
}

bool cerca (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1e-3f * std::max (1.0f, std::abs (b[i])))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never destroyed: the fuzzer ends the process without unwinding.
    entorno = new Entorno();
    for (const auto* id : { &pid::bypass, &pid::delta })
        entorno->p.estado.getParameter (*id)->setValueNotifyingHost (1.0f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& p = entorno->p;
    exige (entorno->archivo.replaceWithData (data, size));
    p.estado.copyState();
    p.historial.clearUndoHistory();
    p.estado.state.setProperty ("presetName", "antes", nullptr);
    const auto antes = valores (p);

    if (!p.cargaPreset (entorno->archivo))
    {
        // Refused: nothing at all changed.
        exige (valores (p) == antes);
        exige (p.nombrePreset() == "antes");
        exige (!p.historial.canUndo());
        return 0;
    }

    // Accepted: every value inside its range, BYPASS and DELTA untouched, and the whole load one undo step.
    for (auto* q : p.getParameters())
    {
        const auto* r = dynamic_cast<juce::RangedAudioParameter*> (q);
        const float v = p.estado.getRawParameterValue (r->getParameterID())->load();
        const auto& rango = r->getNormalisableRange();
        exige (std::isfinite (v) && v >= rango.start && v <= rango.end);
    }
    exige (p.estado.getRawParameterValue (pid::bypass)->load() == 1.0f);
    exige (p.estado.getRawParameterValue (pid::delta)->load() == 1.0f);
    exige (p.nombrePreset() == entorno->archivo.getFileNameWithoutExtension());
    if (p.historial.canUndo())
    {
        exige (p.historial.undo());
        exige (cerca (valores (p), antes));
        exige (!p.historial.canUndo());
    }
    else
        exige (cerca (valores (p), antes)); // nothing to undo: the preset held the values already
    return 0;
}
