// The audio path allocates nothing as a host sees it, framework wrapper included: every allocation made by code
// inside the module's own mapped range is counted around each processBlock of the hosted instance. The allocation
// functions are replaced for the whole program, so this test is a program of its own (and runs without sanitizers).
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
    auto& params = p.getParameters();
    int total = 0;
    for (int k = 0; k < bloques; ++k)
    {
        // The host automates 1 to 5 parameters before every block; only Mode stays put.
        for (int n = 1 + azar.nextInt (5); n > 0; --n)
            params[1 + azar.nextInt (params.size() - 1)]->setValue (azar.nextFloat());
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
    // Guards the test below against counting nothing: with the module's whole range watched, loading and preparing
    // an instance allocates inside it.
    auto p = carga();
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (asignaciones::buscaModulo());
    asignaciones::Vigilancia v;
    p->prepareToPlay (44100.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
    EXPECT_GT (v.cuenta(), 0);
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
