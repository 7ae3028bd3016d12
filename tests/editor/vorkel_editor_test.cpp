/*
 * Tests the VorkelAudioProcessorEditor window: how the host gets it, how big it opens from the
 * stored uiScale and avanzado flag, how the host resizes it, and what opening and closing do to
 * the processor's flags and analysis. A Ventana opens the editor on the fixture's processor and
 * closes it when destroyed, so scoping a Ventana or resetting its pointer stands for closing the
 * editor. The base size is 900×540, or 900×800 with the advanced panel, and the scale is held
 * between 0.8 and 2.0.
 */
#include "editor_abierto.h"

using namespace editor_abierto;

namespace
{
class Editor : public ::testing::Test
{
protected:
    Casa casa;
    VorkelAudioProcessor p;
};
} // namespace

TEST_F (Editor, TheHostGetsOurEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> e (p.createEditorIfNeeded());
    EXPECT_NE (dynamic_cast<VorkelAudioProcessorEditor*> (e.get()), nullptr);
    // Tells the processor before the unique_ptr deletes the editor, the order a host follows.
    p.editorBeingDeleted (e.get());
}

TEST_F (Editor, OpensAtTheStoredScaleWithinItsLimits)
{
    const struct
    {
        // A stored scale outside 0.8 to 2.0 is clamped and written back: 3.0 gives 2.0 and
        // 1800×1080, 0.5 gives 0.8 and 720×432.
        float guardada;
        bool avanzado;
        int ancho, alto;
        float queda;
    } casos[] = {
        { 1.0f, false, 900, 540, 1.0f },  { 3.0f, false, 1800, 1080, 2.0f }, { 0.5f, false, 720, 432, 0.8f },
        { 1.5f, false, 1350, 810, 1.5f }, { 1.0f, true, 900, 800, 1.0f },    { 2.0f, true, 1800, 1600, 2.0f },
    };
    for (const auto& c : casos)
    {
        SCOPED_TRACE (juce::String (c.guardada) + (c.avanzado ? " advanced" : ""));
        p.uiScale = c.guardada;
        p.avanzado = c.avanzado;
        Ventana v (p);
        EXPECT_EQ (v->getWidth(), c.ancho);
        EXPECT_EQ (v->getHeight(), c.alto);
        EXPECT_FLOAT_EQ (p.uiScale, c.queda);
        EXPECT_FLOAT_EQ (v.escala(), c.queda);
        // The content keeps its unscaled 540 or 800 height; only the window scales.
        EXPECT_EQ (v.contenido().getHeight(), c.avanzado ? 800 : 540);
        EXPECT_EQ (v.contenido().panelAvanzado.isVisible(), c.avanzado);
        // The advanced button's text ends with one of two marks, depending on whether the panel is
        // open.
        EXPECT_TRUE (v.contenido().botonAvanzado.getButtonText().endsWith (
            juce::String::fromUTF8 (c.avanzado ? " \xe2\x96\xb2" : " \xe2\x96\xbc")));
    }
}

TEST_F (Editor, TheAdvancedButtonResizesTheWindowAndClosingSwitchesListenOff)
{
    Ventana v (p);
    ASSERT_EQ (v->getHeight(), 540);
    v.clic (v.contenido().botonAvanzado);
    EXPECT_TRUE (p.avanzado);
    EXPECT_EQ (v->getWidth(), 900);
    EXPECT_EQ (v->getHeight(), 800);
    // The button grows the window to 900×800 and shows the panel.
    EXPECT_TRUE (v.contenido().panelAvanzado.isShowing());

    p.escuchar = true;
    v.clic (v.contenido().botonAvanzado);
    EXPECT_FALSE (p.avanzado);
    EXPECT_EQ (v->getHeight(), 540);
    EXPECT_FALSE (v.contenido().panelAvanzado.isVisible());
    // Closing the panel also switches listening off.
    EXPECT_FALSE (p.escuchar.load());
}

TEST_F (Editor, AHostResizeScalesTheContent)
{
    Ventana v (p);
    v->setSize (1000, 600);
    // 1000×600 is 10/9 of 900×540 in both sides, so the scale is 10/9 and it is stored.
    EXPECT_NEAR (v.escala(), 10.0f / 9.0f, 1e-5);
    EXPECT_NEAR (p.uiScale, 10.0f / 9.0f, 1e-5);

    // Too wide for its height: the height sets the scale and the stored one stays.
    v->setSize (1200, 540);
    // At 1200×540 the height gives 540/540 = 1; a width-only stretch does not change the stored
    // scale.
    EXPECT_FLOAT_EQ (v.escala(), 1.0f);
    EXPECT_NEAR (p.uiScale, 10.0f / 9.0f, 1e-5);

    // The host's own resizing keeps the aspect ratio and the limits.
    auto* limites = v->getConstrainer();
    ASSERT_NE (limites, nullptr);
    // The constrainer fixes 900:540, a minimum height of 432 (0.8 × 540) and a maximum width of
    // 1800 (2 × 900).
    EXPECT_NEAR (limites->getFixedAspectRatio(), 900.0 / 540.0, 1e-9);
    EXPECT_EQ (limites->getMinimumHeight(), 432);
    EXPECT_EQ (limites->getMaximumWidth(), 1800);
    EXPECT_TRUE (v->isResizable());
}

TEST_F (Editor, ReopensWithThePanelAndScaleItWasLeftWith)
{
    {
        Ventana v (p);
        v.clic (v.contenido().botonAvanzado);
        // 1350×1200 is 1.5 times 900×800.
        v->setSize (1350, 1200);
    }
    // Leaving the scope closes the editor and clears the open flag.
    EXPECT_FALSE (p.editorAbierto.load());
    Ventana v (p);
    EXPECT_EQ (v->getWidth(), 1350);
    EXPECT_EQ (v->getHeight(), 1200);
    EXPECT_TRUE (v.contenido().panelAvanzado.isVisible());
}

TEST_F (Editor, ClosingStopsTheAnalysisAndListen)
{
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> b (2, 512);
    juce::MidiBuffer midi;
    b.clear();
    std::array<Columna, 64> columnas;

    auto v = std::make_unique<Ventana> (p);
    EXPECT_TRUE (p.editorAbierto.load());
    p.escuchar = true;
    p.processBlock (b, midi);
    // While the editor is open and listening, even a silent block yields columns.
    EXPECT_GT (p.leerColumnas (columnas.data(), (int)columnas.size()), 0);

    v.reset();
    EXPECT_FALSE (p.editorAbierto.load());
    EXPECT_FALSE (p.escuchar.load());
    p.processBlock (b, midi);
    // After closing, the processor stops writing columns, so the read finds none.
    EXPECT_EQ (p.leerColumnas (columnas.data(), (int)columnas.size()), 0);
}

TEST_F (Editor, ANewEditorStartsWithAnEmptyHistory)
{
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> b (2, 512);
    juce::MidiBuffer midi;
    b.clear();
    // Columns are written as if an editor were open, and the next editor must not show them.
    p.editorAbierto = true; // as if an earlier editor had left columns behind
    for (int i = 0; i < 4; ++i)
        p.processBlock (b, midi);

    Ventana v (p);
    v.contenido().refresh();
    EXPECT_EQ (v.contenido().historia.cuenta, 0);
    p.processBlock (b, midi);
    v.contenido().refresh();
    // 4 × 120 = 480 of the block's 512 samples fill whole columns.
    EXPECT_EQ (v.contenido().historia.cuenta, 4); // 512 samples: four 120-sample columns
}

TEST_F (Editor, AHostStateThatOpensThePanelTakesEffectAtTheNextTick)
{
    VorkelAudioProcessor otro;
    otro.avanzado = true;
    juce::MemoryBlock conPanel;
    otro.getStateInformation (conPanel);

    Ventana v (p);
    // State loaded while the editor is open opens the panel on the next refresh.
    p.setStateInformation (conPanel.getData(), (int)conPanel.getSize());
    v.contenido().refresh();
    EXPECT_TRUE (v.contenido().panelAvanzado.isVisible());
    EXPECT_EQ (v->getHeight(), 800);

    otro.avanzado = false;
    otro.getStateInformation (conPanel);
    p.setStateInformation (conPanel.getData(), (int)conPanel.getSize());
    // Here no refresh is called; the panel closes within 100 ms through the content's own timer.
    espera (100); // the content's own timer
    EXPECT_FALSE (v.contenido().panelAvanzado.isVisible());
    EXPECT_EQ (v->getHeight(), 540);
}
