#include "procesador_prueba.h"

#include <gtest/gtest.h>

using namespace prueba;

namespace
{

void conSidechain (VorkelAudioProcessor& p, const juce::AudioChannelSet& sc)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::stereo(), sc };
    layout.outputBuses = { juce::AudioChannelSet::stereo() };
    ASSERT_TRUE (p.setBusesLayout (layout));
}

void llenaSeno (juce::AudioBuffer<float>& b, int canales, double db, int desde = 0)
{
    const float a = (float)std::pow (10.0, db / 20.0);
    for (int c = 0; c < canales; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, a * (float)std::sin (0.05 * (desde + i)));
}
} // namespace

TEST (Parametros, SkewedRangesPutTheirCentreAtHalfTravel)
{
    VorkelAudioProcessor p;
    struct
    {
        const juce::String& id;
        float centro;
    } casos[] = { { pid::largo, 300.0f }, { pid::ataque, 3.0f }, { pid::eqAgudosHz, 6000.0f },
                  { pid::rmsMs, 20.0f },  { pid::ratio, 8.0f },  { pid::hold, 100.0f },
                  { pid::salida, 0.0f },  { pid::eqC1Q, 1.0f },  { pid::eqGravesHz, 150.0f } };
    for (const auto& c : casos)
    {
        const auto& rango = p.estado.getParameterRange (c.id);
        EXPECT_NEAR (rango.convertFrom0to1 (0.5f), c.centro, 0.002f * std::max (1.0f, std::abs (c.centro))) << c.id;
    }
}

TEST (Parametros, HostTextsShowTheStepsDecimals)
{
    VorkelAudioProcessor p;
    struct
    {
        const juce::String& id;
        const char* texto;
    } casos[] = { { pid::ataque, "0.50" },  { pid::umbral, "-40.0" },   { pid::hold, "10" },
                  { pid::modo, "GENERAL" }, { pid::lookahead, "5 ms" }, { pid::eqC1Q, "1.00" } };
    for (const auto& c : casos)
        EXPECT_EQ (p.estado.getParameter (c.id)->getCurrentValueAsText(), c.texto) << c.id;
}

TEST (Parametros, ReadersClampAndFallBackToTheDefault)
{
    VorkelAudioProcessor p;
    auto& umbral = p.lectores[lector::umbral];
    auto& largo = p.lectores[lector::largo];
    EXPECT_FLOAT_EQ (umbral.get(), -40.0f);
    EXPECT_FLOAT_EQ (largo.get(), 320.0f);

    const float antes = umbral.valor->load();
    umbral.valor->store (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (umbral.get(), -40.0f);
    umbral.valor->store (std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (umbral.get(), -40.0f);
    umbral.valor->store (12.0f);
    EXPECT_FLOAT_EQ (umbral.get(), 0.0f);
    umbral.valor->store (-500.0f);
    EXPECT_FLOAT_EQ (umbral.get(), -80.0f);
    umbral.valor->store (antes);

    // The readers follow their own order, not the host's.
    for (size_t i = 0; i < p.lectores.size(); ++i)
        EXPECT_EQ (p.lectores[i].valor, p.estado.getRawParameterValue (*kOrdenLectores[i])) << i;
    EXPECT_EQ (*kOrdenLectores[lector::modo], pid::modo);
    EXPECT_EQ (*kOrdenLectores[lector::eqC2Q], pid::eqC2Q);
}

TEST (Procesador, HasOneProgramWithAName)
{
    // A host's validator rejects a program list whose only program has no name.
    VorkelAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    p.changeProgramName (0, "Otro");
    p.setCurrentProgram (0);
    EXPECT_EQ (p.getProgramName (0), "Default");
}

TEST (Procesador, BeforePreparationABlockComesBackUntouched)
{
    VorkelAudioProcessor p;
    juce::AudioBuffer<float> b (2, 300);
    llenaSeno (b, 2, -6.0);
    juce::AudioBuffer<float> copia (b);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_EQ (b.getSample (c, i), copia.getSample (c, i));
}

TEST (Procesador, AHostBlockLongerThanPreparedIsChunkedWithoutLoss)
{
    // The same signal in prepared-size blocks and in one block of 3 x 512 + 1 gives the same output.
    auto corre = [] (int tamHost)
    {
        VorkelAudioProcessor p;
        p.prepareToPlay (kFs, kBloque);
        pon (p, pid::umbral, -30.0f);
        const int total = 3 * kBloque + 1;
        juce::AudioBuffer<float> todo (2, total);
        for (int i = 0; i < total; ++i)
            for (int c = 0; c < 2; ++c)
                todo.setSample (c, i, (i / 200) % 2 ? 0.3f * (float)std::sin (0.07 * i) : 0.001f);
        juce::MidiBuffer midi;
        for (int inicio = 0; inicio < total; inicio += tamHost)
        {
            const int n = std::min (tamHost, total - inicio);
            juce::AudioBuffer<float> vista (todo.getArrayOfWritePointers(), 2, inicio, n);
            p.processBlock (vista, midi);
        }
        return todo;
    };
    const auto trozos = corre (kBloque);
    const auto entero = corre (3 * kBloque + 1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < trozos.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ (trozos.getSample (c, i), entero.getSample (c, i)) << c << ":" << i;
}

TEST (Procesador, MonoTrackIsProcessed)
{
    VorkelAudioProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled() };
    layout.outputBuses = { juce::AudioChannelSet::mono() };
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (kFs, kBloque);
    pon (p, pid::procesar, 4.0f); // SIDE is meaningless on one channel: it acts as ALL
    pon (p, pid::umbral, -10.0f); // the -30 dB tone stays under it: the gate holds it at -40 dB

    juce::AudioBuffer<float> b (1, kBloque);
    juce::MidiBuffer midi;
    double pico = 0.0;
    for (int k = 0; k < 20; ++k)
    {
        llenaSeno (b, 1, -30.0, k * kBloque);
        p.processBlock (b, midi);
        if (k > 2)
            pico = std::max (pico, (double)b.getMagnitude (0, 0, kBloque));
    }
    EXPECT_NEAR (juce::Decibels::gainToDecibels (pico), -70.0, 0.5);
    EXPECT_EQ (p.motor.ajustes.procesar, ad::Ruta::All);
}

TEST (Procesador, ALoneSampleAnywhereInLongSilenceIsHeard)
{
    // Long digital silence at rest takes the idle shortcut, which tests each block for exact zeros a few registers
    // at a time, then the samples left over one by one, and leaves the block as it came. A lone small sample anywhere
    // in a block, on either channel, must still take the full path: with the floor at 0 dB and a 5 ms lookahead it
    // comes out whole, exactly the latency later (a block wrongly taken for silence would leave it where it was).
    const struct
    {
        int bloque, posicion, canal;
    } casos[] = { { 512, 0, 0 },   { 512, 31, 1 },  { 512, 32, 0 }, { 512, 127, 1 }, { 512, 511, 0 },
                  { 509, 480, 1 }, { 509, 508, 0 }, { 7, 6, 1 },    { 40, 33, 0 } };
    for (const auto& c : casos)
    {
        VorkelAudioProcessor p;
        p.prepareToPlay (kFs, kBloque);
        pon (p, pid::reduccion, 0.0f);
        pon (p, pid::lookahead, 1.0f); // 5 ms
        juce::AudioBuffer<float> b (2, c.bloque);
        juce::MidiBuffer midi;
        int hecho = 0;
        for (; hecho < 2 * (int)kFs; hecho += c.bloque)
        {
            b.clear();
            p.processBlock (b, midi);
        }
        ASSERT_TRUE (p.motor.puedeReposar()) << "two seconds of silence bring the engine to rest";
        const int latencia = p.motor.lookSamples();
        ASSERT_GT (latencia, 0);

        constexpr float kMuestra = 1.0e-3f;
        const int donde = hecho + c.posicion;
        float pico = 0.0f;
        int cuando = -1;
        for (int k = 0; hecho < donde + latencia + c.bloque; ++k, hecho += c.bloque)
        {
            b.clear();
            if (k == 0)
                b.setSample (c.canal, c.posicion, kMuestra);
            p.processBlock (b, midi);
            for (int i = 0; i < c.bloque; ++i)
                if (std::abs (b.getSample (c.canal, i)) > pico)
                {
                    pico = std::abs (b.getSample (c.canal, i));
                    cuando = hecho + i;
                }
        }
        EXPECT_EQ (cuando - donde, latencia) << "block of " << c.bloque << ", sample " << c.posicion;
        EXPECT_FLOAT_EQ (pico, kMuestra) << "block of " << c.bloque << ", sample " << c.posicion << ", channel "
                                         << c.canal;
    }
}

TEST (Procesador, ExternalSidechainWithNothingConnectedWarnsAtOnce)
{
    VorkelAudioProcessor p;
    p.prepareToPlay (kFs, kBloque);
    pon (p, pid::externo, 1.0f);
    juce::AudioBuffer<float> b (2, kBloque);
    llenaSeno (b, 2, -20.0);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
    EXPECT_TRUE (p.avisoSidechain.load());

    pon (p, pid::externo, 0.0f);
    p.processBlock (b, midi);
    EXPECT_FALSE (p.avisoSidechain.load());
}

TEST (Procesador, ASilentSidechainWarnsAfterTwoSecondsOfPlayingTrack)
{
    VorkelAudioProcessor p;
    conSidechain (p, juce::AudioChannelSet::stereo());
    p.prepareToPlay (kFs, kBloque);
    pon (p, pid::externo, 1.0f);

    juce::AudioBuffer<float> b (4, kBloque);
    juce::MidiBuffer midi;
    auto bloque = [&] (bool pista, bool sidechain)
    {
        b.clear();
        if (pista)
            llenaSeno (b, 2, -20.0);
        if (sidechain)
            b.setSample (3, 100, 0.25f);
        p.processBlock (b, midi);
        return p.avisoSidechain.load();
    };

    // 96000 samples of silent sidechain under a playing track: block 188 brings the count there.
    const int hastaAviso = (int)std::ceil (2.0 * kFs / kBloque);
    for (int k = 1; k < hastaAviso; ++k)
        ASSERT_FALSE (bloque (true, false)) << "block " << k;
    EXPECT_TRUE (bloque (true, false));
    EXPECT_TRUE (bloque (false, false)); // a silent track neither clears nor grows the count
    EXPECT_FALSE (bloque (true, true));  // one non-zero sidechain sample clears it

    // With the track silent too, the count does not grow.
    for (int k = 0; k < 2 * hastaAviso; ++k)
        ASSERT_FALSE (bloque (false, false));
}

TEST (Procesador, ALookaheadChangeReachesTheHostFromTheMessageThread)
{
    VorkelAudioProcessor p;
    p.prepareToPlay (kFs, kBloque);
    EXPECT_EQ (p.getLatencySamples(), 240);

    pon (p, pid::lookahead, 2.0f);
    juce::AudioBuffer<float> b (2, kBloque);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
    EXPECT_EQ (p.latencia.load(), 480);
    EXPECT_EQ (p.getLatencySamples(), 240); // the audio thread never tells the host itself

    for (int i = 0; i < 50 && p.getLatencySamples() != 480; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (p.getLatencySamples(), 480);
}
