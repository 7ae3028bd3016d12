/*
 * Drives the sidechain EQ view through real mouse, double-click and wheel events and checks three
 * things: the parameters it changes, the change gestures the host sees, and what it paints. The
 * plot maps 20 Hz to 20 kHz logarithmically across 264 px starting at x 10, and ±24 dB over 50 px
 * each way from 0 dB at y 78; xDe and yDe repeat that mapping so tests can aim at nodes. Gestos
 * records each gesture's begin and end per parameter, along with their order. Snapshots are taken
 * after every parameter change, so each check reflects the current state.
 */
#include "editor/pantalla.h"
#include "editor/ui.h"
#include "editor/views/side_eq_view.h"
#include "processor/procesador_prueba.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace pantalla;
using prueba::pon;
using prueba::valor;

// The advanced panel's size for the view: the plot is (10, 28, 264, 100), 0 dB at y 78.
constexpr int kAncho = 284;
// The view's height; the plot takes rows 28 to 127 of it.
constexpr int kAlto = 136;
constexpr float kCeroDb = 78.0f;

// Three decades over 264 px: 20 Hz gives x 10, 20 kHz gives 274, and 80 Hz gives 10 +
// 264·log10(4)/3 ≈ 63.
float xDe (double hz) { return 10.0f + 264.0f * (float)std::log10 (hz / 20.0) / 3.0f; }
// +24 dB lands on y 28, the plot's top, and -24 dB on y 128; +12 dB gives 53.
float yDe (double db) { return kCeroDb - (float)db * 50.0f / 24.0f; }

class VistaEq : public ::testing::Test
{
protected:
    VistaEq() { vista.setSize (kAncho, kAlto); }

    // The rows of a column painted in a colour: the curve's stroke where it crosses that column.
    static juce::Range<int> filasDe (const juce::Image& imagen, int x, juce::Colour c)
    {
        // Every matching row widens one range, so any gap between two matching rows falls inside
        // it too. The tolerance of 40 allows for antialiased edges blending into the background.
        juce::Range<int> filas;
        for (int y = 28; y < 128; ++y)
            if (pareceColor (imagen.getPixelAt (x, y), c, 40))
                filas = filas.isEmpty() ? juce::Range<int> (y, y + 1) : filas.getUnionWith ({ y, y + 1 });
        return filas;
    }

    juce::Colour pixel (float x, float y)
    {
        // A fresh snapshot on every call, so it shows parameter changes made since the last one.
        return foto (vista).getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
    }

    VorkelAudioProcessor p;
    SideEqView vista{ p };
};
} // namespace

TEST_F (VistaEq, ClickingANodeOfAnEqThatIsOffSwitchesOnTheEqAndTheBandAsWholeGestures)
{
    const juce::Point<float> graves (xDe (80.0), kCeroDb);
    EXPECT_TRUE (pareceColor (pixel (xDe (1500.0), kCeroDb), ui::cut)) << "grey while the EQ is off";

    Gestos gestos (p);
    // The offset (3, -4) puts the press 5 px from the node.
    clic (vista, graves + juce::Point<float> (3.0f, -4.0f)); // 5 px away still picks it
    EXPECT_EQ (valor (p, pid::eqOn), 1.0f);
    EXPECT_EQ (valor (p, pid::eqGraves), 1.0f);
    // The order matters: the EQ switch gesture, then the band switch, then the frequency gesture
    // from the press, each closed before the next begins.
    const std::vector<std::string> esperado{ "+eqOn", "-eqOn", "+eqGraves", "-eqGraves", "+eqGravesHz", "-eqGravesHz" };
    EXPECT_EQ (gestos.orden, esperado);
    // Only the low cut is picked; bell 1 is left off.
    EXPECT_EQ (valor (p, pid::eqC1), 0.0f);

    EXPECT_TRUE (pareceColor (pixel (xDe (1500.0), kCeroDb), ui::pass)) << "lilac once the EQ is on";

    // A press 10 px or more from every node picks nothing.
    pon (p, pid::eqOn, 0.0f);
    gestos.orden.clear();
    // 10 px straight below the node.
    clic (vista, { xDe (80.0), kCeroDb + 10.0f });
    EXPECT_TRUE (gestos.orden.empty());
    EXPECT_EQ (valor (p, pid::eqOn), 0.0f);
}

TEST_F (VistaEq, ADoubleClickSwitchesTheBandOffAndLeavesTheEqOn)
{
    Gestos gestos (p);
    dobleClic (vista, { xDe (500.0), kCeroDb });
    EXPECT_EQ (valor (p, pid::eqOn), 1.0f);
    EXPECT_EQ (valor (p, pid::eqC1), 0.0f);
    EXPECT_EQ (gestos.empiezan["eqOn"], 1);
    // The band switch gets two gestures and the EQ switch one: the first press switches both on,
    // and the double-click switches only the band off.
    EXPECT_EQ (gestos.empiezan["eqC1"], 2);
    EXPECT_EQ (gestos.acaban["eqC1"], 2);
    EXPECT_EQ (gestos.empiezan["eqC1Hz"], 1) << "the second press starts no drag";
    EXPECT_EQ (gestos.acaban["eqC1Hz"], 1);
    EXPECT_EQ (vista.arrastre, -1);
}

TEST_F (VistaEq, DraggingACutChangesOnlyItsFrequency)
{
    prueba::vuelca (p);
    // The drag also rises to +15 dB, yet only the frequency may follow.
    arrastra (vista, { xDe (80.0), kCeroDb }, { xDe (200.0), yDe (15.0) });
    EXPECT_NEAR (valor (p, pid::eqGravesHz), 200.0, 1.0);
    EXPECT_EQ (vista.posicionNodo (0).y, kCeroDb) << "a cut stays on the 0 dB line";

    // A fresh processor gives the default values. Every parameter except the cut's frequency and
    // the two switches the press turned on must still hold its default.
    VorkelAudioProcessor fresco;
    for (auto* parametro : p.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parametro)->paramID;
        if (id != pid::eqGravesHz && id != pid::eqOn && id != pid::eqGraves)
        {
            EXPECT_EQ (valor (p, id), valor (fresco, id)) << id;
        }
    }
}

TEST_F (VistaEq, DraggingABellMovesItsFrequencyAndGainAsOneGestureEach)
{
    Gestos gestos (p);
    // The node that starts at 3 kHz and 0 dB is expected to be bell 2.
    arrastra (vista, { xDe (3000.0), kCeroDb }, { xDe (1000.0), yDe (12.0) });
    EXPECT_NEAR (valor (p, pid::eqC2Hz), 1000.0, 2.0);
    EXPECT_NEAR (valor (p, pid::eqC2Db), 12.0, 0.1);
    EXPECT_EQ (gestos.empiezan["eqC2Hz"], 1);
    EXPECT_EQ (gestos.acaban["eqC2Db"], 1);
    // Several values are sent during the single gain gesture, one per drag step that moves it.
    EXPECT_GT (gestos.cambios["eqC2Db"], 1);

    // Dragged beyond the plot, the values stop at their ranges.
    arrastra (vista, { xDe (1000.0), yDe (12.0) }, { 400.0f, -200.0f });
    EXPECT_EQ (valor (p, pid::eqC2Hz), 20000.0f);
    EXPECT_EQ (valor (p, pid::eqC2Db), 24.0f);
}

TEST_F (VistaEq, TheLowerNodeWinsOnTheSameSpot)
{
    // Both nodes sit at 80 Hz and 0 dB, so one press is under both.
    pon (p, pid::eqC1Hz, 80.0f); // bell 1 at 0 dB sits on the low cut
    clic (vista, { xDe (80.0), kCeroDb });
    EXPECT_EQ (valor (p, pid::eqGraves), 1.0f);
    EXPECT_EQ (valor (p, pid::eqC1), 0.0f);
}

TEST_F (VistaEq, TheWheelWidensOrNarrowsABellAndNothingElse)
{
    const struct
    {
        float deltaY;
        bool invertida;
        // Each notch scales Q by 1.15: only the sign of deltaY counts, so 5 and 0.01 act the same;
        // a reversed wheel flips the direction, and zero neither changes Q nor opens a gesture.
        float q;
    } casos[] = { { 5.0f, false, 1.15f },
                  { 0.01f, false, 1.15f },
                  { -5.0f, false, 1.0f / 1.15f },
                  { 5.0f, true, 1.0f / 1.15f },
                  { 0.0f, false, 1.0f } };
    for (const auto& caso : casos)
    {
        pon (p, pid::eqC1Q, 1.0f);
        Gestos gestos (p);
        rueda (vista, { xDe (500.0), kCeroDb }, caso.deltaY, caso.invertida);
        // 1/1.15 ≈ 0.8696, which lies within 0.006 of the value on the 0.01 grid.
        EXPECT_NEAR (valor (p, pid::eqC1Q), caso.q, 0.006) << caso.deltaY; // the step is 0.01
        EXPECT_EQ (gestos.empiezan["eqC1Q"], caso.deltaY != 0.0f ? 1 : 0);
    }

    pon (p, pid::eqC1Q, 10.0f);
    rueda (vista, { xDe (500.0), kCeroDb }, 1.0f);
    EXPECT_EQ (valor (p, pid::eqC1Q), 10.0f) << "clamped by the range";

    // Over a cut or empty space the wheel does nothing.
    Gestos gestos (p);
    rueda (vista, { xDe (80.0), kCeroDb }, 1.0f);
    rueda (vista, { xDe (12000.0), kCeroDb }, 1.0f);
    // (140, 40) lies roughly at 600 Hz and +18 dB, in empty space above bell 1.
    rueda (vista, { 140.0f, 40.0f }, 1.0f);
    EXPECT_TRUE (gestos.cambios.empty());
}

TEST_F (VistaEq, TheCurveIsTheEnginesDesignInTheAccentOnlyWhileTheEqIsOn)
{
    // A bell of +12 dB at 1 kHz, Q 1: 7 px right of its node (1.2 kHz) it reads about +10.3 dB.
    pon (p, pid::eqC1, 1.0f);
    pon (p, pid::eqC1Hz, 1000.0f);
    pon (p, pid::eqC1Db, 12.0f);
    // 7 px is 0.0795 decades, so this column is at about 1.2 kHz.
    const int x = juce::roundToInt (xDe (1000.0) + 7.0f);
    const auto filas = [this, x] (juce::Colour c) { return filasDe (foto (vista), x, c); };

    // yDe(11.5) ≈ 54 and yDe(9) ≈ 59, so the stroke must fall within rows 54 to 58.
    const juce::Range<int> cercaDe10Db ((int)yDe (11.5), (int)yDe (9.0));
    const auto gris = filas (ui::cut);
    ASSERT_FALSE (gris.isEmpty()) << "the shape shows with the EQ off";
    EXPECT_TRUE (cercaDe10Db.contains (gris)) << gris.getStart() << " to " << gris.getEnd();

    pon (p, pid::eqOn, 1.0f);
    const auto lila = filas (ui::pass);
    ASSERT_FALSE (lila.isEmpty());
    EXPECT_TRUE (cercaDe10Db.contains (lila)) << "the same curve, lilac";
    EXPECT_TRUE (filas (ui::cut).isEmpty());
    EXPECT_TRUE (pareceColor (pixel (xDe (25.0), kCeroDb - 1.0f), ui::pass)) << "far from the bell, 0 dB";

    // A bell at 0 dB contributes nothing.
    pon (p, pid::eqC1Db, 0.0f);
    // A flat curve draws exactly rows 77 and 78.
    EXPECT_EQ (filas (ui::pass), juce::Range<int> ((int)kCeroDb - 1, (int)kCeroDb + 1));
}

TEST_F (VistaEq, AtLowSampleRatesTheCurveIsFlatFrom049OfTheRate)
{
    pon (p, pid::eqOn, 1.0f);
    pon (p, pid::eqAgudos, 1.0f);
    pon (p, pid::eqAgudosHz, 8000.0f);

    // 0.49 × 32000 = 15680 Hz; the high cut at 8 kHz still pulls the curve below 0 dB at 14 kHz.
    p.setRateAndBufferSizeDetails (32000.0, 512); // flat from 15.68 kHz
    EXPECT_TRUE (pareceColor (pixel (xDe (17000.0), kCeroDb), ui::pass));
    EXPECT_FALSE (pareceColor (pixel (xDe (14000.0), kCeroDb), ui::pass));

    p.setRateAndBufferSizeDetails (44100.0, 512);
    // At 44.1 kHz the limit passes 20 kHz, so at 17 kHz the cut still lowers the curve.
    EXPECT_FALSE (pareceColor (pixel (xDe (17000.0), kCeroDb), ui::pass)) << "evaluated up to 20 kHz";
}

TEST_F (VistaEq, ABandThatIsOffIsARing)
{
    pon (p, pid::eqOn, 1.0f);
    pon (p, pid::eqC2, 1.0f);
    pon (p, pid::eqC2Db, 12.0f);
    // Only bell 2 is switched on; node 0 stays off.
    const auto encendido = vista.posicionNodo (2);
    const auto apagado = vista.posicionNodo (0);
    const auto imagen = foto (vista);
    const auto en = [&imagen] (juce::Point<float> q) { return imagen.getPixelAt ((int)q.x, (int)q.y); };

    EXPECT_TRUE (pareceColor (en (encendido), ui::text)) << "filled, bright with the EQ on";
    EXPECT_FALSE (pareceColor (en (apagado), ui::textDim)) << "hollow";
    // 4.25 px right of the centre lands on the ring's stroke.
    EXPECT_TRUE (pareceColor (en (apagado + juce::Point<float> (4.25f, 0.0f)), ui::textDim, 12)) << "ring";

    pon (p, pid::eqOn, 0.0f);
    // With the EQ off, a band that is on is drawn dim as well.
    EXPECT_TRUE (pareceColor (foto (vista).getPixelAt ((int)encendido.x, (int)encendido.y), ui::textDim));
}

TEST_F (VistaEq, ADragStillOpenWhenTheViewGoesEndsItsGestures)
{
    Gestos gestos (p);
    {
        SideEqView otra (p);
        otra.setSize (kAncho, kAlto);
        // The press opens frequency and gain gestures for bell 1 and no release follows;
        // destroying the view must close both.
        otra.mouseDown (evento (otra, { xDe (500.0), kCeroDb }, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (gestos.empiezan["eqC1Db"], 1);
    }
    EXPECT_EQ (gestos.acaban["eqC1Hz"], 1);
    EXPECT_EQ (gestos.acaban["eqC1Db"], 1);
}
