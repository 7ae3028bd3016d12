// The audio path allocates nothing as a host sees it, framework wrapper included, in both formats: every allocation
// made by code inside the module's own mapped range is counted around each processBlock of the hosted instance. The
// allocation functions are replaced for the whole program, so this test is a program of its own (and runs without
// sanitizers).
#include "host/anfitrion.h"
#include "host/asignaciones.h"

#include <gtest/gtest.h>

using namespace anfitrion;

namespace
{
struct Caso
{
    int canales;
    int sidechain; // 0 off, 1 mono, 2 stereo
    bool dobles;
};

template <typename T>
int toca (juce::AudioPluginInstance& p, int bloques, juce::Random& azar)
{
    const int canales = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<T> b (canales, 512);
    juce::MidiBuffer midi;
    // The host automates 1 to 5 parameters before every block; only Mode stays put.
    juce::Array<juce::AudioProcessorParameter*> params;
    for (auto* q : p.getParameters())
        if (q->getName (100) != "Mode")
            params.add (q);
    int total = 0;
    for (int k = 0; k < bloques; ++k)
    {
        for (int n = 1 + azar.nextInt (5); n > 0; --n)
            params[azar.nextInt (params.size())]->setValue (azar.nextFloat());
        for (int c = 0; c < canales; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, (T)(0.4 * std::sin (0.01 * (i + 512 * k) * (c + 1))));
        asignaciones::Vigilancia v;
        p.processBlock (b, midi);
        total += v.cuenta();
        // The editor's timers and the module's asynchronous updates run between blocks, as in a host.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return total;
}
} // namespace

TEST (AsignacionesHost, TheCountersSeeTheModulesAllocations)
{
    ASSERT_TRUE (asignaciones::disponible());
    // Guards the tests below against counting nothing: with a module's whole range watched, loading and preparing
    // an instance allocates inside it.
    struct
    {
        std::unique_ptr<juce::AudioPluginInstance> (*carga) (double, int);
        const char* archivo;
    } formatos[] = { { anfitrion::carga, "/Vorkel.so" }, { cargaLv2, "/libVorkel.so" } };
    for (const auto& f : formatos)
    {
        auto p = f.carga (48000.0, 512);
        ASSERT_NE (p, nullptr) << f.archivo;
        ASSERT_TRUE (asignaciones::buscaModulo (f.archivo));
        asignaciones::Vigilancia v;
        p->prepareToPlay (44100.0, 256);
        EXPECT_GT (v.cuenta(), 0) << f.archivo;
    }
}

TEST (AsignacionesHost, ProcessBlockAllocatesNothingInTheModule)
{
    const Caso casos[] = { { 2, 0, false }, { 2, 1, false }, { 2, 2, true },  { 1, 0, true },
                           { 1, 1, false }, { 1, 2, false }, { 2, 2, false }, { 1, 0, false } };
    juce::Random azar (3);
    for (const auto& c : casos)
        for (int modo = 0; modo < 4; ++modo)
        {
            auto p = carga();
            ASSERT_NE (p, nullptr);
            ASSERT_TRUE (asignaciones::buscaModulo());
            ASSERT_TRUE (ponBuses (*p, c.canales, c.sidechain));
            p->setProcessingPrecision (c.dobles ? juce::AudioProcessor::doublePrecision
                                                : juce::AudioProcessor::singlePrecision);
            ponValor (*parametro (*p, "Mode"), eleccion (modo, 4));
            ponValor (*parametro (*p, "External Sidechain"), c.sidechain > 0 ? 1.0f : 0.0f);
            p->prepareToPlay (48000.0, 512);
            std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (0);
            editor->setVisible (true);

            const int n = c.dobles ? toca<double> (*p, 40, azar) : toca<float> (*p, 40, azar);
            EXPECT_EQ (n, 0) << "mode " << modo << ", " << c.canales << " ch, sidechain " << c.sidechain
                             << (c.dobles ? ", double" : ", float");
            editor.reset();
            p->releaseResources();
        }
}

// The LV2 wrapper's own path: parameters arrive as events, the host's enable switch among them, and an unused
// sidechain is left unconnected.
TEST (AsignacionesHost, ProcessBlockAllocatesNothingInTheLv2Module)
{
    juce::Random azar (5);
    for (int sidechain : { 0, 2 })
        for (int modo = 0; modo < 4; ++modo)
        {
            auto p = cargaLv2();
            ASSERT_NE (p, nullptr);
            ASSERT_TRUE (asignaciones::buscaModulo ("/libVorkel.so"));
            ASSERT_TRUE (ponBuses (*p, 2, sidechain));
            ponValor (*parametro (*p, "Mode"), eleccion (modo, 4));
            ponValor (*parametro (*p, "External Sidechain"), sidechain > 0 ? 1.0f : 0.0f);
            p->prepareToPlay (48000.0, 512);
            EXPECT_EQ (toca<float> (*p, 40, azar), 0) << "mode " << modo << ", sidechain " << sidechain;
            p->releaseResources();
        }
}

// The barest LV2 host: no features, no event ports, and blocks longer than the plug-in prepared for, which it plays
// in pieces, between short ones. The host's enable switch flips now and then.
TEST (AsignacionesHost, AHostWithoutFeaturesAllocatesNothingInTheLv2Module)
{
    Lv2Minimo p (48000.0);
    ASSERT_TRUE (p.lista());
    ASSERT_TRUE (asignaciones::buscaModulo ("/libVorkel.so"));
    const int n = 10000;
    juce::AudioBuffer<float> entrada (4, n), salida (2, n);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i)
            entrada.setSample (c, i, 0.4f * (float)std::sin (0.01 * i * (c + 1)));
    int total = 0;
    for (int k = 0; k < 12; ++k)
    {
        p.activo = k % 5 == 4 ? 0.0f : 1.0f;
        asignaciones::Vigilancia v;
        p.toca (entrada.getArrayOfReadPointers(), salida.getArrayOfWritePointers(), k % 2 == 0 ? n : 300);
        total += v.cuenta();
    }
    EXPECT_EQ (total, 0);
}
