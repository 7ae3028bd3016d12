#include "processor/vorkel_processor.h"

namespace
{
    const juce::Identifier kVersion ("stateVersion");
    const juce::Identifier kAvanzado ("avanzado");
    const juce::Identifier kUiScale ("uiScale");
    const juce::Identifier kParam ("PARAM");
    const juce::Identifier kId ("id");
    const juce::Identifier kValue ("value");

    constexpr int kVersionActual = 2;
    constexpr int kModoGeneral = 3;
    constexpr std::uint32_t kMagia = 0x21324356; // the framework's binary XML wrapper
    constexpr float kEscalaMin = 0.5f, kEscalaMax = 3.0f;
} // namespace

void VorkelAudioProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    auto copia = estado.copyState();
    if (! copia.isValid())
        return;

    copia.setProperty (kVersion, kVersionActual, nullptr);
    copia.setProperty (kAvanzado, avanzado, nullptr);
    copia.setProperty (kUiScale, uiScale, nullptr);

    if (auto xml = copia.createXml())
        copyXmlToBinary (*xml, dest);
}

void VorkelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kMagia)
        return;

    const auto guardado = (std::int64_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (guardado <= 0)
        return;

    const auto largo = (size_t) std::min<std::int64_t> (guardado, (std::int64_t) sizeInBytes - 8);
    const auto texto = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) largo);

    auto xml = juce::parseXML (texto);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (estado.state.getType().toString()))
        return;

    auto arbol = juce::ValueTree::fromXml (*xml);
    if (! arbol.isValid())
        return;
    arbol = sanitizeState (migrateState (arbol));

    // The framework only accepts a tree of its own type.
    if (arbol.getType() != estado.state.getType())
    {
        juce::ValueTree renombrado (estado.state.getType());
        renombrado.copyPropertiesAndChildrenFrom (arbol, nullptr);
        arbol = renombrado;
    }

    estado.replaceState (arbol);

    avanzado = (bool) arbol.getProperty (kAvanzado, false);
    const float escala = (float) (double) arbol.getProperty (kUiScale, 1.0);
    uiScale = std::isfinite (escala) ? juce::jlimit (kEscalaMin, kEscalaMax, escala) : 1.0f;

    ajustesAB = {};
    ajusteActivo = 0;
    historial.clearUndoHistory();
}

juce::ValueTree VorkelAudioProcessor::migrateState (juce::ValueTree tree) const
{
    const int version = tree.hasProperty (kVersion) ? (int) tree.getProperty (kVersion) : 1;
    if (version <= 1)
    {
        auto modo = tree.getChildWithProperty (kId, pid::modo);
        if (modo.isValid() && (double) modo.getProperty (kValue) >= kModoGeneral)
            modo.setProperty (kValue, kModoGeneral, nullptr);
    }
    tree.setProperty (kVersion, kVersionActual, nullptr);
    return tree;
}

juce::ValueTree VorkelAudioProcessor::sanitizeState (juce::ValueTree tree) const
{
    for (auto* p : getParameters())
    {
        auto* conRango = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (conRango == nullptr)
            continue;

        auto hijo = tree.getChildWithProperty (kId, conRango->getParameterID());
        if (! hijo.isValid())
            continue;

        const auto& rango = conRango->getNormalisableRange();
        double v = (double) hijo.getProperty (kValue, 0.0);
        if (std::isfinite (v))
            v = v < rango.start ? (double) rango.start : std::min ((double) rango.end, v);
        else
            v = (double) rango.convertFrom0to1 (conRango->getDefaultValue());
        hijo.setProperty (kValue, v, nullptr);
    }
    return tree;
}
