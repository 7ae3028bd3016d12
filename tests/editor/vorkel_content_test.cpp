/*
 * Tests VorkelContent, the editor's main content component, by opening it in a Ventana on a
 * VorkelAudioProcessor prepared at 48 kHz with 512-sample blocks. The fixture's bloque pushes
 * stereo sine blocks through processBlock so the processor has new analysis columns. Each test
 * then sets parameters with pon, calls refresh or updateButtons (or waits with espera for the
 * content's own timer), and checks what refresh reports, the views' state, the buttons, the
 * warning and pixels of a snapshot taken with foto. Contador sits over a view to count its
 * repaints. The order is always: change the processor, then refresh, then check.
 */
#include "editor_abierto.h"

#include "editor/ui.h"

using namespace editor_abierto;

namespace
{
class Contenido : public ::testing::Test
{
protected:
    // Prepared before any test runs, so processBlock in bloque has a rate and a block size; 512 is
    // also the length bloque builds.
    Contenido() { p.prepareToPlay (48000.0, 512); }

    // One stereo block of a sine at db dBFS: the amplitude is 10^(db/20), so -12 dB gives about
    // 0.251 and -6 dB about 0.501, and the phase steps 0.1 rad per sample.
    void bloque (double db = -12.0)
    {
        juce::AudioBuffer<float> b (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, (float)(std::pow (10.0, db / 20.0) * std::sin (0.1 * (i + fase))));
        // Carries the sample index forward, so the next block continues the sine instead of
        // restarting it at phase zero.
        fase += b.getNumSamples();
        juce::MidiBuffer midi;
        // Runs the processor on the block, which is what produces the columns that refresh later
        // picks up.
        p.processBlock (b, midi);
    }

    // Declared before p, so it is constructed before the processor and destroyed after it.
    Casa casa;
    VorkelAudioProcessor p;
    // Running sample count across every bloque call of one test.
    int fase = 0;
};

// Counts the paints of a place of the content: it is painted whenever anything under it is.
struct Contador : juce::Component
{
    // Takes sobre's bounds and joins sobre's parent on top of it, so each repaint of sobre also
    // repaints this overlay and bumps the count; sobre must already have a parent.
    explicit Contador (juce::Component& sobre)
    {
        // Mouse clicks pass through to the view underneath, so clicks in the tests still reach it.
        setInterceptsMouseClicks (false, false);
        // Bounds are in parent coordinates, the same space the overlay is added to.
        setBounds (sobre.getBounds());
        sobre.getParentComponent()->addAndMakeVisible (this);
    }
    void paint (juce::Graphics&) override { ++pinturas; }
    int pinturas = 0;
};

// The strip left of the sidechain button where the warnings stand, right of the mode buttons.
juce::Rectangle<int> tiraAviso (const VorkelContent& c)
{
    const auto sc = c.botonSidechain.getBounds();
    // The strip starts at the right edge of the last mode button.
    const int desde = c.botonesModo.back().getRight();
    // The width stops 8 px short of the sidechain button: mode buttons ending at x 400 and the
    // button starting at x 600 would give a strip 192 wide, at the button's height.
    return { desde, sc.getY(), sc.getX() - 8 - desde, sc.getHeight() };
}
} // namespace

TEST_F (Contenido, ATickWithNothingNewRepaintsNoView)
{
    Ventana v (p);
    auto& c = v.contenido();
    Contador onda (c.visor), curva (c.curva);
    // Lets the first paints of the newly shown window finish before the counts are zeroed.
    espera (300);

    onda.pinturas = curva.pinturas = 0;
    // refresh returns whether anything changed; with no new columns and no new parameter it
    // reports false and nothing repaints.
    EXPECT_FALSE (c.refresh());
    espera (150);
    EXPECT_EQ (onda.pinturas, 0);
    EXPECT_EQ (curva.pinturas, 0);

    // New columns repaint the views.
    bloque();
    EXPECT_TRUE (c.refresh());
    espera (150);
    EXPECT_GT (onda.pinturas, 0);
    EXPECT_GT (curva.pinturas, 0);

    // So does a change of what they draw, without any column.
    onda.pinturas = curva.pinturas = 0;
    // Only a parameter changes here, with no new block, and that alone makes refresh report true.
    pon (p, pid::umbral, -22.0f);
    EXPECT_TRUE (c.refresh());
    espera (150);
    EXPECT_GT (onda.pinturas, 0);
    EXPECT_GT (curva.pinturas, 0);
}

TEST_F (Contenido, TheRefreshFeedsTheHistoryAndTheViews)
{
    Ventana v (p);
    auto& c = v.contenido();
    // Mode 0 is a drum mode, so the band view stands in place of the curve.
    pon (p, pid::modo, 0.0f); // KICK: the band view shows
    for (int i = 0; i < 3; ++i)
        bloque (-6.0);
    c.refresh();
    EXPECT_EQ (c.historia.cuenta, 12);
    EXPECT_TRUE (c.tachuelas.hayDatos);
    EXPECT_TRUE (c.tachuelas.isVisible());
    EXPECT_FALSE (c.curva.isVisible());
    // The band view shows the four band levels of the newest column in the history.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (c.tachuelas.bandas[(size_t)k], c.historia.ultima().bandasDb[k]);

    // The curve's dot holds the peak and falls 1.5 dB per tick that brings columns.
    pon (p, pid::modo, 3.0f);
    c.refresh();
    // Forcing the held level to 0 puts it above the new block's peak, so the tick makes it fall
    // instead of jump.
    c.curva.nivel = 0.0f;
    bloque (-12.0);
    c.refresh();
    EXPECT_FLOAT_EQ (c.curva.nivel, -1.5f);
    c.refresh(); // no columns: it stays
    EXPECT_FLOAT_EQ (c.curva.nivel, -1.5f);
    // At -80 the held level is below the new block's peak, so the tick raises it to that peak.
    c.curva.nivel = -80.0f;
    bloque (-12.0);
    c.refresh();
    EXPECT_GT (c.curva.nivel, -20.0f); // the peak of the new columns
}

TEST_F (Contenido, ButtonsFollowModeAndFunction)
{
    Ventana v (p);
    auto& c = v.contenido();
    // Modes 0 to 2 are the drum modes; in mode 3 the reduction view gives way to the rise view
    // only when funcion is 2.
    const struct
    {
        int modo, funcion;
        bool reduccion, subida, drum;
    } casos[] = {
        { 3, 0, true, false, false }, { 3, 1, true, false, false }, { 3, 2, false, true, false },
        { 0, 2, true, false, true },  { 1, 0, true, false, true },  { 2, 2, true, false, true },
    };
    for (const auto& k : casos)
    {
        SCOPED_TRACE (juce::String (k.modo) + " " + juce::String (k.funcion));
        pon (p, pid::modo, (float)k.modo);
        pon (p, pid::funcion, (float)k.funcion);
        c.refresh();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (c.botonesModo[(size_t)i].getToggleState(), i == k.modo);
        EXPECT_EQ (c.reduccion.isVisible(), k.reduccion);
        EXPECT_EQ (c.subida.isVisible(), k.subida);
        EXPECT_EQ (c.sangrado.isEnabled(), k.drum);
        EXPECT_EQ (c.largo.isEnabled(), k.drum);
        EXPECT_EQ (c.botonSuaves.isEnabled(), k.drum);
        EXPECT_EQ (c.tachuelas.isVisible(), k.drum);
        EXPECT_EQ (c.curva.isVisible(), !k.drum);
    }

    // A click on a mode button sets the mode as a host gesture.
    v.clic (c.botonesModo[1]);
    // The click went through the parameter, not only the button's toggle.
    EXPECT_EQ (param (p, pid::modo), 1.0f);
    EXPECT_TRUE (c.botonesModo[1].getToggleState());
}

TEST_F (Contenido, TheDuckWarningIsGreyAndClearsWhenTheEqComesOn)
{
    Ventana v (p);
    auto& c = v.contenido();
    c.refresh();
    // Before the duck function is chosen, the warning strip holds no dim text.
    EXPECT_EQ (cuenta (foto (c), tiraAviso (c), ui::textDim, 2), 0);

    pon (p, pid::funcion, 1.0f);
    c.refresh();
    EXPECT_EQ (c.aviso, VorkelContent::avisoDuck);
    const auto con = foto (c);
    // The duck warning is drawn in the dim text colour, not in the warning colour.
    EXPECT_GT (cuenta (con, tiraAviso (c), ui::textDim, 2), 10);
    EXPECT_EQ (cuenta (con, tiraAviso (c), ui::warn, 20), 0);

    // Turning the EQ on removes the duck warning.
    pon (p, pid::eqOn, 1.0f);
    c.refresh();
    EXPECT_EQ (c.aviso, VorkelContent::sinAviso);
    EXPECT_EQ (cuenta (foto (c), tiraAviso (c), ui::textDim, 2), 0);
}

TEST_F (Contenido, TheSidechainWarningIsRedOnTheTextAndTheButton)
{
    Ventana v (p);
    auto& c = v.contenido();
    pon (p, pid::externo, 1.0f);
    c.refresh();
    // 8 px below the centre samples the button's fill rather than its label.
    const auto centro = c.botonSidechain.getBounds().getCentre().translated (0, 8); // below the text
    EXPECT_TRUE (cerca (foto (c).getPixelAt (centro.x, centro.y), ui::pass));

    // Switched on with nothing connected: the processor raises the warning.
    bloque();
    // An external sidechain with nothing connected makes the processor raise its flag during the
    // block.
    ASSERT_TRUE (p.avisoSidechain.load());
    c.refresh();
    EXPECT_EQ (c.aviso, VorkelContent::avisoSinSenal);
    auto img = foto (c);
    EXPECT_GT (cuenta (img, tiraAviso (c), ui::warn, 2), 10);
    EXPECT_TRUE (cerca (img.getPixelAt (centro.x, centro.y), ui::warn));

    // Switching off and running a block clears the warning on the next refresh.
    pon (p, pid::externo, 0.0f);
    bloque();
    c.refresh();
    EXPECT_EQ (c.aviso, VorkelContent::sinAviso);
    img = foto (c);
    EXPECT_EQ (cuenta (img, tiraAviso (c), ui::warn, 20), 0);
    // Off now, so plate; on again it is lilac, not red.
    pon (p, pid::externo, 1.0f);
    // Clearing the flag by hand while external is on again leaves the button at the pass colour
    // rather than the warning colour.
    p.avisoSidechain = false;
    c.updateButtons();
    EXPECT_TRUE (cerca (foto (c).getPixelAt (centro.x, centro.y), ui::pass));
}

TEST_F (Contenido, CtrlZUndoesCtrlShiftZAndCtrlYRedo)
{
    Ventana v (p);
    auto& c = v.contenido();
    // Opens an undo step, so the umbral change below can be undone on its own.
    p.historial.beginNewTransaction();
    pon (p, pid::umbral, -20.0f);
    p.estado.copyState();

    const auto ctrl = juce::ModifierKeys::commandModifier;
    // Without the command modifier the key is not taken and nothing is undone.
    EXPECT_FALSE (v.tecla (juce::KeyPress ('z', 0, 'z')));
    EXPECT_NEAR (param (p, pid::umbral), -20.0f, 1e-3);
    EXPECT_TRUE (v.tecla (juce::KeyPress ('z', ctrl, 0)));
    // Undo goes back to -40, the value before the step.
    EXPECT_NEAR (param (p, pid::umbral), -40.0f, 1e-3);
    EXPECT_TRUE (v.tecla (juce::KeyPress ('z', ctrl | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NEAR (param (p, pid::umbral), -20.0f, 1e-3);
    EXPECT_TRUE (v.tecla (juce::KeyPress ('z', ctrl, 0)));
    // Ctrl+Y redoes just as Ctrl+Shift+Z does.
    EXPECT_TRUE (v.tecla (juce::KeyPress ('y', ctrl, 0)));
    EXPECT_NEAR (param (p, pid::umbral), -20.0f, 1e-3);
    // Other command keys are left for the host.
    EXPECT_FALSE (v.tecla (juce::KeyPress ('x', ctrl, 0)));
    c.updateButtons();
    // After the last redo there is something to undo and nothing to redo.
    EXPECT_TRUE (c.botonDeshacer.isEnabled());
    EXPECT_FALSE (c.botonRehacer.isEnabled());
}

TEST_F (Contenido, EachPressIsItsOwnUndoStep)
{
    Ventana v (p);
    auto& c = v.contenido();
    // Two presses on the view, each followed by a change: two steps, not one.
    for (float umbral : { -30.0f, -20.0f })
    {
        // A press on the view starts a new step, so each umbral change undoes on its own: -20 goes
        // back to -30 and then to -40.
        v.clic ({ 300.0f, 120.0f });
        pon (p, pid::umbral, umbral);
        p.estado.copyState();
    }
    ASSERT_TRUE (p.historial.undo());
    EXPECT_NEAR (param (p, pid::umbral), -30.0f, 1e-3);
    ASSERT_TRUE (p.historial.undo());
    EXPECT_NEAR (param (p, pid::umbral), -40.0f, 1e-3);
    c.updateButtons();
    // Both steps are undone, so the undo button is off.
    EXPECT_FALSE (c.botonDeshacer.isEnabled());
}

TEST_F (Contenido, TheWordmarkOpensOneAboutBox)
{
    Ventana v (p);
    auto& c = v.contenido();
    // The presets button opens a menu, which is dismissed so it cannot stay modal.
    v.clic (c.botonPresets);
    juce::PopupMenu::dismissAllActiveMenus();
    espera (50);
    EXPECT_EQ (c.acercaDe, nullptr); // a button never opens it

    // A click on the wordmark area opens the about box.
    v.clic ({ 100.0f, 25.0f });
    ASSERT_NE (c.acercaDe, nullptr);
    auto* primera = c.acercaDe.get();
    EXPECT_TRUE (primera->isCurrentlyModal());
    EXPECT_EQ (primera->getNumButtons(), 1);
    // A second call and a second click reuse the same box, and the count of modal components stays
    // at one.
    c.showAbout();
    v.clic ({ 100.0f, 25.0f });
    EXPECT_EQ (c.acercaDe.get(), primera);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    // Escape dismisses it; the window goes with it.
    primera->grabKeyboardFocus();
    // Escape goes through the box's peer; after it closes, acercaDe is null again.
    ASSERT_TRUE (primera->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    espera (50);
    EXPECT_EQ (c.acercaDe, nullptr);
}

TEST_F (Contenido, AnAboutBoxOpenWhenTheEditorClosesGoesQuietly)
{
    auto v = std::make_unique<Ventana> (p);
    v->clic ({ 30.0f, 25.0f });
    ASSERT_NE (v->contenido().acercaDe, nullptr);
    // Destroying the window while the box is open leaves no modal components behind.
    v.reset();
    espera (50);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (Contenido, TheLanguageButtonSwitchesTheButtonTexts)
{
    Ventana v (p);
    auto& c = v.contenido();
    EXPECT_EQ (c.botonIdioma.getButtonText(), "EN");
    EXPECT_EQ (c.botonesModo[0].getButtonText(), "KICK");
    // The language button shows the language in use: EN before the click, ES after it, with every
    // button text switched.
    v.clic (c.botonIdioma);
    EXPECT_FALSE (ui::langEn());
    EXPECT_EQ (c.botonIdioma.getButtonText(), "ES");
    EXPECT_EQ (c.botonesModo[0].getButtonText(), "BOMBO");
    EXPECT_EQ (c.botonSuaves.getButtonText(), "GOLPES SUAVES");
    EXPECT_TRUE (c.botonAvanzado.getButtonText().startsWith ("AVANZADO"));
}
