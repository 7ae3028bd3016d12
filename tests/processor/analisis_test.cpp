/*
 * Tests the analysis columns that the processor queues for the editor. With editorAbierto set,
 * processBlock emits one Columna per 120 samples and carries the leftover samples into the next
 * block. Columns are read back through leerColumnas. Without an editor nothing is queued, and a
 * full queue drops columns without touching the audio. Historia is checked on its own as a ring of
 * kLargo columns.
 */
#include "procesador_prueba.h"

#include <gtest/gtest.h>

using namespace prueba;

namespace
{
// Reads in batches of 256 until leerColumnas returns 0, so the result holds every queued column in
// order.
std::vector<Columna> drena (VorkelAudioProcessor& p)
{
    std::vector<Columna> todas;
    Columna buf[256];
    while (const int n = p.leerColumnas (buf, 256))
        todas.insert (todas.end(), buf, buf + n);
    return todas;
}

struct Analisis : testing::Test
{
    VorkelAudioProcessor p;
    void SetUp() override { p.prepareToPlay (kFs, kBloque); }
};
} // namespace

TEST_F (Analisis, AColumnEvery120SamplesCarriedAcrossBlocks)
{
    p.editorAbierto = true;
    bloqueDeTono (p, -20.0);
    EXPECT_EQ (drena (p).size(), 4u); // 512 = 4 x 120 + 32 carried over
    bloqueDeTono (p, -20.0);
    EXPECT_EQ (drena (p).size(), 4u); // 32 + 512 = 544: 4 more, 64 carried
    for (int k = 0; k < 13; ++k)
        bloqueDeTono (p, -20.0);
    // After 15 blocks there are 15 × 512 = 7680 samples, which make 64 columns. Eight were already
    // drained, so 56 remain.
    EXPECT_EQ (drena (p).size(), (size_t)(15 * kBloque / 120 - 8));
}

TEST_F (Analisis, NothingIsProducedWithoutAnEditor)
{
    for (int k = 0; k < 10; ++k)
        bloqueDeTono (p, -20.0);
    EXPECT_TRUE (drena (p).empty());
}

TEST_F (Analisis, GeneralColumnsCarryTheGainInEveryBand)
{
    p.editorAbierto = true;
    pon (p, pid::umbral, -30.0f);
    for (int k = 0; k < 16; ++k)
        bloqueDeTono (p, k < 4 ? -20.0 : -50.0); // open, then closing with the 120 ms release
    const auto cols = drena (p);
    ASSERT_FALSE (cols.empty());
    bool huboReduccion = false;
    for (const auto& c : cols)
    {
        for (float b : c.bandasDb)
            EXPECT_FLOAT_EQ (b, c.gananciaDb);
        // At least one column must show more than 10 dB of reduction. Otherwise the band check
        // could pass on unity gain alone.
        huboReduccion = huboReduccion || c.gananciaDb < -10.0f;
    }
    EXPECT_TRUE (huboReduccion);
    EXPECT_FLOAT_EQ (p.gananciaDbPublicada.load(), (float)p.motor.gananciaDbAhora);
}

TEST_F (Analisis, ColumnsMeasureInputOutputAndDetector)
{
    p.editorAbierto = true;
    pon (p, pid::umbral, -10.0f); // a -20 dB tone stays under: the gate closes it to -40 dB
    for (int k = 0; k < 6; ++k)
        bloqueDeTono (p, -20.0);
    const auto cols = drena (p);
    ASSERT_GT (cols.size(), 10u);
    const auto& c = cols.back();
    // A -20 dB tone peaks at 0.1. With 40 dB of reduction the output peaks at 0.1 × 0.01 = 0.001,
    // while the detector still reads the input level.
    EXPECT_NEAR (c.entradaMax, 0.1f, 0.002f);
    EXPECT_NEAR (c.entradaMin, -0.1f, 0.002f);
    EXPECT_NEAR (c.salidaMax, 0.001f, 0.0001f);
    EXPECT_NEAR (c.detectorDb, -20.0f, 0.2f);
    EXPECT_NEAR (c.gananciaDb, -40.0f, 0.01f);

    // A silent input gives an empty column.
    juce::AudioBuffer<float> silencio (2, kBloque);
    silencio.clear();
    juce::MidiBuffer midi;
    // Two silent blocks give 1024 samples, enough that the last column drained lies wholly in
    // silence and holds none of the tone.
    p.processBlock (silencio, midi);
    p.processBlock (silencio, midi);
    const auto mudas = drena (p);
    ASSERT_FALSE (mudas.empty());
    EXPECT_EQ (mudas.back().entradaMax, 0.0f);
    EXPECT_EQ (mudas.back().entradaMin, 0.0f);
}

TEST_F (Analisis, AStalledReaderLosesTheNewestColumnsNeverTheAudio)
{
    // The same audio with and without a reader that never reads.
    VorkelAudioProcessor sinEditor;
    sinEditor.prepareToPlay (kFs, kBloque);
    p.editorAbierto = true;

    // 5000 × 120 / 512 gives 1171 blocks, about 5000 columns.
    const int bloques = 5000 * 120 / kBloque; // more than the ring holds
    juce::MidiBuffer midi;
    for (int k = 0; k < bloques; ++k)
    {
        juce::AudioBuffer<float> a (2, kBloque), b (2, kBloque);
        seno (a, 2, k % 40 < 20 ? -20.0 : -60.0, 300.0, k * kBloque);
        b.makeCopyOf (a);
        p.processBlock (a, midi);
        sinEditor.processBlock (b, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBloque; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i));
    }
    const auto cols = drena (p);
    // The queue keeps one slot free, so a reader that never reads finds kCapacidad - 1 columns.
    EXPECT_EQ ((int)cols.size(), ColaColumnas::kCapacidad - 1);
}

// A fresh history is empty, with detector values at -120 dB. After kLargo + 10 additions the count
// stops at kLargo, the write index has wrapped to 10, and ultima returns the last column added.
TEST (Historia, KeepsTheNewestColumnsAndCountsUpTo4096)
{
    Historia h;
    EXPECT_EQ (h.cuenta, 0);
    EXPECT_EQ (h.columnas[17].detectorDb, -120.0f);
    for (int i = 0; i < Historia::kLargo + 10; ++i)
    {
        Columna c;
        c.gananciaDb = (float)i;
        h.agrega (c);
    }
    EXPECT_EQ (h.cuenta, Historia::kLargo);
    EXPECT_EQ (h.escribe, 10);
    EXPECT_EQ (h.ultima().gananciaDb, (float)(Historia::kLargo + 9));
}
