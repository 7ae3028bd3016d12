/*
 * Drives a waveform view built on a processor and a Historia of Columna records, checking its
 * geometry queries, its painted pixels and its mouse handling. Each test fills the history with
 * llena or agrega, or sets parameters with pon. It uses ajusta where the settings mapping must see
 * a change. It then photographs the view or sends it mouse events. Expected rows come from y(), a
 * hand-worked dB-to-row mapping checked against yDeDb, and from constants that mirror the layout.
 */
#include "editor/idioma.h"
#include "editor/views/wave_view.h"
#include "tests/editor/views/vistas_prueba.h"

#include <limits>

namespace
{
using namespace vistas;

// The view at its size in the editor: envelope 10..580 × 30..264 around the centre line y = 147, lane 272..316.
constexpr int kAncho = 626;
constexpr int kAlto = 326;
constexpr float kCentro = 147.0f;
constexpr float kDerecha = 580.0f; // right edge of the envelope
constexpr float kCarrilArriba = 272.0f;
constexpr float kCarrilAlto = 44.0f;

// y of a level in the envelope, worked out by hand: 117 px from -80 dB at the centre to 0 dB at the top.
float y (float db) { return kCentro - 117.0f * (db + 80.0f) / 80.0f; }

// Builds a column with symmetric peaks, ±entrada for the input and ±salida for the output. Gain
// defaults to 0 dB and the detector to -120 dB.
Columna columna (float entrada, float salida, float gananciaDb = 0.0f, float detectorDb = -120.0f)
{
    Columna c;
    c.entradaMax = entrada;
    c.entradaMin = -entrada;
    c.salidaMax = salida;
    c.salidaMin = -salida;
    c.gananciaDb = gananciaDb;
    c.detectorDb = detectorDb;
    return c;
}

class Onda : public ::testing::Test
{
protected:
    // The body runs after every member is built, so the view already exists when the processor is
    // prepared at the test rate and block size.
    Onda()
    {
        prepara (p);
        vista.setBounds (0, 0, kAncho, kAlto);
    }

    void llena (int n, const Columna& c)
    {
        for (int i = 0; i < n; ++i)
            historia.agrega (c);
    }

    // Declared before vista, whose constructor takes both this processor and historia.
    VorkelAudioProcessor p;
    Historia historia;
    WaveView vista{ p, historia };
};

// Colour of the input envelope where the output does not cover it: cut at half alpha over the
// panel.
const juce::Colour kGris = ui::panel.overlaidWith (ui::cut.withAlpha (0.5f));
} // namespace

TEST_F (Onda, GeometryFollowsTheComponentSize)
{
    // The envelope runs 10..580 across and 30..264 down, 117 px either side of the centre line.
    EXPECT_EQ (vista.waveArea(), juce::Rectangle<float> (10.0f, 30.0f, 570.0f, 234.0f));
    EXPECT_EQ (vista.pista(), juce::Rectangle<float> (10.0f, kCarrilArriba, 570.0f, kCarrilAlto));
    EXPECT_FLOAT_EQ (vista.yDeDb (-80.0f), kCentro);
    // yDeDb clamps: levels under -80 dB and NaN stay on the centre line, and levels over 0 dB stay
    // on the top edge.
    EXPECT_FLOAT_EQ (vista.yDeDb (-200.0f), kCentro);
    EXPECT_FLOAT_EQ (vista.yDeDb (0.0f), 30.0f);
    EXPECT_FLOAT_EQ (vista.yDeDb (12.0f), 30.0f);
    // y(-40) = 147 - 117 × 40 / 80 = 88.5.
    EXPECT_FLOAT_EQ (vista.yDeDb (-40.0f), y (-40.0f));
    EXPECT_FLOAT_EQ (vista.yDeDb (std::numeric_limits<float>::quiet_NaN()), kCentro);

    // Too short for the lane: it takes what is left from the top.
    vista.setBounds (0, 0, 40, 30);
    // At 40 × 30 the envelope collapses to zero width and height, while the lane keeps 20 px from
    // the top.
    EXPECT_EQ (vista.waveArea(), juce::Rectangle<float> (10.0f, 30.0f, 0.0f, 0.0f));
    EXPECT_EQ (vista.pista(), juce::Rectangle<float> (10.0f, 0.0f, 0.0f, 20.0f));
}

TEST_F (Onda, SilentInputDrawsNothingWhereItIs)
{
    // Picture before any data, for the silent columns to be compared against.
    const auto vacia = foto (vista);
    // Silence, a peak under the silence limit and one far below the floor: none may leave a line at -80 dB.
    llena (300, columna (0.5f, 0.5f));
    llena (100, columna (0.0f, 0.0f));
    llena (100, columna (1e-10f, 1e-10f));
    llena (100, columna (1e-6f, 1e-6f));
    const auto llenaFoto = foto (vista);

    // Newest first from the right edge, two columns per pixel.
    const struct
    {
        int x;
        bool dibujada;
    } casos[] = { { 579 - 10, false }, { 579 - 70, false }, { 579 - 120, false }, { 579 - 200, true } };
    // Offsets count back from x 579, two columns per pixel. 10 and 70 px back fall on the 1e-6 and
    // 1e-10 columns, and 120 px back on the zero ones; all three must stay bare. 200 px back
    // reaches the 0.5 peaks, which must draw.
    for (const auto& caso : casos)
        for (int fila = (int)kCentro - 2; fila <= (int)kCentro + 2; ++fila)
        {
            // Five rows around the centre line are compared, so a one-pixel line at -80 dB would
            // be caught.
            const bool igual = llenaFoto.getPixelAt (caso.x, fila) == vacia.getPixelAt (caso.x, fila);
            EXPECT_EQ (igual, !caso.dibujada) << "x " << caso.x << ", row " << fila;
        }
}

TEST_F (Onda, TheOutputIsDrawnOverTheInput)
{
    // Input -6 dB, output -12 dB: the output's edge rows (47 and 246) are partly lilac over the grey input.
    llena (1000, columna (0.5f, 0.25f));
    const auto imagen = foto (vista);
    // Output edge at -12.04 dB: y = 147 - 117 × 67.96 / 80 ≈ 47.61. Row 47 is then covered for 48
    // - 47.61 ≈ 0.39 of its height, and the mirror edge 246.39 covers row 246 by the same
    // fraction.
    const float borde = y (20.0f * std::log10 (0.25f));
    const float parte = std::ceil (borde) - borde; // of row 47 under the output
    const struct
    {
        int fila;
        juce::Colour colour;
    } casos[] = {
        { 40, kGris },     { 47, kGris.overlaidWith (ui::pass.withAlpha (parte)) },
        { 50, ui::pass },  { 147, ui::pass },
        { 244, ui::pass }, { 246, kGris.overlaidWith (ui::pass.withAlpha (parte)) },
        { 253, kGris },
    };
    // x 579 is the newest pixel and x 300 one well inside the history.
    for (const auto& caso : casos)
        for (const int x : { 300, 579 })
            EXPECT_TRUE (parecido (imagen.getPixelAt (x, caso.fila), caso.colour))
                << "row " << caso.fila << ", x " << x << ": " << imagen.getPixelAt (x, caso.fila).toString();
}

TEST_F (Onda, ThresholdSitsOnTheCentreLineAtTheFloorAndOnTheTopEdgeAtZero)
{
    const struct
    {
        float umbral;
        int fila, espejo;
    } casos[] = { { -80.0f, 147, 147 }, { 0.0f, 30, 264 } };
    for (const auto& caso : casos)
    {
        // At -80 dB the line and its mirror share row 147; at 0 dB they are rows 30 and 264.
        pon (p, pid::umbral, caso.umbral);
        const auto imagen = foto (vista);
        // The first dash runs from x 10 to 15; the rows next to the line stay bare.
        EXPECT_GT (cobertura (imagen.getPixelAt (12, caso.fila), ui::panel, ui::text), 0.7f) << caso.umbral;
        // The mirror only has to be fainter than the line, hence the lower bound.
        EXPECT_GT (cobertura (imagen.getPixelAt (12, caso.espejo), ui::panel, ui::text), 0.25f) << caso.umbral;
        // The row just above the line and the row just below the mirror; for -80 dB these are rows
        // 146 and 148.
        for (const int vecina : { caso.fila - 1, caso.espejo + 1 })
            EXPECT_LT (cobertura (imagen.getPixelAt (12, vecina), ui::panel, ui::text), 0.05f) << caso.umbral;
        // The gap between the first two dashes.
        EXPECT_LT (cobertura (imagen.getPixelAt (16, caso.fila), ui::panel, ui::text), 0.2f) << caso.umbral;
    }
}

TEST_F (Onda, FullReductionPutsTheLaneLineOnePixelAboveTheBottomAndTagsItMinusInfinity)
{
    pon (p, pid::reduccion, -120.0f);
    const auto imagen = foto (vista);
    const auto fondoCarril = ui::panel.overlaidWith (ui::plate.withAlpha (0.6f));
    // The lane ends at 272 + 44 = 316, so full reduction puts the line on row 315. The row above
    // shows the lane background and the row below the bare panel.
    EXPECT_TRUE (parecido (imagen.getPixelAt (300, 315), ui::pass));
    EXPECT_TRUE (parecido (imagen.getPixelAt (300, 314), fondoCarril));
    EXPECT_TRUE (parecido (imagen.getPixelAt (300, 316), ui::panel));

    // The tag stands at the lane's foot: 583, 300, 40 × 16.
    const Texto tag{
        { 583.0f, 300.0f, 40.0f, 16.0f }, ui::pass, ui::onPass, ui::mono (11.0f), juce::Justification::centred
    };
    // Inset 2 px inside the tag, so its edges do not take part.
    const juce::Rectangle<int> dentro (585, 302, 36, 12);
    EXPECT_TRUE (muestra (imagen, tag, ui::kMenos + juce::String::charToString (0x221e), dentro));
    EXPECT_FALSE (muestra (imagen, tag, ui::kMenos + "120.0", dentro));

    // Elsewhere the line and its tag follow the reduction: -30 dB is a quarter of the way down.
    pon (p, pid::reduccion, -30.0f);
    const auto treinta = foto (vista);
    // -30 of -120 dB is a quarter of the lane: 44 / 4 = 11 px below its top, row 283.
    const int yr = (int)kCarrilArriba + 11;
    EXPECT_TRUE (parecido (treinta.getPixelAt (300, yr), ui::pass));
    EXPECT_TRUE (parecido (treinta.getPixelAt (300, yr + 1), fondoCarril));
    // Tag box centred on the line: 8 px above it and 16 px tall.
    const Texto tag30{
        { 583.0f, (float)yr - 8.0f, 40.0f, 16.0f }, ui::pass, ui::onPass, ui::mono (11.0f), juce::Justification::centred
    };
    EXPECT_TRUE (muestra (treinta, tag30, ui::kMenos + "30.0", { 585, yr - 6, 36, 12 }));
}

TEST_F (Onda, TooFewColumnsForTheLatencyDrawNoSignalButAllTheRest)
{
    ajusta (p, pid::lookahead, 3.0f); // 100 ms: the input is 40 columns behind the output
    // Sidechain on, so the detector line can show; the detector test below has no line without
    // sidechain or EQ.
    ajusta (p, pid::externo, 1.0f);
    // 100 ms at 48 kHz is 4800 samples, which the existing comment puts at 40 columns.
    ASSERT_EQ (p.latencia.load(), 4800);

    const struct
    {
        int columnas;
        bool senal;
        bool detector; // a line needs two pixels
    } casos[] = { { 0, false, false }, { 41, false, false }, { 42, true, false }, { 44, true, true } };
    for (const auto& caso : casos)
    {
        // Emptied each case so the counts are exact.
        historia = {};
        llena (caso.columnas, columna (0.5f, 0.25f, -30.0f, -2.0f));
        const auto imagen = foto (vista);
        const std::string donde = std::to_string (caso.columnas) + " columns";

        // The newest pixel: input, output, gain lane and detector line.
        EXPECT_EQ (parecido (imagen.getPixelAt (579, (int)y (-8.0f)), kGris), caso.senal) << donde;
        EXPECT_EQ (parecido (imagen.getPixelAt (579, (int)kCentro - 3), ui::pass), caso.senal) << donde;
        // The -30 dB gain has to tint the lane near its top, away from the plain lane background.
        EXPECT_EQ (!parecido (imagen.getPixelAt (579, (int)kCarrilArriba + 2),
                              ui::panel.overlaidWith (ui::plate.withAlpha (0.6f))),
                   caso.senal)
            << donde;
        // A -2 dB detector sits at y(-2) ≈ 32.9, so it falls inside rows 32..33 of the last 19
        // pixels.
        EXPECT_EQ (hayTinta (imagen, { 560, 32, 19, 2 }, ui::panel), caso.detector) << donde;

        // Grid, threshold line and tag, lane line and header are there regardless.
        EXPECT_GT (cobertura (imagen.getPixelAt (300, 30), ui::panel, ui::text), 0.1f) << donde;
        // Row 89 holds the threshold line at -40 dB (y 88.5), with its tag at x 585. Row 287 holds
        // the lane line at -40 of -120 dB (272 + 44 / 3 ≈ 286.7).
        EXPECT_GT (cobertura (imagen.getPixelAt (12, 89), ui::panel, ui::text), 0.3f) << donde;
        EXPECT_TRUE (parecido (imagen.getPixelAt (585, 89), ui::pass)) << donde;
        EXPECT_GT (cobertura (imagen.getPixelAt (100, 287), ui::panel, ui::pass), 0.6f) << donde;
        EXPECT_TRUE (hayTinta (imagen, { 12, 6, 200, 18 }, ui::panel)) << donde;
        EXPECT_TRUE (hayTinta (imagen, { 500, 6, 114, 18 }, ui::panel)) << donde;
    }
}

TEST_F (Onda, HeaderNamesTheModeAndShowsTheGainNowAndTheLatency)
{
    // The expected header follows whichever interface language the ui reports.
    const bool en = ui::langEn();
    const struct
    {
        int modo, funcion;
        float lookahead;
        float ganancia; // dB, as the audio side published it
        const char* cabecera;
        juce::String gananciaTexto, latenciaTexto;
    } casos[] = {
        { 3, 0, 1.0f, -12.34f, en ? "GENERAL  ·  REDUCTION" : "GENERAL  ·  REDUCCIÓN", ui::kMenos + "12.3 dB",
          "5.0 ms" },
        { 3, 2, 3.0f, 6.0f, en ? "GENERAL  ·  BOOST" : "GENERAL  ·  SUBIDA", "+6.0 dB", "100.0 ms" },
        { 0, 2, 0.0f, 0.0f, en ? "KICK  ·  REDUCTION" : "BOMBO  ·  REDUCCIÓN", "0.0 dB", "" },
    };
    for (const auto& caso : casos)
    {
        ajusta (p, pid::modo, (float)caso.modo);
        ajusta (p, pid::funcion, (float)caso.funcion);
        ajusta (p, pid::lookahead, caso.lookahead);
        // Published by hand, as the audio side would, since no audio runs here.
        p.gananciaDbPublicada.store (caso.ganancia);
        const auto imagen = foto (vista);

        const auto cabecera = juce::String::fromUTF8 (caso.cabecera);
        const juce::Rectangle<float> fila (12.0f, 6.0f, 602.0f, 18.0f);
        // The mode header is compared only across its own measured width.
        const float ancho = ui::ancho (ui::bold (11.0f), cabecera);
        EXPECT_TRUE (muestra (imagen,
                              { fila, ui::panel, ui::textDim, ui::bold (11.0f), juce::Justification::centredLeft },
                              cabecera, { 12, 6, (int)ancho, 18 }))
            << cabecera;

        // The gain value starts 10 px past the header's end.
        const float desde = 12.0f + ancho + 10.0f;
        EXPECT_TRUE (muestra (
            imagen, { fila.withLeft (desde), ui::panel, ui::text, ui::mono (13.0f), juce::Justification::centredLeft },
            caso.gananciaTexto, { (int)desde, 6, 90, 18 }))
            << cabecera;
        // The drum modes' latency is the splitter's; GENERAL's is the lookahead.
        if (caso.latenciaTexto.isNotEmpty())
        {
            // Right-aligned in the row's last 90 px: 614 - 90 = 524. The drum case leaves its text
            // empty, so no latency is checked there.
            EXPECT_TRUE (muestra (imagen,
                                  { fila, ui::panel, ui::textDim, ui::mono (11.0f), juce::Justification::centredRight },
                                  caso.latenciaTexto, { 524, 6, 90, 18 }))
                << cabecera;
        }
    }
}

TEST_F (Onda, AGridLabelNearTheThresholdIsHidden)
{
    // The label of -20 dB is centred on its line, at x 586..620.
    const float linea = y (-20.0f);
    const struct
    {
        float distancia; // px from the -20 dB line to the threshold, down positive
        bool visible;
    } casos[] = { { -16.0f, true }, { -13.0f, false }, { 13.0f, false }, { 16.0f, true }, { 60.0f, true } };
    for (const auto& caso : casos)
    {
        // The threshold is snapped to 0.1 dB, less than a pixel.
        const float umbral = (kCentro - (linea + caso.distancia)) * 80.0f / 117.0f - 80.0f;
        pon (p, pid::umbral, umbral);
        const float real = vista.yDeDb (param (p, pid::umbral)) - linea;
        // Makes sure the 0.1 dB snapping left the threshold within half a pixel of the intended
        // spot before judging the label.
        ASSERT_NEAR (real, caso.distancia, 0.5f);
        EXPECT_EQ (hayTinta (foto (vista), { 586, (int)linea - 4, 34, 9 }, ui::panel), caso.visible) << real << " px";
    }
}

TEST_F (Onda, AHitLandsWhereTheLatencyAlignmentPutsIt)
{
    // An input hit at a known column, and the output hit it became a latency later.
    const struct
    {
        float lookahead; // choice index
        int columnasDeRetraso;
        int impar; // the hit in the first or the second column of its pixel
    } casos[] = { { 1.0f, 2, 0 }, { 1.0f, 2, 1 }, { 3.0f, 40, 0 }, { 3.0f, 40, 1 } };
    for (const auto& caso : casos)
    {
        ajusta (p, pid::lookahead, caso.lookahead);
        historia = {};
        constexpr int kPixel = 100;
        const int ultima = 1999;
        // The output hit lands at 1999 - 200 - impar, that is 200 or 201 columns back. This is 100
        // pixels from the newest, in the second or first column of its pair. The input hit lies
        // the delay before it, so alignment must bring both to one pixel.
        const int golpe = ultima - caso.columnasDeRetraso - 2 * kPixel - caso.impar;
        for (int k = 0; k <= ultima; ++k)
        {
            const float entrada = k == golpe ? 0.5f : 0.0f;
            const float salida = k == golpe + caso.columnasDeRetraso ? 0.03f : 0.0f;
            historia.agrega (columna (entrada, salida));
        }
        const auto imagen = foto (vista);
        // 580 - 1 - 100 = x 479.
        const int x = (int)kDerecha - 1 - kPixel;
        const std::string donde =
            "lookahead " + std::to_string (caso.columnasDeRetraso) + " columns, odd " + std::to_string (caso.impar);

        // The tall input bar and the short output bar in the same pixel, nothing beside it.
        EXPECT_TRUE (parecido (imagen.getPixelAt (x, (int)y (-10.0f)), kGris)) << donde;
        EXPECT_TRUE (parecido (imagen.getPixelAt (x, (int)kCentro - 3), ui::pass)) << donde;
        for (const int vecina : { x - 1, x + 1 })
        {
            EXPECT_TRUE (parecido (imagen.getPixelAt (vecina, (int)y (-10.0f)), ui::panel)) << donde;
            EXPECT_TRUE (parecido (imagen.getPixelAt (vecina, (int)kCentro - 3), ui::panel)) << donde;
        }
    }
}

TEST_F (Onda, TheDetectorLineShowsWithTheSidechainOrItsEq)
{
    // The louder of each pixel's two columns: -20 dB, on the row of the -20 dB grid line.
    for (int i = 0; i < 1000; ++i)
        historia.agrega (columna (0.0f, 0.0f, 0.0f, i % 2 == 0 ? -20.0f : -50.0f));
    const struct
    {
        float externo, eqOn;
        bool linea;
    } casos[] = { { 0.0f, 0.0f, false }, { 1.0f, 0.0f, true }, { 0.0f, 1.0f, true }, { 1.0f, 1.0f, true } };
    for (const auto& caso : casos)
    {
        pon (p, pid::externo, caso.externo);
        pon (p, pid::eqOn, caso.eqOn);
        const auto imagen = foto (vista);
        for (const int x : { 100, 300, 570 })
        {
            const float tinta = std::max (cobertura (imagen.getPixelAt (x, 58), ui::panel, ui::text),
                                          cobertura (imagen.getPixelAt (x, 59), ui::panel, ui::text));
            EXPECT_EQ (tinta > 0.3f, caso.linea) << "sidechain " << caso.externo << ", EQ " << caso.eqOn << ", x " << x;
            // Only the upper half.
            EXPECT_LT (cobertura (imagen.getPixelAt (x, 235), ui::panel, ui::text), 0.1f);
        }
    }
}

TEST_F (Onda, HitTestFindsTheHandles)
{
    // Threshold -40 dB at y 88.5 (mirror 205.5); reduction -40 dB at y 286.7 in the lane; TOL tag at 10..38
    // × 91.5..104.5.
    const struct
    {
        int funcion;
        float tolerancia;
        juce::Point<float> punto;
        int esperado;
    } casos[] = {
        { 0, 0.0f, { 300.0f, 287.0f }, WaveView::lineaCarril },
        { 0, 0.0f, { 300.0f, 281.0f }, WaveView::lineaCarril },
        { 0, 0.0f, { 300.0f, 300.0f }, WaveView::ninguna },
        { 0, 0.0f, { 300.0f, 88.5f }, WaveView::lineaUmbral },
        { 0, 0.0f, { 300.0f, 94.0f }, WaveView::lineaUmbral },
        { 0, 0.0f, { 300.0f, 95.0f }, WaveView::ninguna },
        { 0, 0.0f, { 300.0f, 205.5f }, WaveView::lineaUmbral },
        { 0, 0.0f, { 20.0f, 93.0f }, WaveView::lineaTolerancia },
        { 0, 0.0f, { 20.0f, 100.0f }, WaveView::lineaTolerancia },
        { 0, 6.0f, { 300.0f, y (-46.0f) }, WaveView::lineaTolerancia },
        { 0, 6.0f, { 300.0f, 2.0f * kCentro - y (-46.0f) }, WaveView::lineaTolerancia },
        { 1, 6.0f, { 300.0f, y (-46.0f) }, WaveView::ninguna },
        { 1, 0.0f, { 20.0f, 100.0f }, WaveView::ninguna },
        { 0, 0.0f, { 300.0f, 150.0f }, WaveView::ninguna },
        { 0, 0.0f, { 300.0f, 12.0f }, WaveView::ninguna },
        { 0, 0.0f, { 600.0f, 88.5f }, WaveView::ninguna },
    };
    for (const auto& caso : casos)
    {
        pon (p, pid::funcion, (float)caso.funcion);
        pon (p, pid::tolerancia, caso.tolerancia);
        const std::string donde = "function " + std::to_string (caso.funcion) + ", tolerance " +
                                  std::to_string (caso.tolerancia) + ", at " + caso.punto.toString().toStdString();
        EXPECT_EQ (vista.lineaEn (caso.punto), caso.esperado) << donde;

        vista.mouseMove (evento (vista, caso.punto));
        // The up-down cursor shows exactly when the point is on a handle.
        EXPECT_EQ (vista.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor, caso.esperado != WaveView::ninguna)
            << donde;
    }
    vista.mouseMove (evento (vista, { 300.0f, 88.5f }));
    ASSERT_TRUE (vista.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
    // Leaving the view has to drop the cursor even though the pointer last stood on a handle.
    vista.mouseExit (evento (vista, { 300.0f, 88.5f }));
    EXPECT_TRUE (vista.getMouseCursor() == juce::MouseCursor::NormalCursor);
}

TEST_F (Onda, HoveringAHandleThickensIt)
{
    // Threshold 0 dB puts the line on row 30, the envelope's top.
    pon (p, pid::umbral, 0.0f); // on the top row, mirrored on row 264
    const auto quieta = foto (vista);
    // Hovering right on the threshold line.
    vista.mouseMove (evento (vista, { 300.0f, 30.0f }));
    const auto encima = foto (vista);
    // The threshold grows from one row to two, and the mirror brightens.
    EXPECT_LT (cobertura (quieta.getPixelAt (12, 31), ui::panel, ui::text), 0.05f);
    EXPECT_GT (cobertura (encima.getPixelAt (12, 31), ui::panel, ui::text), 0.9f);
    EXPECT_GT (cobertura (encima.getPixelAt (12, 264), ui::panel, ui::text),
               cobertura (quieta.getPixelAt (12, 264), ui::panel, ui::text) + 0.15f);
}

TEST_F (Onda, DraggingAHandleSetsItsParameterAsOneHostGesture)
{
    const struct
    {
        const char* caso;
        int funcion;
        juce::Point<float> desde;
        float hasta; // y
        // A reference to a global parameter id, so the table holds no string copies.
        const juce::String& parametro;
        float esperado;
    } casos[] = {
        { "threshold", 0, { 300.0f, 88.5f }, y (-20.0f), pid::umbral, -20.0f },
        { "threshold from its mirror", 0, { 300.0f, 205.5f }, 2.0f * kCentro - y (-20.0f), pid::umbral, -20.0f },
        { "threshold snapped to its step", 0, { 300.0f, 88.5f }, y (-20.0f) + 0.2f, pid::umbral, -20.1f },
        { "threshold past the top", 2, { 300.0f, 88.5f }, 5.0f, pid::umbral, 0.0f },
        { "TOL tag down", 0, { 20.0f, 97.0f }, y (-50.0f), pid::tolerancia, 10.0f },
        { "TOL tag above the threshold", 0, { 20.0f, 97.0f }, y (-20.0f), pid::tolerancia, 0.0f },
        { "reduction", 0, { 300.0f, 286.7f }, kCarrilArriba + 0.75f * kCarrilAlto, pid::reduccion, -90.0f },
        { "reduction past the bottom", 0, { 300.0f, 286.7f }, 330.0f, pid::reduccion, -120.0f },
        { "boost",
          2,
          { 300.0f, kCarrilArriba + 0.5f * kCarrilAlto },
          kCarrilArriba + 0.75f * kCarrilAlto,
          pid::subida,
          18.0f },
    };
    for (const auto& caso : casos)
    {
        // Restores the four handle parameters to their defaults, converted from normalised to
        // plain values, so one case cannot change where the next one's handles sit.
        for (const auto* id : { &pid::umbral, &pid::tolerancia, &pid::reduccion, &pid::subida })
            pon (p, *id, p.estado.getParameter (*id)->convertFrom0to1 (p.estado.getParameter (*id)->getDefaultValue()));
        pon (p, pid::funcion, (float)caso.funcion);

        pantalla::Gestos gestos (p);
        pantalla::arrastra (vista, caso.desde, { 300.0f, caso.hasta });
        EXPECT_NEAR (param (p, caso.parametro), caso.esperado, 1e-4f) << caso.caso;
        EXPECT_TRUE (unGestoSobre (gestos, caso.parametro)) << caso.caso;

        // Released: moving on changes nothing.
        const auto cambios = gestos.cambios;
        // A drag arriving after the gesture ended must not record any change.
        vista.mouseDrag (arrastre (vista, { 300.0f, 40.0f }, caso.desde));
        EXPECT_EQ (gestos.cambios, cambios) << caso.caso;
    }
}

TEST_F (Onda, APressAwayFromTheHandlesDragsNothing)
{
    pantalla::Gestos gestos (p);
    // Pressing on row 150 misses every handle, so no gesture may start and no parameter may move.
    pantalla::arrastra (vista, { 300.0f, 150.0f }, { 300.0f, 60.0f });
    EXPECT_TRUE (gestos.orden.empty());
    EXPECT_TRUE (gestos.cambios.empty());
}

TEST_F (Onda, DestroyingTheViewMidDragEndsTheGesture)
{
    pantalla::Gestos gestos (p);
    {
        WaveView otra (p, historia);
        otra.setBounds (0, 0, kAncho, kAlto);
        otra.mouseDown (evento (otra, { 300.0f, 88.5f }));
        otra.mouseDrag (arrastre (otra, { 300.0f, 70.0f }, { 300.0f, 88.5f }));
    }
    // The host must still see the gesture end.
    EXPECT_TRUE (unGestoSobre (gestos, pid::umbral));
}

TEST_F (Onda, ValuesThatAreNotFiniteDrawLikeSilence)
{
    // Sidechain on, so a detector line would be drawn if the bad values reached it.
    ajusta (p, pid::externo, 1.0f);
    llena (2000, columna (0.0f, 0.0f, 0.0f, -120.0f));
    const auto silencio = foto (vista);

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    historia = {};
    for (int i = 0; i < 2000; ++i)
    {
        // Cycles NaN, +inf and -inf over every field of a column.
        const float malo = i % 3 == 0 ? nan : (i % 3 == 1 ? inf : -inf);
        Columna c;
        c.entradaMax = c.entradaMin = c.salidaMax = c.salidaMin = c.gananciaDb = c.detectorDb = malo;
        historia.agrega (c);
    }
    const auto mala = foto (vista);
    for (int yy = 0; yy < kAlto; ++yy)
        for (int x = 0; x < kAncho; ++x)
            ASSERT_EQ (mala.getPixelAt (x, yy), silencio.getPixelAt (x, yy)) << x << ", " << yy;
}
