#include "processor/vorkel_processor.h"

#include "processor/con_hilo_mensajes.h"
#include "processor/lector_xml.h"

namespace
{
const juce::Identifier kVersion ("stateVersion");
const juce::Identifier kAvanzado ("avanzado");
const juce::Identifier kUiScale ("uiScale");
const juce::Identifier kPresetName ("presetName");
const juce::Identifier kParam ("PARAM");
const juce::Identifier kId ("id");
const juce::Identifier kValue ("value");

constexpr int kVersionActual = 2;
constexpr int kModoGeneral = 3;              // choice index of GENERAL
constexpr std::uint32_t kMagia = 0x21324356; // the framework's binary XML wrapper
constexpr int kCabecera = 8;                 // bytes: magic number and stored length

// The editor's scale factor.
constexpr double kEscalaMin = 0.5, kEscalaMax = 3.0, kEscalaPorDefecto = 1.0;

// What a load keeps is bounded so that every accepted state saves to a text the reader accepts again and reads
// back to the same tree: the root's properties (those a save writes, and a few more from earlier writers), and
// the "PARAM" elements right under the root with only their "id" and "value" (a few more whose id names no
// parameter). Everything else is dropped.
constexpr int kMaxPropiedadesAjenas = 32; // root properties other than the ones this program writes
constexpr int kMaxParamsAjenos = 64;      // PARAMs whose id names no parameter

static_assert (kMaxPropiedadesAjenas + 4 <= lectorXml::kMaxAtributos, "a saved root is read back whole");
static_assert (1 + kNumParametros + kMaxParamsAjenos <= lectorXml::kMaxElementos, "a saved state is read back whole");

// Each attribute saved is ' name="value"', and the writer escapes a byte of a value into at most six ("&quot;").
constexpr size_t kPeorAtributo = 4 + lectorXml::kMaxNombre + 6 * lectorXml::kMaxValor;
constexpr size_t kPeorGuardado = 64 + (kMaxPropiedadesAjenas + 4) * kPeorAtributo +
                                 (size_t)(kNumParametros + kMaxParamsAjenos) * (16 + 2 * kPeorAtributo);
static_assert (kPeorGuardado <= lectorXml::kMaxTexto, "a saved state is never too long to be read back");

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
    const ConHiloMensajes enHilo;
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

    const ConHiloMensajes enHilo;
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
    const auto raiz = lectorXml::lee (texto, bytes);
    const auto tipo = estado.state.getType();
    if (!raiz || !juce::String (raiz->nombre).equalsIgnoreCase (tipo.toString()))
        return {};

    // The tree keeps the state's own type, so a root accepted in another case is saved back as "VORKEL". Of two
    // attributes with the same name the first counts, as the framework reads it.
    juce::ValueTree arbol (tipo);
    int ajenas = 0;
    for (const auto& [nombre, valor] : raiz->atributos)
    {
        const juce::Identifier id (nombre);
        if (arbol.hasProperty (id))
            continue;
        const bool propia = id == kVersion || id == kAvanzado || id == kUiScale || id == kPresetName;
        if (id == kVersion || id == kAvanzado || id == kUiScale)
            arbol.setProperty (id, lectorXml::numero (valor), nullptr);
        else if (propia || ajenas++ < kMaxPropiedadesAjenas)
            arbol.setProperty (id, juce::String::fromUTF8 (valor.data(), (int)valor.size()), nullptr);
    }

    int paramsAjenos = 0;
    for (const auto& hijo : raiz->hijos)
    {
        if (hijo.nombre != kParam.toString())
            continue;

        juce::ValueTree param (kParam);
        for (const auto& [nombre, valor] : hijo.atributos)
            if (const juce::Identifier id (nombre); (id == kId || id == kValue) && !param.hasProperty (id))
                param.setProperty (id, juce::String::fromUTF8 (valor.data(), (int)valor.size()), nullptr);

        // A parameter's value is read as a number here, where long digit runs cannot overflow; the values of
        // unknown ids are never read, and stay as they were written.
        if (estado.getParameter (param.getProperty (kId).toString()) != nullptr)
        {
            if (param.hasProperty (kValue))
                param.setProperty (kValue, lectorXml::numero (param.getProperty (kValue).toString().toStdString()),
                                   nullptr);
            arbol.appendChild (param, nullptr);
        }
        else if (paramsAjenos++ < kMaxParamsAjenos)
            arbol.appendChild (param, nullptr);
    }

    return sanitizeState (migrateState (arbol));
}

juce::ValueTree VorkelAudioProcessor::migrateState (juce::ValueTree tree) const
{
    if (!tree.isValid())
        return tree;

    // Read as a number first: the framework's conversion of a huge value to int is undefined.
    const double leida = tree.hasProperty (kVersion) ? (double)tree.getProperty (kVersion) : 1.0;
    const int version = leida < 2.0 ? 1 : 2;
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
