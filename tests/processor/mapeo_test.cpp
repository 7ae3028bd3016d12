/*
 * Tests how actualizaMotor(mono, monoSidechain) maps parameter values into the engine's ajustes
 * and curva, and whether it reports a change. The fixture prepares at kFs and kBloque, then runs
 * one tone block so the engine is ready. cambia mimics the audio thread: set a value, clear
 * cambioPendiente, rebuild. That lets each test see whether one change alone asks for the fade.
 * The cases cover conversions, bus-dependent routing, structural changes, latency per mode, and
 * the EQ master switch.
 */
#include "procesador_prueba.h"

#include <gtest/gtest.h>

using namespace prueba;

namespace
{
struct Mapeo : testing::Test
{
    VorkelAudioProcessor p;

    void SetUp() override
    {
        p.prepareToPlay (kFs, kBloque);
        bloqueDeTono (p, -20.0); // the engine's start-up step runs with the first block
        ASSERT_TRUE (p.motor.preparado);
    }

    // Applies a change the way the audio thread sees it, before the next chunk.
    bool cambia (const juce::String& id, float valor)
    {
        pon (p, id, valor);
        // Clearing first means a raised cambioPendiente after the call was set by this change, not
        // left over from an earlier one.
        p.motor.cambioPendiente = false;
        return p.actualizaMotor (false, false);
    }
};
} // namespace

TEST_F (Mapeo, RebuildsOnlyWhenSomethingChanged)
{
    pon (p, pid::umbral, -33.0f);
    EXPECT_TRUE (p.actualizaMotor (false, false));
    // A second call with nothing new returns false, so a rebuild is reported only when the
    // compared settings differ.
    EXPECT_FALSE (p.actualizaMotor (false, false));
    EXPECT_DOUBLE_EQ (p.motor.ajustes.umbral, -33.0);

    // LISTEN is not a parameter but is part of what is compared.
    p.escuchar = true;
    EXPECT_TRUE (p.actualizaMotor (false, false));
    EXPECT_TRUE (p.motor.ajustes.escuchar);
    EXPECT_FALSE (p.actualizaMotor (false, false));

    // So are the bus facts.
    EXPECT_TRUE (p.actualizaMotor (true, false));
}

// mezcla and sangrado are divided by 100 (25 gives 0.25, 60 gives 0.6 within float error),
// lookahead choice 3 becomes 100 ms, ratio 1 stays 1, modo index 1 becomes Snare and mantener 1
// becomes true.
TEST_F (Mapeo, ConvertsUnitsAndChoices)
{
    pon (p, pid::mezcla, 25.0f);
    pon (p, pid::sangrado, 60.0f);
    pon (p, pid::lookahead, 3.0f);
    pon (p, pid::ratio, 1.0f);
    pon (p, pid::modo, 1.0f);
    pon (p, pid::mantener, 1.0f);
    ASSERT_TRUE (p.actualizaMotor (false, false));
    const auto& a = p.motor.ajustes;
    EXPECT_DOUBLE_EQ (a.mezcla, 0.25);
    EXPECT_NEAR (a.sangrado, 0.6, 1e-7);
    EXPECT_EQ (a.lookaheadMs, 100);
    EXPECT_DOUBLE_EQ (a.ratio, 1.0);
    EXPECT_EQ (a.modo, ad::Snare);
    EXPECT_TRUE (a.mantener);
}

// Choice index 4 normally means Side, as the first row shows. With a mono sidechain only the
// detector loses SIDE and falls back to ALL, while the processed routing keeps Side. A mono track
// forces ALL on both. Each row sets both parameters, so nothing carries over from the row before.
TEST_F (Mapeo, MonoAndMonoSidechainRestrictTheRoutings)
{
    struct
    {
        float detectar, procesar;
        bool mono, scMono;
        int esperadoDetectar, esperadoProcesar;
    } casos[] = {
        { 4, 3, false, false, ad::Ruta::Side, ad::Ruta::Mid }, // stereo keeps both as chosen
        { 4, 4, false, true, ad::Ruta::All, ad::Ruta::Side },  // a mono sidechain has no side
        { 3, 1, false, true, ad::Ruta::Mid, ad::Ruta::L },     // but keeps MID, L and R
        { 2, 2, false, true, ad::Ruta::R, ad::Ruta::R },
        { 3, 4, true, false, ad::Ruta::All, ad::Ruta::All }, // a mono track always uses ALL
    };
    for (const auto& c : casos)
    {
        pon (p, pid::detectar, c.detectar);
        pon (p, pid::procesar, c.procesar);
        p.actualizaMotor (c.mono, c.scMono);
        EXPECT_EQ (p.motor.ajustes.detectar, c.esperadoDetectar) << c.detectar << (c.mono ? " mono" : "");
        EXPECT_EQ (p.motor.ajustes.procesar, c.esperadoProcesar) << c.procesar << (c.mono ? " mono" : "");
    }
}

// Threshold and release rebuild without raising cambioPendiente. funcion, procesar and modo are
// structural and raise it.
TEST_F (Mapeo, OnlyStructuralChangesAskForTheFade)
{
    EXPECT_TRUE (cambia (pid::umbral, -12.0f));
    EXPECT_FALSE (p.motor.cambioPendiente);
    EXPECT_TRUE (cambia (pid::release, 500.0f));
    EXPECT_FALSE (p.motor.cambioPendiente);
    EXPECT_TRUE (cambia (pid::funcion, 1.0f));
    EXPECT_TRUE (p.motor.cambioPendiente);
    EXPECT_TRUE (cambia (pid::procesar, 3.0f));
    EXPECT_TRUE (p.motor.cambioPendiente);
    EXPECT_TRUE (cambia (pid::modo, 0.0f));
    EXPECT_TRUE (p.motor.cambioPendiente);
}

// The new mode only shows in modoEfectivo after the fade has run. Once a drum mode is in effect,
// funcion and detector still rebuild but no longer raise cambioPendiente.
TEST_F (Mapeo, InADrumModeFunctionAndDetectorWaitForTheNextModeChange)
{
    cambia (pid::modo, 2.0f);
    for (int i = 0; i < 5; ++i)
        bloqueDeTono (p, -20.0); // the 5 ms fade applies the new mode
    ASSERT_EQ (p.motor.modoEfectivo, ad::Toms);

    EXPECT_TRUE (cambia (pid::funcion, 2.0f));
    EXPECT_FALSE (p.motor.cambioPendiente);
    EXPECT_TRUE (cambia (pid::detector, 2.0f));
    EXPECT_FALSE (p.motor.cambioPendiente);
}

// In the general mode, latency follows lookahead: 240 samples at the default, and 480 with
// latenciaPendiente raised after choice 2. In Kick it is 3.5 ms at kFs, rounded, plus
// bandas.firMitad(). A lookahead change there neither raises cambioPendiente nor moves the
// latency.
TEST_F (Mapeo, LookaheadMovesTheLatencyOnlyInGeneral)
{
    EXPECT_EQ (p.latencia.load(), 240);
    EXPECT_TRUE (cambia (pid::lookahead, 2.0f));
    EXPECT_TRUE (p.motor.cambioPendiente);
    EXPECT_EQ (p.latencia.load(), 480);
    EXPECT_TRUE (p.latenciaPendiente.load());

    cambia (pid::modo, 0.0f);
    for (int i = 0; i < 5; ++i)
        bloqueDeTono (p, -20.0);
    ASSERT_EQ (p.motor.modoEfectivo, ad::Kick);
    const int tambor = (int)std::lround (kFs * 0.0035) + p.motor.bandas.firMitad();
    EXPECT_EQ (p.latencia.load(), tambor);

    EXPECT_TRUE (cambia (pid::lookahead, 3.0f));
    EXPECT_FALSE (p.motor.cambioPendiente);
    EXPECT_EQ (p.latencia.load(), tambor);
}

// With eqOn off, every band stays off even though its own switch is on. After eqOn, bands 0 to 3
// come on, band 1 takes the eqAgudosHz frequency, band 2 takes the eqC1Db gain, and bands 4 up to
// fj::kMaxBandas stay off.
TEST_F (Mapeo, TheEqMasterSwitchesEveryBand)
{
    for (const auto* id : { &pid::eqGraves, &pid::eqAgudos, &pid::eqC1, &pid::eqC2 })
        pon (p, *id, 1.0f);
    pon (p, pid::eqC1Db, 5.0f);
    pon (p, pid::eqAgudosHz, 9000.0f);
    p.actualizaMotor (false, false);
    for (int b = 0; b < 4; ++b)
        EXPECT_FALSE (p.motor.curva.bands[b].on) << b;

    pon (p, pid::eqOn, 1.0f);
    p.actualizaMotor (false, false);
    const auto& c = p.motor.curva;
    for (int b = 0; b < 4; ++b)
        EXPECT_TRUE (c.bands[b].on) << b;
    EXPECT_EQ (c.bands[0].type, 1);
    EXPECT_EQ (c.bands[1].type, 2);
    EXPECT_DOUBLE_EQ (c.bands[1].freq, 9000.0);
    EXPECT_EQ (c.bands[2].type, 0);
    EXPECT_DOUBLE_EQ (c.bands[2].gainDb, 5.0);
    for (int b = 4; b < fj::kMaxBandas; ++b)
        EXPECT_FALSE (c.bands[b].on) << b;
}
