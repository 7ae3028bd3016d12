#pragma once

#include <juce_audio_processors/format_types/LV2_SDK/lv2/lv2/core/lv2.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Loads the built modules through the framework's VST3 and LV2 hosting, as a DAW does.
namespace anfitrion
{
inline juce::File modulo() { return juce::File (VORKEL_VST3_PATH); }
inline juce::File moduloLv2() { return juce::File (VORKEL_LV2_DIR).getChildFile ("Vorkel.lv2"); }

inline std::unique_ptr<juce::PluginDescription> descripcionEn (juce::AudioPluginFormat& formato,
                                                               const juce::String& archivo)
{
    juce::OwnedArray<juce::PluginDescription> tipos;
    formato.findAllTypesForFile (tipos, archivo);
    if (tipos.size() != 1)
        return nullptr;
    return std::make_unique<juce::PluginDescription> (*tipos[0]);
}

inline std::unique_ptr<juce::PluginDescription> descripcion()
{
    juce::VST3PluginFormat formato;
    return descripcionEn (formato, modulo().getFullPathName());
}

inline std::unique_ptr<juce::AudioPluginInstance> carga (double fs = 48000.0, int bloque = 512)
{
    auto desc = descripcion();
    if (desc == nullptr)
        return nullptr;
    juce::VST3PluginFormat formato;
    juce::String error;
    return formato.createInstanceFromDescription (*desc, fs, bloque, error);
}

// An LV2 host finds plug-ins by URI among the bundles in its search path: the build's bundle folder is put on it.
inline std::unique_ptr<juce::LV2PluginFormat> formatoLv2()
{
    auto formato = std::make_unique<juce::LV2PluginFormat>();
    formato->searchPathsForPlugins (juce::FileSearchPath (juce::File (VORKEL_LV2_DIR).getFullPathName()), false, false);
    return formato;
}

inline std::unique_ptr<juce::PluginDescription> descripcionLv2()
{
    return descripcionEn (*formatoLv2(), VORKEL_LV2_URI);
}

inline std::unique_ptr<juce::AudioPluginInstance> cargaLv2 (double fs = 48000.0, int bloque = 512)
{
    auto desc = descripcionLv2();
    if (desc == nullptr)
        return nullptr;
    juce::String error;
    return formatoLv2()->createInstanceFromDescription (*desc, fs, bloque, error);
}

// The lines a command prints, or none if it fails.
inline juce::StringArray lineas (const juce::StringArray& orden)
{
    juce::ChildProcess proceso;
    if (!proceso.start (orden, juce::ChildProcess::wantStdOut))
        return {};
    const auto salida = proceso.readAllProcessOutput();
    if (!proceso.waitForProcessToFinish (10000) || proceso.getExitCode() != 0)
        return {};
    return juce::StringArray::fromLines (salida.trim());
}

inline juce::AudioProcessorParameter* parametro (juce::AudioPluginInstance& p, const juce::String& nombre)
{
    for (auto* q : p.getParameters())
        if (q->getName (100) == nombre)
            return q;
    return nullptr;
}

// Sets a parameter from its plain value, through the host-side normalised value.
inline void ponValor (juce::AudioProcessorParameter& q, float normalizado)
{
    q.beginChangeGesture();
    q.setValueNotifyingHost (normalizado);
    q.endChangeGesture();
}

// The module tells the host about a new latency asynchronously, as hosts expect.
inline void esperaLatencia (juce::AudioPluginInstance& p, int esperada, int msMaximo = 2000)
{
    for (int t = 0; t < msMaximo && p.getLatencySamples() != esperada; t += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// Main bus mono or stereo; sidechain 0 (off), 1 (mono) or 2 (stereo), as a host sets them before preparing.
inline bool ponBuses (juce::AudioPluginInstance& p, int canales, int sidechain)
{
    using S = juce::AudioChannelSet;
    const auto principal = canales == 1 ? S::mono() : S::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { principal, sidechain == 0 ? S::disabled() : (sidechain == 1 ? S::mono() : S::stereo()) };
    layout.outputBuses = { principal };
    return p.setBusesLayout (layout);
}

// The choice's index as the host's normalised value.
inline float eleccion (int indice, int opciones) { return (float)indice / (float)(opciones - 1); }

inline float seno (int i, double hz, double db, double fs = 48000.0)
{
    return (float)(std::pow (10.0, db / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / fs));
}
// Every channel of entrada through the plug-in's processBlock, as a host's callback hands it over, in blocks of the
// given sizes taken in turn; the first two channels (the track's) as they come out.
template <typename T>
juce::AudioBuffer<T> procesaEnBloques (juce::AudioPluginInstance& p, const juce::AudioBuffer<T>& entrada,
                                       const std::vector<int>& tamanos)
{
    const int canales = entrada.getNumChannels(), total = entrada.getNumSamples();
    juce::AudioBuffer<T> salida (2, total);
    juce::AudioBuffer<T> bloque (canales, *std::max_element (tamanos.begin(), tamanos.end()));
    juce::MidiBuffer midi;
    for (int hecho = 0, k = 0; hecho < total; ++k)
    {
        const int n = std::min (tamanos[(size_t)k % tamanos.size()], total - hecho);
        bloque.setSize (canales, n, false, false, true);
        for (int c = 0; c < canales; ++c)
            bloque.copyFrom (c, 0, entrada, c, hecho, n);
        p.processBlock (bloque, midi);
        for (int c = 0; c < 2; ++c)
            salida.copyFrom (c, hecho, bloque, c, 0, n);
        hecho += n;
    }
    return salida;
}

// An LV2 host at its barest, as command-line renderers are: no features at all, the event ports left unconnected,
// only the audio ports and the host's switches (ports 8 to 10: latency out, free-wheeling, enable).
class Lv2Minimo
{
public:
    explicit Lv2Minimo (double fs)
    {
        if (!biblioteca.open (moduloLv2().getChildFile ("libVorkel.so").getFullPathName()))
            return;
        if (const auto descriptor = (LV2_Descriptor_Function)biblioteca.getFunction ("lv2_descriptor"))
            d = descriptor (0);
        if (d == nullptr)
            return;
        const LV2_Feature* const ninguna[] = { nullptr };
        p = d->instantiate (d, fs, moduloLv2().getFullPathName().toRawUTF8(), ninguna);
        if (p == nullptr)
            return;
        d->connect_port (p, 8, &latencia);
        d->connect_port (p, 9, &libre);
        d->connect_port (p, 10, &activo);
        d->activate (p);
    }

    ~Lv2Minimo()
    {
        if (p != nullptr)
        {
            d->deactivate (p);
            d->cleanup (p);
        }
    }

    bool lista() const { return p != nullptr; }

    // n samples from four inputs (main pair, then sidechain pair) into two outputs.
    void toca (const float* const* entradas, float* const* salidas, int n)
    {
        for (uint32_t puerto = 0; puerto < 4; ++puerto)
            d->connect_port (p, puerto, const_cast<float*> (entradas[puerto]));
        for (uint32_t puerto = 0; puerto < 2; ++puerto)
            d->connect_port (p, 4 + puerto, salidas[puerto]);
        d->run (p, (uint32_t)n);
    }

    float latencia = -1.0f, libre = 0.0f, activo = 1.0f;

private:
    juce::DynamicLibrary biblioteca;
    const LV2_Descriptor* d = nullptr;
    LV2_Handle p = nullptr;
};
} // namespace anfitrion
