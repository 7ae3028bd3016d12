#include "retrato/retrato.h"

#include "editor/ui.h"

#include <gtest/gtest.h>

TEST (Retrato, DrawsTheInputInGreyAndWhatPassesInLilac)
{
    // First half: the output passes the input; second half: the output is gated to silence.
    constexpr int kLargo = 4800;
    juce::AudioBuffer<float> entrada (1, kLargo), salida (1, kLargo);
    for (int i = 0; i < kLargo; ++i)
    {
        const float x = 0.5f * std::sin (0.1f * (float)i);
        entrada.setSample (0, i, x);
        salida.setSample (0, i, i < kLargo / 2 ? x : 0.0f);
    }

    const auto imagen = retrato::dibuja (entrada, salida, 200, 100);
    ASSERT_EQ (imagen.getWidth(), 200);
    ASSERT_EQ (imagen.getHeight(), 100);

    // Half full scale is 6 dB under it: most of the way from the centre line on the dB scale.
    const int alturaCerca = 50 - 30;
    EXPECT_EQ (imagen.getPixelAt (50, alturaCerca), ui::pass);
    EXPECT_EQ (imagen.getPixelAt (150, alturaCerca), ui::cut);
    EXPECT_EQ (imagen.getPixelAt (150, 2), ui::bg);
}
