/*
 * Loads and saves user preset files and applies factory presets and the init state, each load as
 * its own undo step. empiezaCarga and terminaCarga bracket every load. The first copies pending
 * automation into the tree and opens a new transaction in historial. The second copies again and
 * records the preset name in the state tree. cargaPreset reads a size-capped file, parses it with
 * leeArbol, and sets each ranged parameter from its matching child or to its default, leaving
 * bypass and delta alone. guardaPreset writes a copy of the state stamped with a version and the
 * file's name.
 */
#include "processor/presets.h"

#include "processor/vorkel_processor.h"

namespace
{
const juce::Identifier kPresetName ("presetName");
const juce::Identifier kVersion ("stateVersion");
const juce::Identifier kId ("id");
const juce::Identifier kValue ("value");

constexpr int kVersionActual = 2;

// A preset load never changes bypass or delta.
bool seConserva (const juce::String& id) { return id == pid::bypass || id == pid::delta; }

// Reads at most kBytesMax bytes; a larger file, or one that grows while it is read, is refused.
bool leeAcotado (const juce::File& archivo, juce::MemoryBlock& datos)
{
    // This size check is only a quick refusal; the bounded read below still catches a file that
    // grew since it was checked.
    if (!archivo.existsAsFile() || archivo.getSize() > presets::kBytesMax)
        return false;
    juce::FileInputStream entrada (archivo);
    if (!entrada.openedOk())
        return false;
    // Asking for one byte beyond the limit exposes an oversized stream: with kBytesMax 65536, a
    // read of 65537 bytes is refused and 65536 is accepted.
    return entrada.readIntoMemoryBlock (datos, presets::kBytesMax + 1) <= (size_t)presets::kBytesMax;
}
} // namespace

namespace presets
{
juce::File carpeta()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Quorvenhaldt")
        .getChildFile ("Vorkel")
        .getChildFile ("Presets");
}

juce::Array<juce::File> lista (const juce::File& dir)
{
    juce::Array<juce::File> archivos;
    if (!dir.isDirectory())
        return archivos;
    // Only files directly in the folder are listed; subfolders are not searched.
    for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "*"))
        if (f.getFileName().endsWith (kExtension))
            archivos.add (f);

    // Sorting gives a fixed order regardless of how the folder lists its entries.
    std::sort (archivos.begin(), archivos.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compare (b.getFullPathName()) < 0; });
    return archivos;
}

juce::File propuesto (const juce::File& dir, const juce::String& presetName)
{
    // An empty name gives Preset.vpreset.
    return dir.getChildFile ((presetName.isNotEmpty() ? presetName : juce::String ("Preset")) + kExtension);
}

juce::File conExtension (const juce::File& elegido)
{
    // The check ignores case, so "Kick.VPRESET" is kept, while "Kick.txt" and "Kick" both become
    // "Kick.vpreset".
    return elegido.getFileName().endsWithIgnoreCase (kExtension) ? elegido : elegido.withFileExtension (kExtension);
}
} // namespace presets

juce::String VorkelAudioProcessor::nombrePreset() const { return estado.state.getProperty (kPresetName).toString(); }

void VorkelAudioProcessor::empiezaCarga()
{
    // Automation still waiting to be copied into the tree belongs to the step before the load.
    estado.copyState();
    // Every parameter change until the next transaction begins falls into this one undo step.
    historial.beginNewTransaction();
}

void VorkelAudioProcessor::terminaCarga (const juce::String& nombre)
{
    // Copied now, so every change of the load is in its own step, whatever begins a step next.
    estado.copyState();
    estado.state.setProperty (kPresetName, nombre, nullptr);
}

void VorkelAudioProcessor::aplicaInit()
{
    empiezaCarga();
    setAllToDefaultExceptSkipped();
    terminaCarga ({});
}

void VorkelAudioProcessor::aplicaFactoryPreset (const FactoryPreset& preset, bool ingles)
{
    empiezaCarga();
    setAllToDefaultExceptSkipped();
    for (const auto& v : preset.valores)
        if (auto* p = estado.getParameter (v.id))
            p->setValueNotifyingHost (p->convertTo0to1 (v.valor));
    terminaCarga (juce::String::fromUTF8 (ingles ? preset.nombreEn : preset.nombreEs));
}

bool VorkelAudioProcessor::cargaPreset (const juce::File& archivo)
{
    juce::MemoryBlock datos;
    if (!leeAcotado (archivo, datos))
        return false;
    // Parsing comes before empiezaCarga, so a refused file changes neither the parameters nor the
    // undo history.
    const auto arbol = leeArbol (static_cast<const char*> (datos.getData()), datos.getSize());
    if (!arbol.isValid())
        return false;

    empiezaCarga();
    for (auto* p : getParameters())
    {
        auto* conRango = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (conRango == nullptr || seConserva (conRango->getParameterID()))
            continue;
        // Sanitised: at most one child carries the ID, and it is a PARAM.
        const auto hijo = arbol.getChildWithProperty (kId, conRango->getParameterID());
        // A parameter missing from the file returns to its default, so an older preset still
        // yields a full state. Stored values are plain values, converted to 0..1 by the
        // parameter's own range.
        conRango->setValueNotifyingHost (hijo.isValid()
                                             ? conRango->convertTo0to1 ((float)(double)hijo.getProperty (kValue))
                                             : conRango->getDefaultValue());
    }
    terminaCarga (archivo.getFileNameWithoutExtension());
    return true;
}

bool VorkelAudioProcessor::guardaPreset (const juce::File& archivo)
{
    // Work on a copy so the version and name stamps stay out of the live tree; only the name is
    // set there, and only after a successful write.
    auto copia = estado.copyState();
    if (!copia.isValid())
        return false;
    const auto nombre = archivo.getFileNameWithoutExtension();
    copia.setProperty (kVersion, kVersionActual, nullptr);
    copia.setProperty (kPresetName, nombre, nullptr);

    const auto xml = copia.createXml();
    // createDirectory also succeeds when the folder already exists. If any step fails, the live
    // preset name is left unchanged.
    if (xml == nullptr || !archivo.getParentDirectory().createDirectory() || !xml->writeTo (archivo))
        return false;
    estado.state.setProperty (kPresetName, nombre, nullptr);
    return true;
}
