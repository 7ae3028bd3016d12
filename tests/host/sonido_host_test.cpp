// Parameter changes made by the host reach the sound, as in a DAW.
#include "host/anfitrion.h"

#include <gtest/gtest.h>

using namespace anfitrion;

namespace
{
constexpr int kBloque = 512;

struct Sesion
{
    std::unique_ptr<juce::AudioPluginInstance> p;
    juce::MidiBuffer midi;
    int canales = 2;

    explicit Sesion (bool sidechain = false)
    {
        p = carga();
        if (p == nullptr)
            return;
        if (sidechain)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
            layout.outputBuses = { juce::AudioChannelSet::stereo() };
            p->setBusesLayout (layout);
        }
        p->prepareToPlay (48000.0, kBloque);
        canales = p->getTotalNumInputChannels();
        esperaLatencia (*p, 240);
    }

    void pon (const juce::String& nombre, float normalizado)
    {
        auto* q = parametro (*p, nombre);
        ASSERT_NE (q, nullptr) << nombre;
        ponValor (*q, normalizado);
    }

    // Plays n blocks of a tone on the track (and optionally on the sidechain); returns the last block's peak in dB.
    double toca (int bloques, double dbPista, double dbSidechain = -200.0, std::vector<float>* salida = nullptr,
                 std::vector<float>* entrada = nullptr)
    {
        juce::AudioBuffer<float> b (canales, kBloque);
        float pico = 0.0f;
        for (int k = 0; k < bloques; ++k)
        {
            b.clear();
            for (int i = 0; i < kBloque; ++i)
            {
                const int t = pos + i;
                for (int c = 0; c < 2; ++c)
                    b.setSample (c, i, dbPista > -199.0 ? seno (t, 440.0, dbPista) : 0.0f);
                for (int c = 2; c < canales; ++c)
                    b.setSample (c, i, dbSidechain > -199.0 ? seno (t, 90.0, dbSidechain) : 0.0f);
            }
            if (entrada != nullptr)
                entrada->insert (entrada->end(), b.getReadPointer (0), b.getReadPointer (0) + kBloque);
            p->processBlock (b, midi);
            if (salida != nullptr)
                salida->insert (salida->end(), b.getReadPointer (0), b.getReadPointer (0) + kBloque);
            pico = b.getMagnitude (0, 0, kBloque);
            pos += kBloque;
        }
        return juce::Decibels::gainToDecibels ((double)pico, -200.0);
    }

    int pos = 0;
};
} // namespace

TEST (SonidoHost, TheHostsThresholdAndFunctionShapeTheSound)
{
    Sesion s;
    ASSERT_NE (s.p, nullptr);
    EXPECT_NEAR (s.toca (20, -30.0), -30.0, 0.1); // over the default -40 dB: open

    s.pon ("Threshold", (-20.0f + 80.0f) / 80.0f); // now the tone sits 10 dB under it
    EXPECT_NEAR (s.toca (100, -30.0), -70.0, 0.5); // closed to the -40 dB reduction after the 120 ms release

    s.pon ("Function", 0.5f); // DUCK: under the threshold nothing happens
    EXPECT_NEAR (s.toca (40, -30.0), -30.0, 0.1);
    EXPECT_NEAR (s.toca (60, -10.0), -50.0, 0.5); // 10 dB over the threshold, ratio 100: down to the floor
}

TEST (SonidoHost, BypassGivesTheInputDelayedByTheLatency)
{
    Sesion s;
    ASSERT_NE (s.p, nullptr);
    s.pon ("Threshold", 1.0f); // 0 dB: everything is gated
    s.pon ("Bypass", 1.0f);
    s.toca (10, -20.0);
    std::vector<float> entrada, salida;
    s.toca (10, -20.0, -200.0, &salida, &entrada);
    for (size_t i = 240; i < salida.size(); ++i)
        ASSERT_NEAR (salida[i], entrada[i - 240], 1e-6) << i;
}

TEST (SonidoHost, ALookaheadChangeWhilePlayingReachesTheHost)
{
    Sesion s;
    ASSERT_NE (s.p, nullptr);
    s.toca (4, -20.0);
    s.pon ("Lookahead", 2.0f / 3.0f); // "10 ms"
    s.toca (4, -20.0);
    esperaLatencia (*s.p, 480);
    EXPECT_EQ (s.p->getLatencySamples(), 480);

    s.pon ("Mode", 0.0f); // KICK looks a fixed 3.5 ms plus the band splitter
    s.toca (4, -20.0);
    esperaLatencia (*s.p, 321);
    EXPECT_EQ (s.p->getLatencySamples(), 321);
}

TEST (SonidoHost, AnExternalSidechainKeysTheDucking)
{
    Sesion s (true);
    ASSERT_NE (s.p, nullptr);
    ASSERT_EQ (s.canales, 4);
    s.pon ("Function", 0.5f);                      // DUCK
    s.pon ("Threshold", (-30.0f + 80.0f) / 80.0f); // -30 dB
    s.pon ("External Sidechain", 1.0f);

    // A track under the threshold, a loud key on the sidechain: the track is ducked by the key.
    EXPECT_NEAR (s.toca (40, -40.0, -6.0), -80.0, 0.5);
    // Key silent: the track comes back.
    EXPECT_NEAR (s.toca (80, -40.0), -40.0, 0.1);
    // Without External Sidechain the key is ignored.
    s.pon ("External Sidechain", 0.0f);
    EXPECT_NEAR (s.toca (40, -40.0, -6.0), -40.0, 0.1);
}
