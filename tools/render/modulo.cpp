/*
 * Host-side helpers around a VST3 instance of the plug-in: loading the module, setting its buses,
 * loading states and presets, setting parameters by ID or name, waiting for its latency to settle
 * and listing its parameters. The host sees parameters only as hashed numbers, so mismoId matches
 * them, and the string IDs are recovered from the plug-in's saved state. Each state or preset is
 * handed over through setStateInformation in the host's XML wrapper, whose IComponent child holds
 * the plug-in's own state as base64.
 */
#include "render/modulo.h"

#include "render/parecidos.h"
#include "render/texto.h"

#include "processor/presets_fabrica.h"

#include <algorithm>
#include <cmath>

namespace render
{
namespace
{
    // The mask is applied to both sides, so a number with or without the top bit still matches its
    // ID.
    constexpr juce::uint32 kSinBitAlto = 0x7fffffffu; // the wrapper clears the top bit of its IDs for some hosts
    constexpr int kOpcionesMax = 64;                  // a discrete parameter with more steps is a number
    constexpr int kTextoMax = 100;                    // characters of a parameter text
    constexpr int kPasoEsperaMs = 10;                 // ms
    constexpr int kCalmaMs = 100;                     // ms without a change: the latency has settled
    constexpr int kEsperaMaxMs = 2000;                // ms
    const char* const kBusSidechain = "Sidechain";
    const char* const kEstadoHost = "VST3PluginState";
    const char* const kEstadoComponente = "IComponent";
    const char* const kRaizPropia = "VORKEL";
    const char* const kBypass = "bypass";
    const char* const kDelta = "delta";
    // Checked against the file size before reading, so an oversized file is never loaded.
    constexpr juce::int64 kPresetMax = 64 * 1024;   // bytes: a preset is a few KB
    constexpr std::uint32_t kMagiaXml = 0x21324356; // the framework's binary XML wrapper

    // The VST3 wrapper numbers each parameter by the hash of its string ID; the host side sees only that number.
    bool mismoId (const juce::HostedAudioProcessorParameter& q, const juce::String& id)
    {
        // On the host side the parameter ID is the decimal text of the VST3 number.
        const auto numeroVst = (juce::uint32)q.getParameterID().getLargeIntValue();
        return (numeroVst & kSinBitAlto) == ((juce::uint32)id.hashCode() & kSinBitAlto);
    }

    juce::HostedAudioProcessorParameter* buscaId (juce::AudioPluginInstance& p, const juce::String& id)
    {
        // Returns the first match in index order.
        for (int i = 0; i < p.getParameters().size(); ++i)
            if (auto* q = p.getHostedParameter (i); q != nullptr && mismoId (*q, id))
                return q;
        return nullptr;
    }

    // By ID as written, else by the name the host shows, in any case.
    juce::HostedAudioProcessorParameter* busca (juce::AudioPluginInstance& p, const juce::String& nombre)
    {
        // An ID match over all parameters is tried before any name, so an ID always wins over a
        // parameter whose name happens to equal it.
        if (auto* q = buscaId (p, nombre))
            return q;
        for (int i = 0; i < p.getParameters().size(); ++i)
            if (auto* q = p.getHostedParameter (i); q != nullptr && q->getName (kTextoMax).equalsIgnoreCase (nombre))
                return q;
        return nullptr;
    }

    void pon (juce::HostedAudioProcessorParameter& q, float normalizado)
    {
        // Every value this file sets goes through here, inside a begin and end change gesture.
        q.beginChangeGesture();
        q.setValueNotifyingHost (normalizado);
        q.endChangeGesture();
    }

    // The plug-in's own state travels base64-encoded inside the state the framework's host keeps.
    std::unique_ptr<juce::XmlElement> estadoPropio (const juce::XmlElement& estadoHost)
    {
        // Null when the child is missing, its base64 does not decode, or the decoded bytes are not
        // the framework's binary XML.
        auto* trozo = estadoHost.getChildByName (kEstadoComponente);
        juce::MemoryBlock datos;
        if (trozo == nullptr || !datos.fromBase64Encoding (trozo->getAllSubText()))
            return nullptr;
        return juce::AudioProcessor::getXmlFromBinary (datos.getData(), (int)datos.getSize());
    }

    // The string IDs are not visible through the hosted parameters; the saved state names them all.
    juce::StringArray idsEnOrden (juce::AudioPluginInstance& p)
    {
        // The result follows parameter index order; state IDs with no parameter are dropped, and a
        // parameter with no ID adds nothing, so positions need not match parameter indices.
        juce::StringArray delEstado;
        juce::MemoryBlock datos;
        p.getStateInformation (datos);
        if (auto host = juce::AudioProcessor::getXmlFromBinary (datos.getData(), (int)datos.getSize()))
            if (auto propio = estadoPropio (*host))
                for (auto* e : propio->getChildWithTagNameIterator ("PARAM"))
                    delEstado.add (e->getStringAttribute ("id"));

        juce::StringArray ids;
        for (int i = 0; i < p.getParameters().size(); ++i)
        {
            auto* q = p.getHostedParameter (i);
            for (const auto& id : delEstado)
                if (q != nullptr && mismoId (*q, id))
                    ids.add (id);
        }
        return ids;
    }

    bool esNumerico (const juce::HostedAudioProcessorParameter& q, double& inicio, double& fin)
    {
        // Numeric when the texts at both ends parse as numbers, such as -60 and 0; choice texts
        // such as names fail.
        return leeNumero (q.getText (0.0f, kTextoMax), inicio) && leeNumero (q.getText (1.0f, kTextoMax), fin);
    }

    // A choice or a switch: the texts of its positions. Empty for a number.
    juce::StringArray opcionesDe (const juce::HostedAudioProcessorParameter& q)
    {
        // Texts at evenly spaced positions: four steps are read at 0, 1/3, 2/3 and 1.
        const int pasos = q.getNumSteps();
        double inicio = 0.0, fin = 0.0;
        if (pasos < 2 || pasos > kOpcionesMax || esNumerico (q, inicio, fin))
            return {};
        juce::StringArray textos;
        for (int i = 0; i < pasos; ++i)
            textos.add (q.getText ((float)i / (float)(pasos - 1), kTextoMax));
        return textos;
    }

    juce::String listaOpciones (const juce::StringArray& opciones)
    {
        juce::StringArray t;
        for (int i = 0; i < opciones.size(); ++i)
            t.add (juce::String (i) + ": " + opciones[i]);
        return t.joinIntoString (", ");
    }

    juce::Result normalizaNumero (const juce::HostedAudioProcessorParameter& q, const juce::String& id,
                                  const juce::String& valor, float& normalizado)
    {
        double v = 0.0, inicio = 0.0, fin = 0.0;
        if (!leeNumero (valor, v))
            return juce::Result::fail ("'" + valor + "' is not a number (--set " + id + "=" + valor + ")");
        // The range check runs only when the end texts are numbers; min and max also cover a range
        // that descends.
        if (esNumerico (q, inicio, fin) && (v < std::min (inicio, fin) || v > std::max (inicio, fin)))
            return juce::Result::fail (id + " = " + conMenos (valor) + " is out of its range " +
                                       conMenos (q.getText (0.0f, kTextoMax)) + utf8 (u8" \u2026 ") +
                                       conMenos (q.getText (1.0f, kTextoMax)));
        // The plug-in's own text conversion knows the range and its skew.
        normalizado = q.getValueForText (juce::String (v, 6));
        return juce::Result::ok();
    }

    juce::Result normalizaOpcion (const juce::String& id, const juce::String& valor, const juce::StringArray& opciones,
                                  float& normalizado)
    {
        double v = 0.0;
        int indice = -1;
        if (leeNumero (valor, v))
        {
            // A number counts only as a whole index from 0 to size - 1; a numeric text is never
            // matched against option names.
            if (v == std::floor (v) && v >= 0.0 && v < opciones.size())
                indice = (int)v;
        }
        else
            indice = opciones.indexOf (valor.trim(), true);

        if (indice < 0)
            return juce::Result::fail ("'" + valor + "' is not a value of " + id + "; it takes " +
                                       listaOpciones (opciones) + " (index or name)");
        // Example: index 2 of four options gives 2/3.
        normalizado = (float)indice / (float)(opciones.size() - 1);
        return juce::Result::ok();
    }

    // The root tag of an XML text, found without parsing it: the plug-in's own reader judges the rest.
    bool raizEsVorkel (const juce::MemoryBlock& datos)
    {
        // Skips whitespace, byte order marks, declarations and comments repeatedly, then needs the
        // root name followed by a space, slash or '>', so a longer tag starting with the same
        // letters is rejected. The name is matched in any case.
        auto t = juce::String::fromUTF8 (static_cast<const char*> (datos.getData()), (int)datos.getSize());
        for (;;)
        {
            t = t.trimStart().trimCharactersAtStart (juce::String::charToString (0xfeff));
            if (t.startsWith ("<?"))
                t = t.fromFirstOccurrenceOf ("?>", false, false);
            else if (t.startsWith ("<!--"))
                t = t.fromFirstOccurrenceOf ("-->", false, false);
            else
                break;
        }
        const auto raiz = juce::String ("<") + kRaizPropia;
        const auto tras = t.substring (raiz.length(), raiz.length() + 1);
        return t.startsWithIgnoreCase (raiz) && tras.containsAnyOf (" \t\r\n/>");
    }

    // The plug-in's own binary wrapper around a text, as the framework writes it: magic, length, text, zero.
    juce::MemoryBlock envuelveTexto (const juce::MemoryBlock& texto)
    {
        // The length written counts only the text; the trailing zero byte comes after it.
        juce::MemoryOutputStream salida;
        salida.writeInt ((int)kMagiaXml);
        salida.writeInt ((int)texto.getSize());
        salida.write (texto.getData(), texto.getSize());
        salida.writeByte (0);
        return salida.getMemoryBlock();
    }

    // The host side only takes its own wrapper: ours goes in as the component's chunk.
    juce::Result entregaPropio (juce::AudioPluginInstance& p, const juce::MemoryBlock& propio)
    {
        // Always returns ok: setStateInformation reports nothing back.
        juce::XmlElement envoltorio (kEstadoHost);
        envoltorio.createNewChildElement (kEstadoComponente)->addTextElement (propio.toBase64Encoding());
        juce::MemoryBlock paraHost;
        juce::AudioProcessor::copyXmlToBinary (envoltorio, paraHost);
        p.setStateInformation (paraHost.getData(), (int)paraHost.getSize());
        return juce::Result::ok();
    }

    // A user preset keeps bypass and delta as they are, as in the editor.
    juce::Result cargaPresetArchivo (juce::AudioPluginInstance& p, const juce::File& archivo)
    {
        // Order: size, then read, then root tag, all before the plug-in's state is touched.
        juce::MemoryBlock datos;
        if (archivo.getSize() > kPresetMax)
            return juce::Result::fail (archivo.getFullPathName() + " is too large for a preset");
        if (!archivo.loadFileAsData (datos))
            return juce::Result::fail ("cannot read preset " + archivo.getFullPathName());
        if (!raizEsVorkel (datos))
            return juce::Result::fail (archivo.getFullPathName() + " is not a Vorkel preset");

        auto* bypass = buscaId (p, kBypass);
        auto* delta = buscaId (p, kDelta);
        // Without the parameter the value read is 0, and nothing is put back for it afterwards.
        const float antesBypass = bypass != nullptr ? bypass->getValue() : 0.0f;
        const float antesDelta = delta != nullptr ? delta->getValue() : 0.0f;
        const auto r = entregaPropio (p, envuelveTexto (datos));
        if (bypass != nullptr)
            pon (*bypass, antesBypass);
        if (delta != nullptr)
            pon (*delta, antesDelta);
        return r;
    }
} // namespace

std::unique_ptr<juce::AudioPluginInstance> cargaPlugin (const juce::File& bundle, double fs, int bloque,
                                                        juce::String& error)
{
    if (!bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName() + " (give its .vst3 bundle with --plugin)";
        return nullptr;
    }
    juce::VST3PluginFormat formato;
    juce::OwnedArray<juce::PluginDescription> tipos;
    // Only the first type found in the bundle is used.
    formato.findAllTypesForFile (tipos, bundle.getFullPathName());
    if (tipos.isEmpty())
    {
        error = bundle.getFullPathName() + " is not a VST3 module that loads";
        return nullptr;
    }
    auto p = formato.createInstanceFromDescription (*tipos[0], fs, bloque, error);
    if (p == nullptr)
        error = "the plug-in in " + bundle.getFullPathName() + " did not start: " + error;
    return p;
}

juce::Result ponBuses (juce::AudioPluginInstance& p, int canales, int canalesSidechain)
{
    auto layout = p.getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return juce::Result::fail ("the plug-in has no main input and output");

    // Main input and output both get the canonical set for the count, such as mono for 1 and
    // stereo for 2.
    const auto principal = juce::AudioChannelSet::canonicalChannelSet (canales);
    layout.inputBuses.getReference (0) = principal;
    layout.outputBuses.getReference (0) = principal;

    bool haySidechain = false;
    // Every extra input bus named Sidechain is enabled with canalesSidechain channels or disabled
    // when that is zero; other extra buses keep their layout.
    for (int i = 1; i < p.getBusCount (true); ++i)
        if (p.getBus (true, i)->getName() == kBusSidechain)
        {
            haySidechain = true;
            layout.inputBuses.getReference (i) = canalesSidechain > 0
                                                     ? juce::AudioChannelSet::canonicalChannelSet (canalesSidechain)
                                                     : juce::AudioChannelSet::disabled();
        }
    if (canalesSidechain > 0 && !haySidechain)
        return juce::Result::fail ("the plug-in has no \"Sidechain\" input");

    if (!p.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in does not accept " + principal.getDescription() + " audio" +
                                   (canalesSidechain > 0 ? " with this sidechain" : ""));
    return juce::Result::ok();
}

juce::Result cargaEstado (juce::AudioPluginInstance& p, const juce::File& archivo)
{
    juce::MemoryBlock datos;
    if (!archivo.existsAsFile())
        return juce::Result::fail ("cannot read state " + archivo.getFullPathName() + ": file not found");
    if (!archivo.loadFileAsData (datos))
        return juce::Result::fail ("cannot read state " + archivo.getFullPathName());

    // A binary blob (ours or the host's), or the XML text of a user preset.
    auto xml = juce::AudioProcessor::getXmlFromBinary (datos.getData(), (int)datos.getSize());
    // Raw XML text, not in the framework's binary form, is accepted only with a VORKEL root and is
    // wrapped before being handed over.
    if (xml == nullptr && raizEsVorkel (datos))
        return entregaPropio (p, envuelveTexto (datos));
    // A host state is passed on as it is, but only after its inner state proves to be this
    // plug-in's.
    if (xml != nullptr && xml->hasTagName (kEstadoHost))
    {
        auto propio = estadoPropio (*xml);
        if (propio == nullptr || !propio->hasTagName (kRaizPropia))
            return juce::Result::fail (archivo.getFullPathName() + " is a VST3 state of another plug-in");
    }
    else if (xml != nullptr && xml->hasTagName (kRaizPropia))
    {
        juce::MemoryBlock propio;
        juce::AudioProcessor::copyXmlToBinary (*xml, propio);
        return entregaPropio (p, propio);
    }
    else
        return juce::Result::fail (archivo.getFullPathName() + " is not a saved Vorkel state or preset");

    // Only the host-state branch reaches here; it is serialized again and handed over unchanged.
    juce::MemoryBlock paraHost;
    juce::AudioProcessor::copyXmlToBinary (*xml, paraHost);
    p.setStateInformation (paraHost.getData(), (int)paraHost.getSize());
    return juce::Result::ok();
}

juce::Result aplicaPreset (juce::AudioPluginInstance& p, const juce::String& nombre)
{
    juce::StringArray nombres;
    // Each factory preset matches by its English or Spanish name, trimmed and in any case; nombres
    // gathers all names for the error message.
    for (const auto& f : factoryPresets())
    {
        const auto en = juce::String::fromUTF8 (f.nombreEn), es = juce::String::fromUTF8 (f.nombreEs);
        nombres.addArray ({ en, es });
        if (!nombre.trim().equalsIgnoreCase (en) && !nombre.trim().equalsIgnoreCase (es))
            continue;

        // As the editor loads it: everything but bypass and delta back to its default, then the preset's values.
        auto* bypass = buscaId (p, kBypass);
        auto* delta = buscaId (p, kDelta);
        // Parameters set before a later value fails are left as set, since the loop returns at the
        // first failure.
        for (int i = 0; i < p.getParameters().size(); ++i)
            if (auto* q = p.getHostedParameter (i); q != nullptr && q != bypass && q != delta)
                pon (*q, q->getDefaultValue());
        for (const auto& v : f.valores)
            if (const auto r = ponParametro (p, v.id, juce::String (v.valor)); r.failed())
                return r;
        return juce::Result::ok();
    }

    // A name that is no factory preset is tried as a file relative to the working directory.
    const auto archivo = juce::File::getCurrentWorkingDirectory().getChildFile (nombre);
    if (archivo.existsAsFile())
        return cargaPresetArchivo (p, archivo);
    // Duplicates are removed because a preset's two names may be equal.
    nombres.removeDuplicates (true);
    return juce::Result::fail ("no factory preset or preset file '" + nombre + "'" +
                               sugerencia (parecidos (nombre, nombres)) +
                               "; the factory presets are: " + nombres.joinIntoString (", "));
}

juce::Result ponParametro (juce::AudioPluginInstance& p, const juce::String& id, const juce::String& valor)
{
    auto* q = busca (p, id);
    if (q == nullptr)
    {
        // Suggestions draw on both the recovered IDs and the names the host shows.
        auto conocidos = idsEnOrden (p);
        for (auto* r : p.getParameters())
            conocidos.add (r->getName (kTextoMax));
        return juce::Result::fail ("unknown parameter '" + id + "'" + sugerencia (parecidos (id, conocidos)) +
                                   " (--list shows every ID and name)");
    }

    const auto opciones = opcionesDe (*q);
    float normalizado = 0.0f;
    // A parameter with options takes an index or an option name; any other takes a number in its
    // displayed units.
    const auto r = opciones.isEmpty() ? normalizaNumero (*q, id, valor, normalizado)
                                      : normalizaOpcion (id, valor, opciones, normalizado);
    if (r.failed())
        return r;

    pon (*q, normalizado);
    return juce::Result::ok();
}

int esperaLatencia (juce::AudioPluginInstance& p)
{
    // Pumps the message loop 10 ms at a time until the latency has stayed the same for 100 ms or
    // 2000 ms have passed. It returns the last value read, even if that value was still changing.
    int ultima = p.getLatencySamples();
    int calma = 0;
    for (int t = 0; t < kEsperaMaxMs && calma < kCalmaMs; t += kPasoEsperaMs)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kPasoEsperaMs);
        const int ahora = p.getLatencySamples();
        // Any change restarts the count: a change at 30 ms means ten more unchanged steps are
        // needed.
        calma = ahora == ultima ? calma + kPasoEsperaMs : 0;
        ultima = ahora;
    }
    return ultima;
}

juce::String listaParametros (juce::AudioPluginInstance& p)
{
    const auto ids = idsEnOrden (p);
    juce::String t;
    t << juce::String ("ID").paddedRight (' ', 12) << juce::String ("Name").paddedRight (' ', 20)
      << juce::String ("Default").paddedRight (' ', 10) << "Values\n";
    for (int i = 0; i < p.getParameters().size(); ++i)
    {
        auto* q = p.getHostedParameter (i);
        if (q == nullptr)
            continue;
        // A parameter whose ID was not recovered shows as ?; if several candidates match, the last
        // wins.
        juce::String id = "?";
        for (const auto& candidato : ids)
            if (mismoId (*q, candidato))
                id = candidato;

        const auto opciones = opcionesDe (*q);
        const auto porDefecto = q->getText (q->getDefaultValue(), kTextoMax);
        juce::String valores, defecto;
        if (opciones.isEmpty())
        {
            valores =
                conMenos (q->getText (0.0f, kTextoMax)) + utf8 (u8" \u2026 ") + conMenos (q->getText (1.0f, kTextoMax));
            defecto = conMenos (porDefecto);
        }
        else
        {
            valores = listaOpciones (opciones);
            // For a choice the default is shown as an index, -1 when its text is not among the
            // options.
            defecto = juce::String (opciones.indexOf (porDefecto));
        }
        t << id.paddedRight (' ', 12) << q->getName (kTextoMax).paddedRight (' ', 20) << defecto.paddedRight (' ', 10)
          << valores << "\n";
    }
    return t;
}
} // namespace render
