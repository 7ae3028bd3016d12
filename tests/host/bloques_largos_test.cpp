// Hosts send blocks longer than they prepared for (offline bounces, buffer changes without a new preparation): the
// module must process them exactly as the same signal in prepared-size blocks.
#include "host/anfitrion.h"

#include <gtest/gtest.h>

using namespace anfitrion;

namespace
{
constexpr int kCanales = 4; // stereo track, stereo sidechain
constexpr int kMuestras = 96000;
constexpr int kMayorBloque = 8192;

// Distinct left, right and sidechain signals, so that one channel's copy running into another cannot hide.
juce::AudioBuffer<float> senal()
{
    juce::AudioBuffer<float> b (kCanales, kMuestras);
    juce::Random azar (11);
    for (int i = 0; i < kMuestras; ++i)
    {
        const bool golpe = (i / 6000) % 2 == 0;
        b.setSample (0, i, seno (i, 220.0, golpe ? -12.0 : -50.0) + 0.01f * (azar.nextFloat() - 0.5f));
        b.setSample (1, i, seno (i, 330.0, golpe ? -50.0 : -14.0) - 0.02f * (azar.nextFloat() - 0.5f));
        b.setSample (2, i, seno (i, 70.0, (i / 4000) % 2 == 0 ? -6.0 : -60.0));
        b.setSample (3, i, seno (i, 5000.0, (i / 3000) % 2 == 0 ? -9.0 : -70.0));
    }
    return b;
}

std::unique_ptr<juce::AudioPluginInstance> preparado (int modo, int bloque)
{
    auto p = carga (48000.0, bloque);
    if (p == nullptr || !ponBuses (*p, 2, 2))
        return nullptr;
    ponValor (*parametro (*p, "Mode"), eleccion (modo, 4));
    ponValor (*parametro (*p, "External Sidechain"), 1.0f);
    ponValor (*parametro (*p, "Threshold"), 0.6f);
    p->prepareToPlay (48000.0, bloque);
    return p;
}
} // namespace

TEST (BloquesLargos, BlocksUpToEightThousandSamplesSoundAsPreparedSizeBlocks)
{
    const auto entrada = senal();
    juce::Random azar (5);
    std::vector<int> tamanos = { 1, kMayorBloque, 3100, 513, 65 };
    while (tamanos.size() < 60)
        tamanos.push_back (1 + azar.nextInt (kMayorBloque));

    for (const int preparado64o512 : { 64, 512 })
        for (int modo = 0; modo < 4; ++modo)
        {
            auto referencia = preparado (modo, preparado64o512);
            auto largo = preparado (modo, preparado64o512);
            ASSERT_NE (referencia, nullptr);
            ASSERT_NE (largo, nullptr);

            const auto esperada = procesaEnBloques (*referencia, entrada, { preparado64o512 });
            const auto obtenida = procesaEnBloques (*largo, entrada, tamanos);

            double peor = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kMuestras; ++i)
                    peor = std::max (peor, (double)std::abs (obtenida.getSample (c, i) - esperada.getSample (c, i)));
            EXPECT_LT (peor, 1e-6) << "prepared for " << preparado64o512 << ", mode " << modo;
            // Two silent outputs would agree for nothing.
            EXPECT_GT (esperada.getMagnitude (0, 0, kMuestras), 0.01f) << "mode " << modo;
            EXPECT_GT (esperada.getMagnitude (1, 0, kMuestras), 0.01f) << "mode " << modo;
        }
}
