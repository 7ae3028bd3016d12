// Hosts hand the module its channels in many arrangements: outputs apart from the inputs, the same buffers
// (in place), or outputs laid over other input channels. The module must sound the same in every one, and leave
// alone every input channel the host did not also give as an output.
#include "host/anfitrion.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <array>
#include <type_traits>
#include <vector>

using namespace anfitrion;

namespace
{
constexpr int kMuestras = 48000;
constexpr int kPreparado = 512;
const std::vector<int> kBloques = { 256, 100, 512, 33, 481 };

// Track left and right, sidechain left and right: the sidechain alone opens the gate.
juce::AudioBuffer<float> senal()
{
    juce::AudioBuffer<float> b (4, kMuestras);
    for (int i = 0; i < kMuestras; ++i)
    {
        b.setSample (0, i, seno (i, 220.0, -12.0));
        b.setSample (1, i, seno (i, 330.0, -14.0));
        b.setSample (2, i, seno (i, 70.0, (i / 12000) % 2 == 0 ? -6.0 : -70.0));
        b.setSample (3, i, seno (i, 90.0, (i / 12000) % 2 == 0 ? -8.0 : -70.0));
    }
    return b;
}

// In single or double precision, as the host asks before preparing.
std::unique_ptr<juce::AudioPluginInstance> preparado (bool doble)
{
    auto p = carga (48000.0, kPreparado);
    if (p == nullptr || !ponBuses (*p, 2, 2))
        return nullptr;
    p->setProcessingPrecision (doble ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision);
    ponValor (*parametro (*p, "Mode"), eleccion (3, 4));
    ponValor (*parametro (*p, "External Sidechain"), 1.0f);
    ponValor (*parametro (*p, "Threshold"), 0.6f);
    p->prepareToPlay (48000.0, kPreparado);
    return p;
}

// Buffers 0 to 3 hold the track's and the sidechain's channels; 4 and 5 are spare. The outputs are two of them.
struct Disposicion
{
    const char* nombre;
    int salidaL, salidaR;
};

// Straight through the module's own process call, with the host's buffers arranged as given. Fails the test if an
// input channel that is not also an output changes.
template <typename T>
juce::AudioBuffer<T> comoDisposicion (juce::AudioPluginInstance& p, const juce::AudioBuffer<T>& entrada,
                                      const Disposicion& d)
{
    using namespace Steinberg;
    struct Componente : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& cliente) override { puntero = cliente.getIComponentPtr(); }
        Vst::IComponent* puntero = nullptr;
    } visitante;
    p.getExtensions (visitante);
    auto* componente = visitante.puntero;
    Vst::IAudioProcessor* audio = nullptr;
    if (componente == nullptr ||
        componente->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&audio)) != kResultOk)
    {
        ADD_FAILURE() << "the module has no audio processor interface";
        return {};
    }

    juce::AudioBuffer<T> salida (2, kMuestras);
    juce::AudioBuffer<T> buferes (6, kPreparado);
    for (int hecho = 0, k = 0; hecho < kMuestras; ++k)
    {
        const int n = std::min (kBloques[(size_t)k % kBloques.size()], kMuestras - hecho);
        for (int c = 0; c < 4; ++c)
            buferes.copyFrom (c, 0, entrada, c, hecho, n);
        for (int c = 4; c < 6; ++c)
            juce::FloatVectorOperations::fill (buferes.getWritePointer (c), (T)7, n);

        std::array<T*, 2> pista = { buferes.getWritePointer (0), buferes.getWritePointer (1) };
        std::array<T*, 2> lateral = { buferes.getWritePointer (2), buferes.getWritePointer (3) };
        std::array<T*, 2> fuera = { buferes.getWritePointer (d.salidaL), buferes.getWritePointer (d.salidaR) };
        const auto bus = [] (std::array<T*, 2>& canales)
        {
            Vst::AudioBusBuffers b{};
            b.numChannels = 2;
            if constexpr (std::is_same_v<T, double>)
                b.channelBuffers64 = canales.data();
            else
                b.channelBuffers32 = canales.data();
            return b;
        };
        std::array<Vst::AudioBusBuffers, 2> entradas = { bus (pista), bus (lateral) };
        Vst::AudioBusBuffers salidas = bus (fuera);

        Vst::ProcessData datos;
        datos.processMode = Vst::kRealtime;
        datos.symbolicSampleSize = std::is_same_v<T, double> ? Vst::kSample64 : Vst::kSample32;
        datos.numSamples = n;
        datos.numInputs = 2;
        datos.numOutputs = 1;
        datos.inputs = entradas.data();
        datos.outputs = &salidas;
        EXPECT_EQ (audio->process (datos), kResultTrue);

        salida.copyFrom (0, hecho, buferes, d.salidaL, 0, n);
        salida.copyFrom (1, hecho, buferes, d.salidaR, 0, n);
        for (int c = 0; c < 4; ++c)
            if (c != d.salidaL && c != d.salidaR)
                for (int i = 0; i < n; ++i)
                    if (buferes.getSample (c, i) != entrada.getSample (c, hecho + i))
                    {
                        ADD_FAILURE() << d.nombre << ": input channel " << c << " changed at sample " << hecho + i;
                        audio->release();
                        return {};
                    }
        hecho += n;
    }
    audio->release();
    return salida;
}

// Single and double precision alike.
template <typename T>
void compruebaDisposiciones()
{
    juce::AudioBuffer<T> entrada;
    entrada.makeCopyOf (senal());
    const bool doble = std::is_same_v<T, double>;
    auto referencia = preparado (doble);
    ASSERT_NE (referencia, nullptr);
    // Through the framework's hosting, which hands the module one buffer for input and output.
    const auto esperada = procesaEnBloques (*referencia, entrada, kBloques);

    // The gate keyed by the sidechain really shapes the track, so that a misplaced channel cannot pass unseen.
    const auto pico = [&] (int desde, int hasta) { return esperada.getMagnitude (0, desde, hasta - desde); };
    ASSERT_GT (pico (28000, 34000), (T)0.1);
    ASSERT_LT (pico (22000, 24000), (T)0.01);

    const Disposicion disposiciones[] = {
        { "outputs apart", 4, 5 },
        { "in place", 0, 1 },
        { "left in place, right apart", 0, 5 },
        { "outputs crossed over the inputs", 1, 0 },
        { "outputs over the sidechain", 2, 3 },
        { "left over the sidechain, right in place", 3, 1 },
    };
    for (const auto& d : disposiciones)
    {
        auto p = preparado (doble);
        ASSERT_NE (p, nullptr);
        const auto salida = comoDisposicion (*p, entrada, d);
        ASSERT_EQ (salida.getNumSamples(), kMuestras) << d.nombre;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kMuestras; ++i)
                ASSERT_EQ (salida.getSample (c, i), esperada.getSample (c, i))
                    << d.nombre << (doble ? ", double" : ", float") << ", channel " << c << ", sample " << i;
    }
}
} // namespace

TEST (CanalesHost, EveryArrangementOfTheHostsBuffersSoundsTheSameInBothPrecisions)
{
    compruebaDisposiciones<float>();
    compruebaDisposiciones<double>();
}
