/*
 * Tests the advanced panel against a live processor: each test sets parameters or the bus layout
 * through the processor, calls refresh where the panel needs it, then reads enabled, visible,
 * toggle and bounds state or painted pixels. ponCanales and encendido are shared helpers, and
 * Repintados counts repaint requests on the EQ view. Mode, channels, the listen flag and EQ
 * redraws reach the panel through refresh, while the selector buttons follow their parameter at
 * once, so the tests keep the order set, refresh, check.
 */
#include "editor/controls/avanzado_panel.h"
#include "editor/pantalla.h"
#include "editor/ui.h"
#include "processor/procesador_prueba.h"

#include <gtest/gtest.h>

namespace
{
using namespace pantalla;
using prueba::pon;

// Counts the repaints a component asks for, through the framework's image cache hook.
struct Repintados : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Both invalidation hooks count and return true; veces starts at 0 and only grows, so the
    // comparison never fails and each request adds exactly one.
    bool invalidateAll() override { return ++veces > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++veces > 0; }
    void releaseResources() override {}
    int veces = 0;
};

// Puts the same set on the main input and output bus: 1 gives mono and any other count stereo. The
// ASSERT ends the calling test if the processor refuses the layout.
void ponCanales (VorkelAudioProcessor& p, int canales)
{
    auto layout = p.getBusesLayout();
    const auto conjunto = canales == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.getReference (0) = conjunto;
    layout.outputBuses.getReference (0) = conjunto;
    ASSERT_TRUE (p.setBusesLayout (layout));
}

// Index of the first lit button of a selector, or -1 when none is lit.
int encendido (const Eleccion& e)
{
    for (int i = 0; i < e.botones.size(); ++i)
        if (e.botones[i]->getToggleState())
            return i;
    return -1;
}
} // namespace

// Read from the table: t holds only for mode 3; tol needs mode 3 with function 0, win needs mode 3
// with detector 2, boost needs mode 3 with function 2, and ruta holds exactly for two channels,
// whatever the mode.
TEST (AvanzadoPanel, RefreshFollowsModeFunctionDetectorAndChannels)
{
    // t: the times, ratio, knee, KEEP, FUNCTION, DETECTOR and LOOKAHEAD; tol, win: TOLERANCE, WINDOW;
    // boost: the boost RATIO shows instead of RATIO; ruta: DETECT and PROCESS buttons usable.
    const struct
    {
        int modo, funcion, detector, canales;
        bool t, tol, win, boost, ruta;
    } casos[] = {
        { 3, 0, 0, 2, true, true, false, false, true },    { 3, 0, 2, 2, true, true, true, false, true },
        { 3, 1, 2, 2, true, false, true, false, true },    { 3, 2, 0, 2, true, false, false, true, true },
        { 3, 2, 2, 1, true, false, true, true, false },    { 3, 0, 1, 1, true, true, false, false, false },
        { 0, 0, 2, 2, false, false, false, false, true },  { 1, 2, 2, 2, false, false, false, false, true },
        { 2, 1, 0, 1, false, false, false, false, false }, { 0, 2, 0, 1, false, false, false, false, false },
    };
    for (const auto& caso : casos)
    {
        // A fresh processor for each row, so no parameter set by an earlier row carries over.
        VorkelAudioProcessor p;
        // The layout is set before the panel is built; mode, function and detector are set
        // afterwards, and refresh then reads them all.
        ponCanales (p, caso.canales);
        AvanzadoPanel panel (p);
        // Sized so the layout runs; without it every bound would be empty and the shared-place
        // check would pass trivially.
        panel.setSize (AvanzadoPanel::kAncho, AvanzadoPanel::kAlto);
        pon (p, pid::modo, (float)caso.modo);
        pon (p, pid::funcion, (float)caso.funcion);
        pon (p, pid::detector, (float)caso.detector);
        panel.refresh();

        // Attached to each expectation so a failure names its row.
        const auto donde = ::testing::Message() << "mode " << caso.modo << ", function " << caso.funcion
                                                << ", detector " << caso.detector << ", channels " << caso.canales;
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &panel.ataque, &panel.hold, &panel.release, &panel.ratio, &panel.ratioSubir, &panel.rodilla,
                 &panel.botonMantener, &panel.funcion, &panel.detector, &panel.lookahead })
            EXPECT_EQ (c->isEnabled(), caso.t) << donde;
        EXPECT_EQ (panel.tolerancia.isEnabled(), caso.tol) << donde;
        EXPECT_EQ (panel.ventana.isEnabled(), caso.win) << donde;
        EXPECT_EQ (panel.ratioSubir.isVisible(), caso.boost) << donde;
        EXPECT_EQ (panel.ratio.isVisible(), !caso.boost) << donde;
        // RATIO and the boost RATIO swap visibility within one rectangle, so this holds whichever
        // of them is shown.
        EXPECT_EQ (panel.ratioSubir.getBounds(), panel.ratio.getBounds()) << "one place";
        for (auto* ruta : { &panel.detectar, &panel.procesar })
            for (auto* b : ruta->botones)
                EXPECT_EQ (b->isEnabled(), caso.ruta) << donde;

        // Active in every mode.
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &panel.mezcla, &panel.salida, &panel.detectar, &panel.procesar, &panel.botonFase, &panel.eq,
                 &panel.botonEq, &panel.botonEscuchar })
            EXPECT_TRUE (c->isEnabled()) << donde;
    }
}

TEST (AvanzadoPanel, AMonoInputShowsAllLitAndStereoShowsTheStoredValuesAgain)
{
    VorkelAudioProcessor p;
    AvanzadoPanel panel (p);
    // No refresh is needed here: the selector lights its button as soon as the parameter changes.
    pon (p, pid::detectar, 3.0f);
    pon (p, pid::procesar, 4.0f);
    EXPECT_EQ (encendido (panel.detectar), 3);

    // With a mono layout and a refresh, both selectors light their first button whatever value is
    // stored.
    ponCanales (p, 1);
    panel.refresh();
    EXPECT_EQ (encendido (panel.detectar), 0);
    EXPECT_EQ (encendido (panel.procesar), 0);
    pon (p, pid::detectar, 2.0f); // automation while mono
    // While mono, a new value still leaves the first button lit.
    EXPECT_EQ (encendido (panel.detectar), 0);
    EXPECT_EQ (prueba::valor (p, pid::procesar), 4.0f) << "the stored value is kept";

    // Back to stereo, refresh shows the values stored meanwhile, 2 from the automation and 4 from
    // before, and the last button is usable again.
    ponCanales (p, 2);
    panel.refresh();
    EXPECT_EQ (encendido (panel.detectar), 2);
    EXPECT_EQ (encendido (panel.procesar), 4);
    EXPECT_TRUE (panel.detectar.botones[4]->isEnabled());
}

TEST (AvanzadoPanel, ListenTwiceReturnsTheFlagAndRefreshShowsIt)
{
    // Runs from each starting flag, so a click is checked in both directions.
    for (bool previo : { false, true })
    {
        VorkelAudioProcessor p;
        p.escuchar = previo;
        AvanzadoPanel panel (p);
        EXPECT_EQ (panel.botonEscuchar.getToggleState(), previo) << "shown as the editor opens";

        // triggerClick delivers its click asynchronously, so the dispatch loop must run before the
        // flag and the toggle state are read.
        panel.botonEscuchar.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (p.escuchar.load(), !previo);
        EXPECT_EQ (panel.botonEscuchar.getToggleState(), !previo);

        panel.botonEscuchar.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (p.escuchar.load(), previo);
        EXPECT_FALSE (p.historial.canUndo()) << "LISTEN is no parameter";

        // The shell switches it off when the panel closes; the next refresh shows that.
        p.escuchar = !previo;
        panel.refresh();
        EXPECT_EQ (panel.botonEscuchar.getToggleState(), !previo);
    }
}

TEST (AvanzadoPanel, TheEqViewRepaintsOnlyWhenItsSettingsChange)
{
    VorkelAudioProcessor p;
    AvanzadoPanel panel (p);
    panel.setSize (AvanzadoPanel::kAncho, AvanzadoPanel::kAlto);
    // setCachedComponentImage hands ownership to the component, so this raw pointer is never
    // deleted here.
    auto* repintados = new Repintados();
    panel.eq.setCachedComponentImage (repintados);
    repintados->veces = 0; // installing it repaints once

    // Nothing has changed since construction, so refresh requests no repaint.
    panel.refresh();
    EXPECT_EQ (repintados->veces, 0);

    pon (p, pid::umbral, -20.0f);
    pon (p, pid::modo, 0.0f);
    panel.refresh();
    EXPECT_EQ (repintados->veces, 0) << "not an EQ setting";

    const struct
    {
        const juce::String* id;
        float v;
    } cambios[] = { { &pid::eqOn, 1 },   { &pid::eqGraves, 1 }, { &pid::eqAgudosHz, 9000 },
                    { &pid::eqC1Db, 3 }, { &pid::eqC2Q, 2 },    { &pid::eqC2Hz, 4000 } };
    // Each EQ setting in the table must add exactly one repaint; a second refresh with nothing new
    // adds none.
    int esperadas = 0;
    for (const auto& cambio : cambios)
    {
        pon (p, *cambio.id, cambio.v);
        panel.refresh();
        EXPECT_EQ (repintados->veces, ++esperadas) << *cambio.id;
        panel.refresh();
        EXPECT_EQ (repintados->veces, esperadas) << "once per change";
    }

    // A new sample rate, with no parameter touched, also causes one repaint.
    p.setRateAndBufferSizeDetails (96000.0, 512);
    panel.refresh();
    EXPECT_EQ (repintados->veces, esperadas + 1) << "the sample rate shapes the curve too";
}

TEST (AvanzadoPanel, LaysOutItsControlsAndPaintsThreePlates)
{
    VorkelAudioProcessor p;
    AvanzadoPanel panel (p);
    panel.setSize (AvanzadoPanel::kAncho, AvanzadoPanel::kAlto);
    // Fixed design positions at kAncho by kAlto: the function and processing selectors share x 12
    // and width 316 and lie 88 px apart in y.
    EXPECT_EQ (panel.funcion.getBounds(), juce::Rectangle<int> (12, 140, 316, 20));
    EXPECT_EQ (panel.procesar.getBounds(), juce::Rectangle<int> (12, 228, 316, 20));
    EXPECT_EQ (panel.eq.getBounds(), juce::Rectangle<int> (588, 116, 284, 136));
    EXPECT_EQ (panel.eq.getName(), "eqSidechain");
    EXPECT_FLOAT_EQ (panel.salida.escala, 0.75f);
    // The chico property is what the look-and-feel reads to give a button its small 9.5 px font.
    EXPECT_TRUE (panel.botonEq.getProperties().contains ("chico"));

    // Between the plates the panel is see-through; on them, ui::panel.
    const auto imagen = foto (panel);
    // A point between the plates stays transparent, while the three other points, one inside each
    // plate, show ui::panel.
    EXPECT_TRUE (pareceColor (imagen.getPixelAt (466, 50), juce::Colours::transparentBlack));
    EXPECT_TRUE (pareceColor (imagen.getPixelAt (300, 10), ui::panel)) << "times";
    EXPECT_TRUE (pareceColor (imagen.getPixelAt (860, 100), ui::panel)) << "curve";
    EXPECT_TRUE (pareceColor (imagen.getPixelAt (570, 240), ui::panel)) << "detector and routing";
}
