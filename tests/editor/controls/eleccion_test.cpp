/*
 * Tests the option selector on its own: a row of buttons after a caption column, at most one of
 * them lit, tied to one choice parameter of the processor. The helpers build a 316 by 20 selector
 * with Spanish and English texts, report which button is lit, click a button the way the framework
 * delivers clicks, and measure how strongly the caption is drawn. The tests cover host changes
 * lighting a button, clicks sending one gesture, forcing the first button, the width split,
 * language and the dimmed caption.
 */
#include "editor/controls/eleccion.h"
#include "editor/idioma.h"
#include "editor/pantalla.h"
#include "processor/procesador_prueba.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace pantalla;
using prueba::pon;
using prueba::valor;

constexpr int kAncho = 316; // px, as in the advanced panel
constexpr int kAlto = 20;

std::unique_ptr<Eleccion> seleccion (VorkelAudioProcessor& p, const juce::String& id, Eleccion::Opciones opciones)
{
    auto e = std::make_unique<Eleccion> (p, id, "DETECTAR", "DETECT", std::move (opciones), "es", "en");
    e->setSize (kAncho, kAlto);
    return e;
}

// Five options, so a click writes an index from 0 to 4 as the value.
const Eleccion::Opciones kRutas{ { "TODO", "ALL" }, { "L", "L" }, { "R", "R" }, { "MID", "MID" }, { "SIDE", "SIDE" } };

int encendido (const Eleccion& e)
{
    int cual = -1;
    for (int i = 0; i < e.botones.size(); ++i)
        if (e.botones[i]->getToggleState())
        {
            // Fails the test on a second lit button; the last lit index is still returned.
            EXPECT_EQ (cual, -1) << "one button lit at most";
            cual = i;
        }
    return cual;
}

// A click as the framework delivers it to a button.
void pulsa (juce::Button& b)
{
    // triggerClick posts the click, so the loop runs for 20 ms to deliver it before anything is
    // checked.
    b.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// The brightest alpha in the caption column: how strongly the caption is drawn.
int alfaEtiqueta (Eleccion& e)
{
    const auto imagen = foto (e);
    int maximo = 0;
    // Scans only the columns left of kAnchoEtiqueta, where the caption sits, over the full height.
    for (int y = 0; y < kAlto; ++y)
        for (int x = 0; x < Eleccion::kAnchoEtiqueta; ++x)
            maximo = std::max (maximo, (int)imagen.getPixelAt (x, y).getAlpha());
    return maximo;
}
} // namespace

TEST (Eleccion, TheParameterLightsItsButtonAlsoWhenTheHostSetsIt)
{
    VorkelAudioProcessor p;
    auto e = seleccion (p, pid::detectar, kRutas);
    EXPECT_EQ (encendido (*e), 0);

    // Values set through the parameter out of order; each must light that button and match the
    // seleccion field.
    for (int i : { 3, 1, 4, 0 })
    {
        pon (p, pid::detectar, (float)i);
        EXPECT_EQ (encendido (*e), i);
        EXPECT_EQ (e->seleccion, i);
    }
}

TEST (Eleccion, AClickSetsTheOptionAsOneGestureAndTheLitButtonSendsNothing)
{
    VorkelAudioProcessor p;
    auto e = seleccion (p, pid::detectar, kRutas);
    Gestos gestos (p);

    // A click writes the option's index as the value, inside one begin and end gesture carrying a
    // single change.
    pulsa (*e->botones[3]);
    EXPECT_EQ (valor (p, pid::detectar), 3.0f);
    EXPECT_EQ (encendido (*e), 3);
    EXPECT_EQ (gestos.orden, (std::vector<std::string>{ "+detectar", "-detectar" }));
    EXPECT_EQ (gestos.cambios["detectar"], 1);

    // Clicking the lit button again sends no gesture and no change, so the counts stay at 2 and 1.
    pulsa (*e->botones[3]);
    EXPECT_EQ (gestos.orden.size(), 2u);
    EXPECT_EQ (gestos.cambios["detectar"], 1);
    EXPECT_FALSE (e->botones[3]->getClickingTogglesState()) << "only the parameter lights a button";
}

TEST (Eleccion, ForcingTheFirstLightsItWhateverTheValue)
{
    VorkelAudioProcessor p;
    pon (p, pid::procesar, 3.0f);
    auto e = seleccion (p, pid::procesar, kRutas);

    // With forzarPrimera set, aplicaSeleccion lights index 0 and later parameter changes leave it
    // there; clearing it and applying again shows the current value 2.
    e->forzarPrimera = true;
    e->aplicaSeleccion();
    EXPECT_EQ (encendido (*e), 0);
    pon (p, pid::procesar, 2.0f);
    EXPECT_EQ (encendido (*e), 0);

    e->forzarPrimera = false;
    e->aplicaSeleccion();
    EXPECT_EQ (encendido (*e), 2);
}

TEST (Eleccion, ButtonsShareTheWidthRightOfTheCaption)
{
    VorkelAudioProcessor p;
    const struct
    {
        Eleccion::Opciones opciones;
        int ancho;
        int cadaUno;
    } casos[] = {
        { kRutas, 316, 47 },
        { { { "0", "0" }, { "5", "5" }, { "10", "10" }, { "100", "100" } }, 316, 59 },
        { { { "GATE", "GATE" }, { "DUCK", "DUCK" }, { "SUBIR", "BOOST" } }, 316, 79 },
        { kRutas, 78, 0 },
        { kRutas, 40, 0 },
    };
    // Buttons start at the caption width and each takes an equal whole-pixel share of the rest: at
    // 316 wide five options get 47 each and three get 79, the remainder unused. At 78 and 40 wide
    // the share is 0, never negative.
    for (const auto& caso : casos)
    {
        auto e = seleccion (p, pid::detectar, caso.opciones);
        e->setSize (caso.ancho, kAlto);
        int x = Eleccion::kAnchoEtiqueta;
        for (auto* b : e->botones)
        {
            EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (x, 0, caso.cadaUno, kAlto)) << caso.ancho;
            x += caso.cadaUno;
        }
    }
}

TEST (Eleccion, TextsFollowTheLanguageAndTheCaptionDimsWhenDisabled)
{
    // A home of its own, so no settings file on this machine decides the language.
    const auto casa = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("casa", "");
    casa.createDirectory();
    // HOME is saved here, pointed at the empty temporary folder, then restored and the folder
    // deleted at the end.
    const juce::String homePrevio (std::getenv ("HOME"));
    setenv ("HOME", casa.getFullPathName().toRawUTF8(), 1);

    VorkelAudioProcessor p;
    ui::reiniciaIdiomaParaPruebas ([] { return juce::String ("es"); });
    auto e = seleccion (p, pid::detectar, kRutas);
    EXPECT_EQ (e->botones[0]->getButtonText(), "TODO");

    ui::reiniciaIdiomaParaPruebas ([] { return juce::String ("en"); });
    // retranslate reloads the button texts for the language decided now.
    e->retranslate();
    EXPECT_EQ (e->botones[0]->getButtonText(), "ALL");
    EXPECT_EQ (e->botones[3]->getButtonText(), "MID");

    const int activo = alfaEtiqueta (*e);
    e->setEnabled (false);
    const int apagado = alfaEtiqueta (*e);
    EXPECT_GT (activo, 200);
    // Disabled, the caption's strongest alpha is about 45 % of the enabled one: 255 enabled
    // expects about 115, within 4.
    EXPECT_NEAR (apagado, activo * 0.45, 4);
    EXPECT_FALSE (e->botones[0]->isEnabled()) << "the buttons follow their parent";

    ui::reiniciaIdiomaParaPruebas();
    setenv ("HOME", homePrevio.toRawUTF8(), 1);
    casa.deleteRecursively();
}
