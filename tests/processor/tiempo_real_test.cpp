// The audio callback must never allocate or take a lock: count both around processBlock.
#include "editor/vorkel_editor.h"
#include "processor/vorkel_processor.h"

#include "vigilancia.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
void pon (VorkelAudioProcessor& p, const juce::String& id, float valorPlano)
{
    auto* q = p.estado.getParameter (id);
    q->setValueNotifyingHost (q->convertTo0to1 (valorPlano));
}

struct Caso
{
    const char* nombre;
    int modo;     // 0..3
    int detector; // 0..2
    bool eq;
    bool editor;
};

struct Bus
{
    int canales;
    int sidechain; // 0 none, 1 mono, 2 stereo
    bool dobles;
};

template <typename T>
void corre (VorkelAudioProcessor& p, const Bus& bus, int bloques, int& asig, int& cerr)
{
    constexpr int kBloque = 512;
    const int total = bus.canales + bus.sidechain;
    juce::AudioBuffer<T> buffer (total, kBloque + 77); // a host block longer than prepared: chunking runs too
    juce::MidiBuffer midi;
    juce::Random azar (7);
    for (int b = 0; b < bloques; ++b)
    {
        for (int c = 0; c < total; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, (T)((b % 5 == 4 ? 0.0 : 0.3) * (azar.nextDouble() * 2.0 - 1.0)));
        Vigilancia v;
        p.processBlock (buffer, midi);
        asig += asignaciones;
        cerr += cerrojos;
    }
}

void preparaBuses (VorkelAudioProcessor& p, const Bus& bus)
{
    using S = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout layout;
    const auto principal = bus.canales == 1 ? S::mono() : S::stereo();
    layout.inputBuses = { principal,
                          bus.sidechain == 0 ? S::disabled() : (bus.sidechain == 1 ? S::mono() : S::stereo()) };
    layout.outputBuses = { principal };
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.setProcessingPrecision (bus.dobles ? juce::AudioProcessor::doublePrecision
                                         : juce::AudioProcessor::singlePrecision);
    p.prepareToPlay (48000.0, 512);
}

// The case's mode, detector and EQ on a processor prepared for the bus, the sidechain switch following the bus.
void ajusta (VorkelAudioProcessor& p, const Caso& c, const Bus& bus)
{
    preparaBuses (p, bus);
    pon (p, pid::modo, (float)c.modo);
    pon (p, pid::detector, (float)c.detector);
    pon (p, pid::eqOn, c.eq ? 1.0f : 0.0f);
    pon (p, pid::eqGraves, 1.0f);
    pon (p, pid::eqC1, 1.0f);
    pon (p, pid::eqC1Db, 6.0f);
    pon (p, pid::externo, bus.sidechain > 0 ? 1.0f : 0.0f);
}
} // namespace

TEST (TiempoReal, ProcessBlockNeverAllocatesNorLocksInAnyMode)
{
    const Caso casos[] = {
        { "general peak", 3, 0, false, false },   { "general transient", 3, 1, false, true },
        { "general rms + eq", 3, 2, true, true }, { "kick", 0, 0, false, true },
        { "snare + eq", 1, 0, true, false },      { "toms", 2, 0, false, true },
    };
    const Bus buses[] = { { 2, 0, false }, { 2, 0, true }, { 1, 0, false }, { 1, 0, true },
                          { 2, 1, false }, { 2, 2, true }, { 1, 2, false }, { 1, 1, true } };

    for (const auto& bus : buses)
        for (const auto& c : casos)
        {
            VorkelAudioProcessor p;
            ajusta (p, c, bus);
            pon (p, pid::umbral, -20.0f);
            p.editorAbierto = c.editor;

            int asig = 0, cerr = 0;
            const auto corrida = [&]
            {
                if (bus.dobles)
                    corre<double> (p, bus, 12, asig, cerr);
                else
                    corre<float> (p, bus, 12, asig, cerr);
            };
            corrida();

            // Structural changes, a moving EQ, a new latency and every output stage while audio runs.
            pon (p, pid::funcion, 1.0f);
            pon (p, pid::lookahead, 3.0f);
            pon (p, pid::procesar, 3.0f);
            pon (p, pid::eqC1Hz, 2000.0f);
            pon (p, pid::mezcla, 50.0f);
            pon (p, pid::delta, 1.0f);
            p.escuchar = true;
            corrida();
            pon (p, pid::modo, (float)((c.modo + 1) % 4));
            pon (p, pid::bypass, 1.0f);
            corrida();

            EXPECT_EQ (asig, 0) << c.nombre << ", " << bus.canales << " ch, sidechain " << bus.sidechain
                                << (bus.dobles ? ", double" : ", float");
            EXPECT_EQ (cerr, 0) << c.nombre << ", " << bus.canales << " ch, sidechain " << bus.sidechain
                                << (bus.dobles ? ", double" : ", float");
        }
}

// As in a host: the audio thread plays while the real editor, on its own window, refreshes every 33 ms, draws what
// arrives and the user changes settings on the message thread.
TEST (TiempoReal, NothingAllocatesNorLocksWithTheEditorOpen)
{
    const Caso casos[] = {
        { "general rms + eq", 3, 2, true, true },
        { "kick", 0, 0, false, true },
        { "snare + eq", 1, 0, true, true },
    };
    const Bus buses[] = { { 2, 0, false }, { 1, 0, true }, { 2, 2, false } };
    constexpr int kBloques = 150; // about 1.6 s of audio at 48 kHz

    for (const auto& bus : buses)
        for (const auto& c : casos)
        {
            VorkelAudioProcessor p;
            ajusta (p, c, bus);
            p.avanzado = true;
            std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
            ASSERT_NE (dynamic_cast<VorkelAudioProcessorEditor*> (editor.get()), nullptr);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
            ASSERT_TRUE (p.editorAbierto.load());

            std::atomic<bool> hecho{ false };
            int asig = 0, cerr = 0;
            std::thread audio (
                [&]
                {
                    for (int b = 0; b < kBloques; ++b)
                    {
                        if (bus.dobles)
                            corre<double> (p, bus, 1, asig, cerr);
                        else
                            corre<float> (p, bus, 1, asig, cerr);
                        std::this_thread::sleep_for (std::chrono::milliseconds (5));
                    }
                    hecho = true;
                });
            for (int t = 0; !hecho; ++t)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                if (t == 10)
                    pon (p, pid::umbral, -20.0f);
                if (t == 20)
                    pon (p, pid::modo, (float)((c.modo + 1) % 4));
                if (t == 30)
                    pon (p, pid::lookahead, 3.0f);
            }
            audio.join();
            // The editor did read and draw what the audio thread sent.
            EXPECT_GT (dynamic_cast<VorkelAudioProcessorEditor&> (*editor).contenido.historia.cuenta, 0);
            p.editorBeingDeleted (editor.get());
            editor.reset();

            EXPECT_EQ (asig, 0) << c.nombre << ", " << bus.canales << " ch, sidechain " << bus.sidechain;
            EXPECT_EQ (cerr, 0) << c.nombre << ", " << bus.canales << " ch, sidechain " << bus.sidechain;
        }
}

// A host automates on its audio thread, where the parameters' listeners then run: with the editor open they must
// neither allocate nor post a message (a lock and a write), and the knobs, choices and buttons still follow, on the
// message thread. The framework itself locks on each change; the open editor may add no lock to that.
TEST (TiempoReal, HostAutomationWithTheEditorOpenAllocatesNothingAndTheControlsFollow)
{
    VorkelAudioProcessor p;
    ajusta (p, { "general", 3, 0, false, true }, { 2, 0, false });
    p.avanzado = true;

    auto* umbral = p.estado.getParameter (pid::umbral);
    auto* detector = p.estado.getParameter (pid::detector);
    auto* eq = p.estado.getParameter (pid::eqOn);
    constexpr int kBloques = 60;
    // The last block leaves THRESHOLD at a quarter of its travel, the detector on its second option, the EQ on.
    const auto automata = [&] (int b)
    {
        const float x = b == kBloques - 1 ? 0.25f : (float)(b % 7) / 7.0f;
        const float y = b == kBloques - 1 ? 0.5f : (float)(b % 3) / 2.0f;
        const float z = b == kBloques - 1 ? 1.0f : (float)(b % 2);
        for (auto [q, v] : { std::pair{ umbral, x }, std::pair{ detector, y }, std::pair{ eq, z } })
        {
            q->setValue (v); // as a host's wrapper does on its audio thread
            q->sendValueChangedMessageToListeners (v);
        }
    };

    const auto desdeCero = [&] // away from where the automation ends, the same start for both runs
    {
        for (auto* q : { umbral, detector, eq })
            q->setValueNotifyingHost (0.0f);
    };

    desdeCero();
    int cerrSinEditor = 0;
    std::thread (
        [&]
        {
            for (int b = 0; b < kBloques; ++b)
            {
                Vigilancia v;
                automata (b);
                cerrSinEditor += cerrojos;
            }
        })
        .join();
    desdeCero();

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    auto& contenido = dynamic_cast<VorkelAudioProcessorEditor&> (*editor).contenido;
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    std::atomic<bool> hecho{ false };
    int asigAutomata = 0, cerrAutomata = 0, asig = 0, cerr = 0;
    std::thread audio (
        [&]
        {
            for (int b = 0; b < kBloques; ++b)
            {
                {
                    Vigilancia v;
                    automata (b);
                    asigAutomata += asignaciones;
                    cerrAutomata += cerrojos;
                }
                corre<float> (p, { 2, 0, false }, 1, asig, cerr);
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
            hecho = true;
        });
    while (!hecho)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    audio.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the controls' timers

    EXPECT_EQ (asigAutomata, 0) << "the listeners' part of the host's automation";
    EXPECT_EQ (cerrAutomata, cerrSinEditor) << "the framework's own locks, with the editor closed";
    EXPECT_EQ (asig, 0);
    EXPECT_EQ (cerr, 0);
    EXPECT_NEAR (contenido.umbral.getValue(), umbral->convertFrom0to1 (0.25f), 1e-3);
    EXPECT_EQ (contenido.panelAvanzado.detector.seleccion, 1);
    EXPECT_TRUE (contenido.panelAvanzado.botonEq.getToggleState());

    p.editorBeingDeleted (editor.get());
    editor.reset();
}

TEST (TiempoReal, TheCountersSeeAnAllocationAndALock)
{
    // Guards the test above against counting nothing.
    int* x = nullptr;
    std::mutex m;
    {
        Vigilancia v;
        x = new int (3);
        m.lock();
        m.unlock();
        EXPECT_EQ (asignaciones, 1);
        EXPECT_EQ (cerrojos, 1);
    }
    delete x;
}
