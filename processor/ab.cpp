/*
 * Switches between two stored setting slots and resets parameters to defaults. seleccionarAB
 * stores the live state in the active slot, loads the other slot when it holds settings, carrying
 * the live bypass and delta values into it, and clears the undo history. The reset skips those
 * same two switches.
 */
#include "processor/vorkel_processor.h"

namespace
{
const juce::Identifier kParam ("PARAM");
const juce::Identifier kId ("id");
const juce::Identifier kValue ("value");

juce::ValueTree primerParam (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& hijo : tree)
        if (hijo.hasType (kParam) && hijo.getProperty (kId).toString() == id)
            return hijo;
    return {};
}

// The switches that A/B and the resets leave as they are.
bool seConserva (const juce::String& id) { return id == pid::bypass || id == pid::delta; }
} // namespace

void VorkelAudioProcessor::seleccionarAB (int cual)
{
    // Choosing the slot already active, or any index but 0 and 1, changes nothing.
    if (cual == ajusteActivo || cual < 0 || cual > 1)
        return;

    const auto vivo = estado.copyState();
    ajustesAB[(size_t)ajusteActivo] = vivo;

    // An empty slot loads nothing, so the first switch to B keeps the live settings as B's start.
    if (ajustesAB[(size_t)cual].isValid())
    {
        auto copia = ajustesAB[(size_t)cual].createCopy();
        for (const auto* id : { &pid::bypass, &pid::delta })
        {
            auto destino = primerParam (copia, *id);
            const auto origen = primerParam (vivo, *id);
            if (destino.isValid() && origen.isValid())
                destino.setProperty (kValue, origen.getProperty (kValue), nullptr);
        }
        estado.replaceState (copia);
    }

    ajusteActivo = cual;
    historial.clearUndoHistory();
}

void VorkelAudioProcessor::setAllToDefaultExceptSkipped()
{
    for (auto* p : getParameters())
        if (auto* conRango = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (!seConserva (conRango->getParameterID()))
                conRango->setValueNotifyingHost (conRango->getDefaultValue());
}
