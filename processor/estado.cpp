#include "processor/vorkel_processor.h"

#include <limits>

namespace
{
const juce::Identifier kVersion ("stateVersion");
const juce::Identifier kAvanzado ("avanzado");
const juce::Identifier kUiScale ("uiScale");
const juce::Identifier kParam ("PARAM");
const juce::Identifier kId ("id");
const juce::Identifier kValue ("value");

constexpr int kVersionActual = 2;
constexpr int kModoGeneral = 3;              // choice index of GENERAL
constexpr std::uint32_t kMagia = 0x21324356; // the framework's binary XML wrapper
constexpr int kCabecera = 8;                 // bytes: magic number and stored length
constexpr size_t kRelleno = 8;               // bytes of zeros after the text

// The editor's scale factor.
constexpr double kEscalaMin = 0.5, kEscalaMax = 3.0, kEscalaPorDefecto = 1.0;

// A state has 41 elements. The parser and the tree recurse once per nesting level, some 400 bytes of stack each,
// so a text with far more element tags is refused before it can exhaust the stack of the host's thread.
constexpr int kMaxElementos = 256; // opening tags

// No state carries a DTD, and the parser expands a DTD's entities without bounding the recursion.
bool textoAdmisible (const juce::String& texto)
{
    if (texto.containsIgnoreCase ("<!DOCTYPE"))
        return false;

    // Closing tags, comments and declarations never open a level. A processing instruction followed by text inside
    // an element sends the parser round in a loop for ever; a state has none but the declaration before the root.
    int elementos = 0;
    for (const char* c = texto.toRawUTF8(); *c != 0; ++c)
    {
        if (c[0] != '<' || c[1] == '/' || c[1] == '!')
            continue;
        if (c[1] == '?' ? elementos > 0 : ++elementos > kMaxElementos)
            return false;
    }
    return true;
}

juce::ValueTree primerParam (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& hijo : tree)
        if (hijo.hasType (kParam) && hijo.getProperty (kId).toString() == id)
            return hijo;
    return {};
}

// The framework binds a parameter to every child carrying its id, whatever the child's type, and the last one
// wins; keeping only the first PARAM makes the value that was checked the value that is applied.
juce::ValueTree unicoParam (juce::ValueTree& tree, const juce::String& id)
{
    const auto elegido = primerParam (tree, id);
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto hijo = tree.getChild (i);
        if (hijo != elegido && hijo.getProperty (kId).toString() == id)
            tree.removeChild (i, nullptr);
    }
    return elegido;
}

// The framework reads the first of two attributes with the same name but writes the last one back; keeping the
// first makes the value that was checked the value that is saved.
void atributosUnicos (juce::ValueTree& nodo)
{
    juce::NamedValueSet unicos;
    for (int i = 0; i < nodo.getNumProperties(); ++i)
        if (const auto nombre = nodo.getPropertyName (i); !unicos.contains (nombre))
            unicos.set (nombre, nodo.getProperty (nombre));
    if (unicos.size() == nodo.getNumProperties())
        return;

    nodo.removeAllProperties (nullptr);
    for (const auto& p : unicos)
        nodo.setProperty (p.name, p.value, nullptr);
}

double porDefecto (const juce::RangedAudioParameter& p)
{
    return (double)p.getNormalisableRange().convertFrom0to1 (p.getDefaultValue());
}

// A parameter without a PARAM takes its default, but when it already sat at its default the framework gives it a
// PARAM without a value, which the next save writes and the next load reads as the range start.
void completa (juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& parametros)
{
    for (auto* p : parametros)
        if (auto* conRango = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (!primerParam (tree, conRango->getParameterID()).isValid())
                tree.appendChild (juce::ValueTree (kParam, { { kId, conRango->getParameterID() },
                                                             { kValue, porDefecto (*conRango) } }),
                                  nullptr);
}
} // namespace

void VorkelAudioProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    auto copia = estado.copyState();
    if (!copia.isValid())
        return;

    copia.setProperty (kVersion, kVersionActual, nullptr);
    copia.setProperty (kAvanzado, avanzado, nullptr);
    copia.setProperty (kUiScale, uiScale, nullptr);

    if (auto xml = copia.createXml())
        copyXmlToBinary (*xml, dest);
}

void VorkelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= kCabecera)
        return;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kMagia)
        return;

    // Read as the framework reads it: a length with its top bit set is negative.
    const auto guardado = (std::int32_t)juce::ByteOrder::littleEndianInt (bytes + 4);
    if (guardado <= 0)
        return;

    const int largo = std::min (guardado, sizeInBytes - kCabecera);
    auto arbol = leeArbol (bytes + kCabecera, (size_t)largo);
    if (!arbol.isValid())
        return;

    completa (arbol, getParameters());
    estado.replaceState (arbol);

    avanzado = (bool)arbol.getProperty (kAvanzado, false);
    // Clamped before narrowing to float, so a huge finite number still means "largest".
    const double escala = arbol.getProperty (kUiScale, kEscalaPorDefecto);
    uiScale = (float)(std::isfinite (escala) ? juce::jlimit (kEscalaMin, kEscalaMax, escala) : kEscalaPorDefecto);

    ajustesAB = {};
    ajusteActivo = 0;
    historial.clearUndoHistory();
}

juce::ValueTree VorkelAudioProcessor::leeArbol (const char* texto, size_t bytes) const
{
    if (texto == nullptr || bytes > (size_t)std::numeric_limits<int>::max() - kRelleno)
        return {};
    if (!juce::CharPointer_UTF8::isValidString (texto, (int)bytes))
        return {};

    // On some malformed texts the framework's parser steps a few bytes past the end: let it find zeros there.
    juce::MemoryBlock conCeros (texto, bytes);
    conCeros.setSize (bytes + kRelleno, true);
    const auto* c = static_cast<const char*> (conCeros.getData());
    const juce::String textoXml (juce::CharPointer_UTF8 (c), juce::CharPointer_UTF8 (c + conCeros.getSize()));
    if (!textoAdmisible (textoXml))
        return {};

    const auto xml = juce::parseXML (textoXml);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (estado.state.getType().toString()))
        return {};

    auto arbol = juce::ValueTree::fromXml (*xml);
    if (!arbol.isValid())
        return {};

    // The live tree keeps the state's own type, so a root accepted in another case is saved back as "VORKEL".
    if (arbol.getType() != estado.state.getType())
    {
        juce::ValueTree renombrado (estado.state.getType());
        renombrado.copyPropertiesAndChildrenFrom (arbol, nullptr);
        arbol = renombrado;
    }

    return sanitizeState (migrateState (arbol));
}

juce::ValueTree VorkelAudioProcessor::migrateState (juce::ValueTree tree) const
{
    if (!tree.isValid())
        return tree;

    const int version = tree.hasProperty (kVersion) ? (int)tree.getProperty (kVersion) : 1;
    if (version <= 1)
    {
        // Version 1 had further modes after the drum modes; they all became GENERAL.
        auto modo = primerParam (tree, pid::modo);
        if (modo.isValid() && (double)modo.getProperty (kValue) >= kModoGeneral)
            modo.setProperty (kValue, kModoGeneral, nullptr);
    }
    tree.setProperty (kVersion, kVersionActual, nullptr);
    return tree;
}

juce::ValueTree VorkelAudioProcessor::sanitizeState (juce::ValueTree tree) const
{
    if (!tree.isValid())
        return tree;

    atributosUnicos (tree);
    for (auto hijo : tree)
        atributosUnicos (hijo);

    for (auto* p : getParameters())
    {
        auto* conRango = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (conRango == nullptr)
            continue;

        auto hijo = unicoParam (tree, conRango->getParameterID());
        if (!hijo.isValid())
            continue;

        const auto& rango = conRango->getNormalisableRange();
        double v = hijo.getProperty (kValue, 0.0);
        if (std::isfinite (v))
            v = v < rango.start ? (double)rango.start : std::min ((double)rango.end, v);
        else
            v = porDefecto (*conRango);
        hijo.setProperty (kValue, v, nullptr);
    }
    return tree;
}
