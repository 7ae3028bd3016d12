/*
 * Checks the A/B slots and the undo history. seleccionarAB saves the live settings into the slot
 * being left and loads the other slot. Bypass and delta are not part of that swap, and presetName
 * is. A switch also clears the undo history. Separately, a reset or a two-parameter drag made
 * inside one transaction undoes in a single step.
 */
#include "procesador_prueba.h"

#include <gtest/gtest.h>

using prueba::alejaTodo;
using prueba::esperaCerca;
using prueba::pon;
using prueba::valor;
using prueba::valores;
using prueba::vuelca;

namespace
{
constexpr double kCerca = 1e-3; // plain units: snapping to a 0.1 step in float arithmetic

juce::String nombrePreset (const VorkelAudioProcessor& p) { return p.estado.state.getProperty ("presetName"); }
} // namespace

// The first switch to B copies A into it. Later, B's threshold of -20 and A's default of -40 each
// come back when their slot is selected.
TEST (AB, BStartsAsTheSettingsOfA)
{
    VorkelAudioProcessor p;
    const auto antes = valores (p);

    p.seleccionarAB (1);
    EXPECT_EQ (valores (p), antes);
    EXPECT_EQ (p.ajusteActivo, 1);
    EXPECT_FALSE (p.historial.canUndo());

    pon (p, pid::umbral, -20.0f);
    p.seleccionarAB (0);
    EXPECT_NEAR (valor (p, pid::umbral), -40.0, kCerca);
    esperaCerca (valores (p), antes);
    p.seleccionarAB (1);
    EXPECT_NEAR (valor (p, pid::umbral), -20.0, kCerca);
}

// Bypass and delta are stored with a slot but never restored by a switch. Each keeps the value it
// had just before the switch, while the threshold still follows the slot.
TEST (AB, SwitchingLeavesBypassAndDeltaAsTheyAre)
{
    VorkelAudioProcessor p;
    p.seleccionarAB (1);
    pon (p, pid::umbral, -20.0f);
    p.seleccionarAB (0);

    // B was stored with both off; switching to it with both on keeps them on.
    pon (p, pid::bypass, 1.0f);
    pon (p, pid::delta, 1.0f);
    p.seleccionarAB (1);
    EXPECT_EQ (valor (p, pid::bypass), 1.0f);
    EXPECT_EQ (valor (p, pid::delta), 1.0f);
    EXPECT_NEAR (valor (p, pid::umbral), -20.0, kCerca);

    // A was stored with both on; switching to it with both off keeps them off.
    pon (p, pid::bypass, 0.0f);
    pon (p, pid::delta, 0.0f);
    p.seleccionarAB (0);
    EXPECT_EQ (valor (p, pid::bypass), 0.0f);
    EXPECT_EQ (valor (p, pid::delta), 0.0f);
    EXPECT_NEAR (valor (p, pid::umbral), -40.0, kCerca);
}

// Selecting the slot that is already active fills no slot and leaves the open transaction
// undoable. Indexes 2 and -1 are ignored the same way.
TEST (AB, PressingTheActiveSlotChangesNothingAndKeepsTheUndoHistory)
{
    VorkelAudioProcessor p;
    p.historial.beginNewTransaction();
    pon (p, pid::umbral, -20.0f);
    vuelca (p);
    ASSERT_TRUE (p.historial.canUndo());
    const auto antes = valores (p);

    p.seleccionarAB (0);
    EXPECT_EQ (valores (p), antes);
    EXPECT_TRUE (p.historial.canUndo());
    EXPECT_EQ (p.ajusteActivo, 0);
    EXPECT_FALSE (p.ajustesAB[0].isValid());
    EXPECT_FALSE (p.ajustesAB[1].isValid());

    // There are only two slots.
    p.seleccionarAB (2);
    p.seleccionarAB (-1);
    EXPECT_EQ (valores (p), antes);
    EXPECT_TRUE (p.historial.canUndo());
    EXPECT_EQ (p.ajusteActivo, 0);
}

TEST (AB, ASwitchCannotBeUndone)
{
    VorkelAudioProcessor p;
    p.seleccionarAB (1);
    pon (p, pid::largo, 900.0f);
    p.historial.beginNewTransaction();
    pon (p, pid::umbral, -20.0f);
    vuelca (p);
    ASSERT_TRUE (p.historial.canUndo());

    p.seleccionarAB (0);
    EXPECT_FALSE (p.historial.canUndo());
    // Running the message loop and flushing again shows that no later notification from the switch
    // adds an undo or redo step.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    vuelca (p);
    EXPECT_FALSE (p.historial.canUndo());
    EXPECT_FALSE (p.historial.canRedo());
}

// presetName travels with the slot. It is set with a null undo manager, so only the slot swap
// changes it.
TEST (AB, EachSlotKeepsThePresetNameItWasLeftWith)
{
    VorkelAudioProcessor p;
    p.estado.state.setProperty ("presetName", "Uno", nullptr);
    p.seleccionarAB (1);
    EXPECT_EQ (nombrePreset (p), "Uno");
    p.estado.state.setProperty ("presetName", "Dos", nullptr);
    p.seleccionarAB (0);
    EXPECT_EQ (nombrePreset (p), "Uno");
    p.seleccionarAB (1);
    EXPECT_EQ (nombrePreset (p), "Dos");
}

TEST (ABRestablecer, LeavesBypassAndDeltaOnAndEverythingElseAtItsDefault)
{
    VorkelAudioProcessor fresco;
    VorkelAudioProcessor p;
    alejaTodo (p);
    pon (p, pid::bypass, 1.0f);
    pon (p, pid::delta, 1.0f);

    p.setAllToDefaultExceptSkipped();
    for (auto* q : p.getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter*> (q)->getParameterID();
        if (id == pid::bypass || id == pid::delta)
            EXPECT_EQ (valor (p, id), 1.0f) << id;
        else
            EXPECT_EQ (valor (p, id), valor (fresco, id)) << id;
    }
}

TEST (ABDeshacer, APresetLikeResetIsOneStep)
{
    VorkelAudioProcessor p;
    alejaTodo (p);
    vuelca (p);
    p.historial.clearUndoHistory();
    const auto alejados = valores (p);

    p.historial.beginNewTransaction();
    p.setAllToDefaultExceptSkipped();
    // Asynchronous notifications from the reset are dispatched before the check, and they still
    // have to fall into the same single step.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    vuelca (p);
    ASSERT_NE (valores (p), alejados);
    ASSERT_TRUE (p.historial.canUndo());

    EXPECT_TRUE (p.historial.undo());
    esperaCerca (valores (p), alejados);
    EXPECT_FALSE (p.historial.canUndo());

    EXPECT_TRUE (p.historial.redo());
    EXPECT_NEAR (valor (p, pid::umbral), -40.0, kCerca);
}

TEST (ABDeshacer, ADragOfManyValuesIsOneStep)
{
    VorkelAudioProcessor p;
    const auto antes = valores (p);
    auto* hz = p.estado.getParameter (pid::eqC1Hz);
    auto* db = p.estado.getParameter (pid::eqC1Db);

    // An EQ node drag: both values move together through many intermediate positions.
    constexpr int kPasos = 60;
    p.historial.beginNewTransaction();
    hz->beginChangeGesture();
    db->beginChangeGesture();
    for (int i = 1; i <= kPasos; ++i)
    {
        // Frequency rises from 520 to 1700 Hz and gain from 0.2 to 12 dB. At i = 60, 500 + 20 × 60
        // = 1700 and 0.2 × 60 = 12.
        hz->setValueNotifyingHost (hz->convertTo0to1 (500.0f + 20.0f * (float)i));
        db->setValueNotifyingHost (db->convertTo0to1 (0.2f * (float)i));
        if (i % 10 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        else
            vuelca (p);
    }
    hz->endChangeGesture();
    db->endChangeGesture();
    vuelca (p);
    ASSERT_NEAR (valor (p, pid::eqC1Hz), 500.0 + 20.0 * kPasos, kCerca);
    ASSERT_NEAR (valor (p, pid::eqC1Db), 0.2 * kPasos, kCerca);

    EXPECT_TRUE (p.historial.undo());
    esperaCerca (valores (p), antes);
    EXPECT_FALSE (p.historial.canUndo());
}
