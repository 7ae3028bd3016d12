/*
 * Checks AroKnob against a real VorkelAudioProcessor at a main-content size of 110 by 100 px:
 * typed values, the text offered on a double-click, Escape and loss of focus, drag and wheel
 * steps, gestures and undo, the disabled state and the drawing. Each case builds a fresh processor
 * and knob, so no value carries over between cases. Values are set and read in plain units through
 * prueba::pon and valor. Ventana gives the knob a focused window for keyboard tests, and drawing
 * is checked by sampling pixels of foto at points enAnillo places on the ring.
 */
#include "editor/controls/aro_knob.h"
#include "editor/pantalla.h"
#include "editor/ui.h"
#include "processor/procesador_prueba.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace pantalla;
using prueba::pon;
using prueba::valor;

constexpr int kAncho = 110; // px, a main-content knob
constexpr int kAlto = 100;
// The ring's centre is at x = 55, y = 34 at escala 1; enAnillo scales y from the top edge and x
// about kCx.
constexpr float kCx = kAncho / 2.0f;
constexpr float kCentroY = 34.0f; // ring centre at escala 1
constexpr float kRadio = 23.0f;
constexpr double kCerca = 1e-3;

// The cases hold non-ASCII text, such as the minus sign and infinity, so the bytes are read as
// UTF-8.
juce::String utf8 (const char* t) { return juce::String::fromUTF8 (t); }

// ui::dbText is the default formatter, and the tooltip texts do not matter here.
std::unique_ptr<AroKnob> knob (VorkelAudioProcessor& p, const juce::String& id,
                               std::function<juce::String (double)> texto = ui::dbText)
{
    auto k = std::make_unique<AroKnob> (p, id, "ES", "EN", std::move (texto), "tip", "tip");
    k->setSize (kAncho, kAlto);
    return k;
}

// A point on the ring, degrees clockwise from twelve o'clock, for a knob drawn at escala s.
juce::Point<int> enAnillo (float grados, float s = 1.0f, float radio = kRadio)
{
    // At 90 degrees and escala 1 this gives (78, 34); at 0 degrees it gives (55, 11), the top of
    // the ring.
    const float t = juce::degreesToRadians (grados);
    return { juce::roundToInt (kCx + s * radio * std::sin (t)),
             juce::roundToInt (s * (kCentroY - radio * std::cos (t))) };
}

juce::Colour pixel (const juce::Image& imagen, juce::Point<int> p) { return imagen.getPixelAt (p.x, p.y); }

void escribe (juce::TextEditor& campo, const juce::String& texto)
{
    // Each character goes in as its own key press with no key code, as typing would.
    for (auto c : texto)
        campo.keyPressed (juce::KeyPress (0, {}, c));
}

// Return, Escape and the loss of focus reach the field's handlers through its message queue.
void despacha() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }
} // namespace

// The cases show seconds, with a dot or a comma, stored as ms, a bare 40 on THRESHOLD stored as
// -40, "4:1" read as a ratio, a MIX of 250 clamped to 100, and text with no number leaving the
// value as it was.
TEST (AroKnob, TypedValuesFollowTheCommitRules)
{
    const struct
    {
        const juce::String* id;
        float antes;
        const char* escrito; // UTF-8
        float despues;
    } casos[] = {
        { &pid::release, 120.0f, "1.5 s", 1500.0f }, { &pid::release, 120.0f, "1,5 s", 1500.0f },
        { &pid::release, 120.0f, "250ms", 250.0f },  { &pid::release, 120.0f, "250 ms", 250.0f },
        { &pid::rmsMs, 20.0f, "2,5", 2.5f },         { &pid::umbral, -10.0f, "40", -40.0f },
        { &pid::umbral, -10.0f, "−25.5", -25.5f },   { &pid::salida, 0.0f, "−6", -6.0f },
        { &pid::ratio, 100.0f, "4:1", 4.0f },        { &pid::reduccion, -40.0f, "−∞", -120.0f },
        { &pid::ratio, 8.0f, "x∞y", 1.0f },          { &pid::mezcla, 40.0f, "250", 100.0f },
        { &pid::release, 120.0f, "abc", 120.0f },    { &pid::umbral, -10.0f, "dB", -10.0f },
        { &pid::umbral, -10.0f, "", -10.0f },
    };
    for (const auto& caso : casos)
    {
        VorkelAudioProcessor p;
        pon (p, *caso.id, caso.antes);
        auto k = knob (p, *caso.id);
        Ventana ventana (*k, kAncho, kAlto);

        // The double-click lands on the ring, above the value box.
        dobleClic (*k, { kCx, 30.0f });
        ASSERT_TRUE (k->editorValor.isVisible()) << *caso.id;
        escribe (k->editorValor, utf8 (caso.escrito));
        // Return commits, and despacha lets the field's queued handlers run before the value is
        // read.
        k->editorValor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        despacha();

        EXPECT_NEAR (valor (p, *caso.id), caso.despues, kCerca) << caso.escrito << " into " << *caso.id;
        EXPECT_FALSE (k->editorValor.isVisible()) << caso.escrito;
    }
}

TEST (AroKnob, DoubleClickOffersTheValueWithoutItsUnitAndTakesTheFocus)
{
    const struct
    {
        const juce::String* id;
        float v;
        std::function<juce::String (double)> texto;
        const char* ofrecido;
    } casos[] = {
        { &pid::umbral, -40.0f, ui::dbText, "-40.0" },
        { &pid::release, 1500.0f, ui::msText, "1.50 s" }, // seconds keep their unit
        { &pid::release, 120.0f, ui::msText, "120" },
        { &pid::ratio, 4.0f, ui::ratioText, "4.0:1" },
        { &pid::reduccion, -120.0f, ui::dbText, "-∞" },
    };
    for (const auto& caso : casos)
    {
        VorkelAudioProcessor p;
        pon (p, *caso.id, caso.v);
        auto k = knob (p, *caso.id, caso.texto);
        Ventana ventana (*k, kAncho, kAlto);
        ASSERT_TRUE (ventana.enfocada());

        dobleClic (*k, { kCx, 30.0f });
        // At 1500 ms the offered text stays in seconds, with its unit, so a commit reads it as
        // seconds again.
        EXPECT_EQ (k->editorValor.getText(), utf8 (caso.ofrecido));
        EXPECT_TRUE (k->editorValor.hasKeyboardFocus (false));
        EXPECT_EQ (k->editorValor.getHighlightedRegion().getLength(), k->editorValor.getText().length());
        // The field is 78 by 20 px, centred at x = 55 - 39 = 16 and placed at y = 78, over the
        // value box.
        EXPECT_EQ (k->editorValor.getBounds(), juce::Rectangle<int> (kAncho / 2 - 39, 78, 78, 20)) << "over the box";
    }
}

TEST (AroKnob, EscapeAndLossOfFocusSetNothing)
{
    for (bool escape : { true, false })
    {
        VorkelAudioProcessor p;
        auto k = knob (p, pid::umbral);
        Ventana ventana (*k, kAncho, kAlto);
        ASSERT_TRUE (ventana.enfocada());

        dobleClic (*k, { kCx, 30.0f });
        // "12" is typed but never committed, so the fresh processor's threshold of -40 must stay.
        escribe (k->editorValor, "12");
        if (escape)
            k->editorValor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            ventana.otro.grabKeyboardFocus();
        despacha();

        EXPECT_FALSE (k->editorValor.isVisible()) << (escape ? "Escape" : "focus lost");
        EXPECT_NEAR (valor (p, pid::umbral), -40.0, kCerca) << (escape ? "Escape" : "focus lost");
    }
}

TEST (AroKnob, DragSensitivityIsSetAtThePress)
{
    // MIX runs 0 to 100 over 250 px, or 2500 px with Shift. Rightward and upward movements add up:
    // 50 right and 75 up make 125 px, which takes 20 to 70. With Shift, 100 px to the left takes
    // 50 to 46.
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const struct
    {
        juce::ModifierKeys teclas;
        float dx, dy;       // px; up is negative
        float desde, hasta; // MIX, %: one point per percent of the travel
    } casos[] = {
        { shift, 0, -250, 0, 10 }, // Shift: 2500 px for the whole travel
        { {}, 0, -250, 0, 100 },   // 250 px for the whole travel
        { {}, 125, 0, 0, 50 },     // right counts like up
        { {}, 50, -75, 20, 70 },   // and they add up
        { {}, 0, 100, 30, 0 },     // clamped at the start
        { {}, 0, -500, 30, 100 },  // and at the end
        { shift, -100, 0, 50, 46 },
    };
    for (const auto& caso : casos)
    {
        VorkelAudioProcessor p;
        pon (p, pid::mezcla, caso.desde);
        auto k = knob (p, pid::mezcla);
        const juce::Point<float> desde (kCx, 40.0f);
        arrastra (*k, desde, desde + juce::Point<float> (caso.dx, caso.dy), caso.teclas);
        EXPECT_NEAR (valor (p, pid::mezcla), caso.hasta, kCerca)
            << caso.dx << ", " << caso.dy << (caso.teclas.isShiftDown() ? " with Shift" : "");
    }
}

TEST (AroKnob, ADragIsOneHostGestureAndOneUndoStep)
{
    VorkelAudioProcessor p;
    auto k = knob (p, pid::umbral);
    prueba::vuelca (p);
    // Clearing the undo history leaves only the drags below on it.
    p.historial.clearUndoHistory();
    Gestos gestos (p);

    // 50 px of 250 is 0.2 of the range, 16 dB, which takes -40 to -24.
    arrastra (*k, { kCx, 40.0f }, { kCx, 40.0f - 50.0f }); // +0.2 of 80 dB
    prueba::vuelca (p);
    EXPECT_NEAR (valor (p, pid::umbral), -24.0, kCerca);
    EXPECT_EQ (gestos.empiezan["umbral"], 1);
    EXPECT_EQ (gestos.acaban["umbral"], 1);
    EXPECT_GT (gestos.cambios["umbral"], 1) << "the host follows the drag";

    arrastra (*k, { kCx, 40.0f }, { kCx + 25.0f, 40.0f });
    prueba::vuelca (p);
    // 25 px to the right is 0.1 of the range, 8 dB, which takes -24 to -16.
    EXPECT_NEAR (valor (p, pid::umbral), -16.0, kCerca);
    EXPECT_EQ (gestos.empiezan["umbral"], 2);

    // Each drag undoes as one step: first back to -24, then to -40.
    ASSERT_TRUE (p.historial.undo());
    EXPECT_NEAR (valor (p, pid::umbral), -24.0, kCerca) << "one drag, one step";
    ASSERT_TRUE (p.historial.undo());
    EXPECT_NEAR (valor (p, pid::umbral), -40.0, kCerca);
}

TEST (AroKnob, OneWheelEventIsOneHundredthOfTheTravelClampedAtTheEnds)
{
    const struct
    {
        float desde;
        float deltaY;
        bool invertida;
        float hasta; // THRESHOLD, dB: a hundredth is 0.8 dB
    } casos[] = {
        { -40, 5.0f, false, -39.2f }, { -40, 0.01f, false, -39.2f }, { -40, -3.0f, false, -40.8f },
        { -40, 5.0f, true, -40.8f },  { -40, -5.0f, true, -39.2f },  { -0.4f, 5.0f, false, 0.0f },
        { 0, 5.0f, false, 0.0f },     { -80, -5.0f, false, -80.0f }, { -40, 0.0f, false, -40.0f },
    };
    // Any nonzero deltaY moves a whole hundredth, so 0.01 moves as far as 5. invertida flips the
    // direction, -0.4 plus 0.8 clamps to 0, and a delta of 0 moves nothing.
    for (const auto& caso : casos)
    {
        VorkelAudioProcessor p;
        pon (p, pid::umbral, caso.desde);
        auto k = knob (p, pid::umbral);
        Gestos gestos (p);
        rueda (*k, { kCx, 40.0f }, caso.deltaY, caso.invertida);
        EXPECT_NEAR (valor (p, pid::umbral), caso.hasta, kCerca) << caso.desde << " + wheel " << caso.deltaY;
        EXPECT_EQ (gestos.empiezan["umbral"], 0) << "a wheel step is no gesture";
    }
}

TEST (AroKnob, ADisabledKnobIgnoresTheWheelAndDoubleClicks)
{
    VorkelAudioProcessor p;
    auto k = knob (p, pid::umbral);
    // The direct disable must block both the wheel and the double-click edit.
    k->setEnabled (false);
    rueda (*k, { kCx, 40.0f }, 5.0f);
    dobleClic (*k, { kCx, 30.0f });
    EXPECT_NEAR (valor (p, pid::umbral), -40.0, kCerca);
    EXPECT_FALSE (k->editorValor.isVisible());

    // Disabled through its parent counts too.
    juce::Component padre;
    k->setEnabled (true);
    padre.addAndMakeVisible (*k);
    // With the knob itself enabled, a disabled parent must still block the wheel.
    padre.setEnabled (false);
    rueda (*k, { kCx, 40.0f }, 5.0f);
    EXPECT_NEAR (valor (p, pid::umbral), -40.0, kCerca);
}

TEST (AroKnob, ABipolarKnobDrawsItsArcFromTheTop)
{
    VorkelAudioProcessor p;
    auto k = knob (p, pid::salida, [] (double v) { return ui::fmtNum (v, 1, true) + " dB"; });

    // At 0 dB the bipolar arc is empty on both sides and only the pointer at the top shows.
    const auto cero = foto (*k);
    for (float grados : { -60.0f, -20.0f, 20.0f, 60.0f })
        EXPECT_TRUE (pareceColor (pixel (cero, enAnillo (grados)), ui::plate)) << "no arc at 0 dB, " << grados;
    EXPECT_TRUE (pareceColor (pixel (cero, enAnillo (0.0f)), ui::text)) << "pointer at the top";

    // 0.625 is 0.125 past the centre, and the 33.75 degrees make that a 270-degree sweep.
    pon (p, pid::salida, 6.0f); // proportion 0.625: 33.75 degrees
    const auto seis = foto (*k);
    // Clear of the top tab and of the pointer, across the stroke.
    EXPECT_TRUE (pareceColor (pixel (seis, enAnillo (20.0f, 1.0f, kRadio - 2.0f)), ui::pass));
    EXPECT_TRUE (pareceColor (pixel (seis, enAnillo (20.0f, 1.0f, kRadio + 2.0f)), ui::pass));
    EXPECT_TRUE (pareceColor (pixel (seis, enAnillo (-20.0f)), ui::plate)) << "the arc starts at the top";
    EXPECT_TRUE (pareceColor (pixel (seis, enAnillo (60.0f)), ui::plate)) << "and ends at the value";
    EXPECT_TRUE (pareceColor (pixel (seis, enAnillo (33.75f)), ui::text)) << "pointer at the value";

    // A unipolar range fills from its start; the panel's escala 0.75 shrinks the ring about the top centre.
    auto mezcla = knob (p, pid::mezcla, [] (double v) { return ui::fmtNum (v, 0, false) + " %"; });
    mezcla->escala = 0.75f;
    pon (p, pid::mezcla, 50.0f);
    const auto media = foto (*mezcla);
    // At 50 % a unipolar arc fills from its start near -100 degrees, while 60 degrees stays track
    // colour.
    EXPECT_TRUE (pareceColor (pixel (media, enAnillo (-100.0f, 0.75f)), ui::pass));
    EXPECT_TRUE (pareceColor (pixel (media, enAnillo (60.0f, 0.75f)), ui::plate));
}

TEST (AroKnob, ADisabledKnobIsDimmedWithoutArcOrPointer)
{
    VorkelAudioProcessor p;
    pon (p, pid::salida, 6.0f);
    auto k = knob (p, pid::salida);
    // The tab sample is at (52, 4) and the box sample at (26, 88).
    const juce::Point<int> pestana (kAncho / 2 - 3, 4);    // on the top tab, above the track and beside its dot
    const juce::Point<int> caja (kAncho / 2 - 31 + 2, 88); // inside the value box, left of the text

    const auto activo = foto (*k);
    EXPECT_TRUE (pareceColor (pixel (activo, pestana), ui::plate.brighter (0.25f)));
    EXPECT_TRUE (pareceColor (pixel (activo, caja), ui::plate));

    k->setEnabled (false);
    const auto apagado = foto (*k);
    // Disabled, the tab and the box keep their colours at alpha 0.35.
    EXPECT_TRUE (pareceColor (pixel (apagado, pestana), ui::plate.brighter (0.25f).withAlpha (0.35f)));
    EXPECT_TRUE (pareceColor (pixel (apagado, caja), ui::plate.withAlpha (0.35f)));
    // Where the arc and the pointer were, only the track shows, itself dimmed.
    EXPECT_TRUE (pareceColor (pixel (apagado, enAnillo (20.0f)), ui::plate.withAlpha (0.6f)));
    EXPECT_TRUE (pareceColor (pixel (apagado, enAnillo (33.75f)), ui::plate.withAlpha (0.6f)));
}

TEST (AroKnob, AnUnknownParameterDrawsAndMovesButChangesNothing)
{
    VorkelAudioProcessor p;
    prueba::vuelca (p);
    const auto antes = p.estado.copyState().toXmlString();
    Gestos gestos (p);

    // No parameter matches, so there is no attachment and the slider keeps its own range.
    auto k = knob (p, "noExiste");
    EXPECT_EQ (k->adjunto, nullptr);
    const double inicial = k->getValue();
    arrastra (*k, { kCx, 40.0f }, { kCx, 0.0f });
    EXPECT_NE (k->getValue(), inicial) << "it still moves";
    rueda (*k, { kCx, 40.0f }, 1.0f);

    Ventana ventana (*k, kAncho, kAlto);
    dobleClic (*k, { kCx, 30.0f });
    escribe (k->editorValor, "3");
    k->editorValor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    despacha();
    // The commit reaches the slider only, and the value 3 lies in the slider's default range.
    EXPECT_NEAR (k->getValue(), 3.0, kCerca) << "its own range is the slider's default";

    const auto imagen = foto (*k);
    EXPECT_TRUE (pareceColor (pixel (imagen, enAnillo (-100.0f)), ui::pass)) << "it draws";
    EXPECT_TRUE (gestos.cambios.empty());
    EXPECT_TRUE (gestos.empiezan.empty());
    // The saved state must come out byte for byte the same, and no host change or gesture may
    // appear.
    EXPECT_EQ (p.estado.copyState().toXmlString(), antes);
}
