/*
 * Checks a four-column dot meter against rendered pixels. Each test sets the processor's
 * reduction, the view's hayDatos flag and its bandas levels, then takes a picture with foto. It
 * compares sampled pixels, text boxes or whole pictures with colours and fonts taken from the same
 * ui palette. The fixture's 238 × 326 size is what the position helpers assume; only the last test
 * resizes the view.
 */
#include "editor/views/tachuelas_view.h"
#include "tests/editor/views/vistas_prueba.h"

#include <limits>

namespace
{
using namespace vistas;

// The view at its size in the editor: four columns 53.5 px wide from x 12, dots 15.6 px across, 26 px apart.
constexpr float kColumna = 53.5f;

// Centre of dot `punto` in column `banda`, truncated to whole pixels. Band 1, dot 2 gives x =
// (int)(12 + 1.5 × 53.5) = 92 and y = (int)(30 + 26 × 2.5) = 95.
juce::Point<int> centroPunto (int banda, int punto)
{
    return { (int)(12.0f + ((float)banda + 0.5f) * kColumna), (int)(30.0f + 26.0f * ((float)punto + 0.5f)) };
}

// Value box under a column, inset 2 px on each side so the check never reaches a neighbour's text.
// With 53.5 px columns it is (int)53.5 - 4 = 49 px wide.
juce::Rectangle<int> filaValores (int banda)
{
    return { (int)(12.0f + (float)banda * kColumna) + 2, 286, (int)kColumna - 4, 18 };
}

class Tachuelas : public ::testing::Test
{
protected:
    Tachuelas() { vista.setBounds (0, 0, 238, 326); }

    // Declared before vista so it is built first, since the view takes it at construction.
    VorkelAudioProcessor p;
    TachuelasView vista{ p };
};
} // namespace

TEST_F (Tachuelas, DotsLightFromTheTopByHowFarEachBandIsFromTheFloor)
{
    const struct
    {
        const char* caso;
        bool hayDatos;
        float reduccion; // dB
        float banda;     // dB, all four bands
        // Expected lit dots from the top, fractional for a part-lit dot. The table follows 9 × (1
        // - banda / reduccion) clamped to 0..9: -10 of -40 gives 6.75. A reduction of 0 lights all
        // nine.
        float encendidos;
    } casos[] = {
        { "no data yet", false, -40.0f, 0.0f, 0.0f },
        { "reduction 0 lights everything", true, 0.0f, -60.0f, 9.0f },
        { "open band", true, -40.0f, 0.0f, 9.0f },
        { "halfway to the floor", true, -40.0f, -20.0f, 4.5f },
        { "a quarter of the way", true, -40.0f, -10.0f, 6.75f },
        { "at the floor", true, -40.0f, -40.0f, 0.0f },
        { "below the floor", true, -40.0f, -90.0f, 0.0f },
    };
    for (const auto& caso : casos)
    {
        pon (p, pid::reduccion, caso.reduccion);
        // Set on every pass because the first case turns data off and later ones turn it back on.
        vista.hayDatos = caso.hayDatos;
        vista.bandas.fill (caso.banda);
        const auto imagen = foto (vista);
        for (int banda = 0; banda < 4; ++banda)
            for (int punto = 0; punto < 9; ++punto)
            {
                // Dots wholly inside the count get alpha 1, the partly lit one gets its fraction,
                // later ones 0. With 6.75, dot 6 gets 0.75 and dot 7 gets 0.
                const float alfa = juce::jlimit (0.0f, 1.0f, caso.encendidos - (float)punto);
                // An unlit dot must show the bare plate colour.
                const auto esperado = ui::plate.overlaidWith (ui::pass.withAlpha (alfa));
                const auto c = centroPunto (banda, punto);
                EXPECT_TRUE (parecido (imagen.getPixelAt (c.x, c.y), esperado))
                    << caso.caso << ", band " << banda << ", dot " << punto;
            }
    }
}

TEST_F (Tachuelas, ShowsEachBandsLevelOnlyOnceDataArrived)
{
    // With hayDatos still false, none of these levels may appear under the columns.
    vista.bandas = { 0.0f, -6.5f, -20.0f, -120.0f };
    const auto sinDatos = foto (vista);
    for (int banda = 0; banda < 4; ++banda)
        EXPECT_FALSE (hayTinta (sinDatos, filaValores (banda), ui::panel)) << banda;

    vista.hayDatos = true;
    const auto conDatos = foto (vista);
    // Each band's expected text, in column order; the last band's -120 dB is expected as minus
    // infinity.
    const juce::String textos[] = { "0.0", ui::kMenos + "6.5", ui::kMenos + "20.0",
                                    ui::kMenos + juce::String::charToString (0x221e) };
    for (int banda = 0; banda < 4; ++banda)
    {
        const float x = 12.0f + (float)banda * kColumna;
        // The reference box spans the whole column while the compared zone is the inset box, so
        // centred text lands where the view centres it.
        const Texto valor{
            { x, 286.0f, kColumna, 18.0f }, ui::panel, ui::text, ui::mono (12.0f), juce::Justification::centred
        };
        EXPECT_TRUE (muestra (conDatos, valor, textos[banda], filaValores (banda))) << banda;
        // The neighbouring column's text must not match, so the check cannot pass on just any
        // text.
        EXPECT_FALSE (muestra (conDatos, valor, textos[(banda + 1) % 4], filaValores (banda))) << banda;
    }
}

TEST_F (Tachuelas, BandValuesThatAreNotFiniteDrawAsAnOpenBand)
{
    vista.hayDatos = true;
    vista.bandas.fill (0.0f);
    // Reference picture with every band at 0 dB.
    const auto abierta = foto (vista);

    constexpr float inf = std::numeric_limits<float>::infinity();
    vista.bandas = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, std::numeric_limits<float>::quiet_NaN() };
    const auto mala = foto (vista);
    // Every pixel is compared, so a non-finite value may not change anything anywhere in the view.
    for (int y = 0; y < mala.getHeight(); ++y)
        for (int x = 0; x < mala.getWidth(); ++x)
            ASSERT_EQ (mala.getPixelAt (x, y), abierta.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (Tachuelas, NarrowColumnsShrinkTheirDots)
{
    // 4 columns of 19 px: dots of 11.4 px, their edges bare.
    vista.setBounds (0, 0, 100, 326);
    vista.hayDatos = true;
    const auto imagen = foto (vista);
    // Centre of the first column's top dot. 100 px leaves 76 px for four columns of 19 px, and the
    // dot's centre is 30 + 13 = 43.
    const int cx = (int)(12.0f + 0.5f * 19.0f);
    const int cy = 43;
    EXPECT_TRUE (parecido (imagen.getPixelAt (cx, cy), ui::pass));
    EXPECT_TRUE (parecido (imagen.getPixelAt (cx, cy + 4), ui::pass));
    // Seven pixels down lies past an 11.4 px dot's 5.7 px radius but inside a 15.6 px dot's 7.8 px
    // one, so this row shows the dot shrank.
    EXPECT_TRUE (parecido (imagen.getPixelAt (cx, cy + 7), ui::panel));
}
