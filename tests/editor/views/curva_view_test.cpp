#include "editor/views/curva_view.h"
#include "engine/curva.h"
#include "tests/editor/views/vistas_prueba.h"

#include <limits>

namespace
{
using namespace vistas;

// The view at its size in the editor: the plot is the square 12..226 × 30..244.
constexpr float kLado = 214.0f;
const juce::Colour kFondoPlot = ui::panel.overlaidWith (ui::plate.withAlpha (0.6f));

float x (float entrada) { return 12.0f + (entrada + 80.0f) * kLado / 80.0f; }
float y (float salida, bool boost) { return 244.0f - (salida + 80.0f) * kLado / (boost ? 104.0f : 80.0f); }

class Curva : public ::testing::Test
{
protected:
    Curva() { vista.setBounds (0, 0, 238, 326); }

    // The tables give the settings in the record's order: function, threshold, tolerance, reduction, ratio, knee,
    // boost, boost ratio.
    void ajusta (const ad::Curva& c)
    {
        pon (p, pid::funcion, (float)c.funcion);
        pon (p, pid::umbral, (float)c.umbral);
        pon (p, pid::tolerancia, (float)c.tolerancia);
        pon (p, pid::reduccion, (float)c.reduccion);
        pon (p, pid::ratio, (float)c.ratio);
        pon (p, pid::rodilla, (float)c.rodilla);
        pon (p, pid::subida, (float)c.subida);
        pon (p, pid::ratioSubir, (float)c.ratioSubir);
    }

    // Highest coverage of a colour over the plot's background in a small box.
    static float maxCobertura (const juce::Image& imagen, juce::Rectangle<int> caja, juce::Colour tinta)
    {
        float mayor = 0.0f;
        for (int fila = caja.getY(); fila < caja.getBottom(); ++fila)
            for (int columna = caja.getX(); columna < caja.getRight(); ++columna)
                mayor = std::max (mayor, cobertura (imagen.getPixelAt (columna, fila), kFondoPlot, tinta));
        return mayor;
    }

    VorkelAudioProcessor p;
    Historia historia;
    CurvaView vista{ p, historia };
};
} // namespace

TEST_F (Curva, ToleranceInGateAddsAThinClosingCurveThatMuchLower)
{
    // A hard gate at -40 dB with a 20 dB floor: the curve drops straight down at the threshold, the closing
    // curve at the threshold minus the tolerance. Row 175 lies inside both drops.
    const struct
    {
        int funcion;
        float tolerancia;
        bool fina;
    } casos[] = { { 0, 6.0f, true }, { 0, 0.0f, false }, { 1, 6.0f, false } };
    for (const auto& caso : casos)
    {
        ajusta ({ caso.funcion, -40.0, (double)caso.tolerancia, -20.0, 100.0, 0.0, 12.0, 3.0 });
        const auto imagen = foto (vista);
        const int cierre = (int)x (-46.1f);
        EXPECT_EQ (maxCobertura (imagen, { cierre - 2, 175, 5, 1 }, ui::cut) > 0.5f, caso.fina)
            << "function " << caso.funcion << ", tolerance " << caso.tolerancia;
        if (caso.funcion == 0)
        {
            EXPECT_GT (maxCobertura (imagen, { (int)x (-40.1f) - 1, 175, 3, 1 }, ui::pass), 0.5f);
        }
    }
}

TEST_F (Curva, BoostReachesPlus24AtTheTopAndTheDiagonalEndsAtZeroOut)
{
    ajusta ({ 2, -40.0, 0.0, -40.0, 100.0, 0.0, 24.0, 10.0 });
    const auto imagen = foto (vista);
    // At 0 dB in the curve gives +24 dB out: the top row of the plot.
    EXPECT_GT (maxCobertura (imagen, { 224, 30, 2, 1 }, ui::pass), 0.5f);
    // The unity line runs under the top right corner, to the height of 0 dB out: at -9.5 dB in it passes
    // the height of -9.5 dB out on the boost scale, not on the 80 dB one.
    EXPECT_GT (maxCobertura (imagen, { 199, (int)y (-9.5f, true) - 1, 3, 3 }, ui::textDim), 0.15f);
    EXPECT_LT (maxCobertura (imagen, { 199, (int)y (-9.5f, false) - 1, 3, 3 }, ui::textDim), 0.05f);
}

TEST_F (Curva, TheDrawnCurveIsTheEnginesStaticGain)
{
    const ad::Curva ajustes[] = {
        { 0, -30.0, 0.0, -60.0, 2.0, 12.0, 12.0, 3.0 },  // soft expander with a wide knee
        { 1, -20.0, 0.0, -30.0, 4.0, 6.0, 12.0, 3.0 },   // duck
        { 2, -50.0, 0.0, -40.0, 100.0, 0.0, 18.0, 3.0 }, // boost up to its limit
    };
    for (const auto& a : ajustes)
    {
        ajusta (a);
        const auto imagen = foto (vista);
        const bool boost = a.funcion == 2;
        // Half a dB off every corner of these curves.
        for (float entrada = -74.5f; entrada < 0.0f; entrada += 2.0f)
        {
            // The curve at the middle of the pixel column.
            const int columna = (int)x (entrada);
            const double medio = ((double)columna + 0.5 - 12.0) * 80.0 / kLado - 80.0;
            const float esperada = y ((float)(medio + ad::gananciaEstaticaDb (a, medio, a.umbral)), boost);
            if (esperada < 33.0f || esperada > 241.0f)
                continue;

            float suma = 0.0f;
            int filas = 0;
            for (int fila = 30; fila < 244; ++fila)
                if (cobertura (imagen.getPixelAt (columna, fila), kFondoPlot, ui::pass) > 0.5f)
                {
                    suma += (float)fila + 0.5f;
                    ++filas;
                }
            ASSERT_GT (filas, 0) << "function " << a.funcion << ", " << entrada << " dB";
            EXPECT_NEAR (suma / (float)filas, esperada, 1.0f) << "function " << a.funcion << ", " << entrada << " dB";
        }
    }
}

TEST_F (Curva, TheDotAndTheRowsShowTheLevelNow)
{
    ajusta ({ 2, -40.0, 0.0, -40.0, 100.0, 0.0, 12.0, 3.0 }); // boost: +2 dB per dB over -40, at most +12
    const juce::String menosInfinito = ui::kMenos + juce::String::charToString (0x221e) + " dB";
    const struct
    {
        float nivel;
        juce::Point<int> punto; // where the dot would be, inside the plot
        bool hayPunto;
        juce::String nivelTexto, gananciaTexto;
    } casos[] = {
        { -30.0f, { (int)x (-30.0f), (int)y (-18.0f, true) }, true, ui::kMenos + "30.0 dB", "12.0 dB" },
        { -79.9f, { 13, 241 }, true, ui::kMenos + "79.9 dB", "0.0 dB" },
        { 6.0f, { 224, (int)y (18.0f, true) }, true, "6.0 dB", "12.0 dB" },
        { -80.0f, { 13, 241 }, false, menosInfinito, "0.0 dB" },
        { -120.0f, { 13, 241 }, false, menosInfinito, "0.0 dB" },
        { std::numeric_limits<float>::quiet_NaN(), { 13, 241 }, false, menosInfinito, "0.0 dB" },
        { std::numeric_limits<float>::infinity(), { 224, 42 }, false, menosInfinito, "0.0 dB" },
    };
    for (const auto& caso : casos)
    {
        vista.nivel = caso.nivel;
        const auto imagen = foto (vista);
        EXPECT_EQ (parecido (imagen.getPixelAt (caso.punto.x, caso.punto.y), ui::text), caso.hayPunto) << caso.nivel;

        // The values stand right-aligned in their rows, clear of the captions on the left.
        const auto fila = [] (float arriba)
        {
            return Texto{ { 12.0f, arriba, kLado, 20.0f },
                          ui::panel,
                          ui::text,
                          ui::mono (13.0f),
                          juce::Justification::centredRight };
        };
        EXPECT_TRUE (muestra (imagen, fila (262.0f), caso.nivelTexto, { 120, 262, 106, 20 })) << caso.nivel;
        EXPECT_TRUE (muestra (imagen, fila (284.0f), caso.gananciaTexto, { 120, 284, 106, 20 })) << caso.nivel;
    }
}
