/*
 * Tests the static gain law `gananciaEstaticaDb` of a `Curva` in the Gate, Duck and Boost
 * functions against a level and a -40 dB threshold. It checks exact values on both sides of the
 * threshold, with and without a knee. It checks that the knee meets the straight parts without a
 * jump at either edge. It sweeps every function over a wide range of levels, knees and ratios and
 * checks that the gain keeps its sign and its limits. The `curva` helper builds each `Curva` so
 * that a test sets only the fields it cares about.
 */
#include "engine/curva.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ad::Curva;
using ad::gananciaEstaticaDb;
namespace Funcion = ad::Funcion;

constexpr double kUmbral = -40.0; // dB

// The defaults give a hard knee (0 dB), a gate/duck floor of -120 dB and a boost capped at 12 dB.
// Boost takes its slope from `ratioSubir`, not `ratio`: the "boost ratio 1" case leaves `ratio` at
// 3 and still expects 0 dB.
Curva curva (int funcion, double ratio, double rodilla = 0.0, double reduccion = -120.0, double subida = 12.0,
             double ratioSubir = 3.0)
{
    Curva c;
    c.funcion = funcion;
    c.ratio = ratio;
    c.rodilla = rodilla;
    c.reduccion = reduccion;
    c.subida = subida;
    c.ratioSubir = ratioSubir;
    return c;
}

// A gate below the threshold, or a duck above it, loses ratio - 1 dB per dB past the threshold.
// With ratio 3 and 5 dB past, that is -10 dB. The gain is clipped at `reduccion`, and a negative
// knee counts as a hard knee.
TEST (Curva, FollowsTheLawOnEachSideOfTheThreshold)
{
    const struct
    {
        const char* caso;
        Curva c;
        double nivel;    // dB
        double esperado; // dB
    } casos[] = {
        { "gate hard, 5 dB under", curva (Funcion::Gate, 3.0), kUmbral - 5.0, -(3.0 - 1.0) * 5.0 },
        { "gate hard, at threshold", curva (Funcion::Gate, 3.0), kUmbral, 0.0 },
        { "gate hard, over", curva (Funcion::Gate, 3.0), kUmbral + 5.0, 0.0 },
        { "gate ratio 100 clipped by reduction", curva (Funcion::Gate, 100.0, 0.0, -40.0), kUmbral - 1.0, -40.0 },
        { "gate floor -120", curva (Funcion::Gate, 100.0, 0.0, -120.0), -120.0, -120.0 },
        { "gate ratio 1", curva (Funcion::Gate, 1.0), -100.0, 0.0 },
        { "gate negative knee is hard", curva (Funcion::Gate, 3.0, -6.0), kUmbral - 5.0, -(3.0 - 1.0) * 5.0 },
        { "gate negative knee at threshold", curva (Funcion::Gate, 3.0, -6.0), kUmbral, 0.0 },
        { "duck hard, 5 dB over", curva (Funcion::Duck, 3.0), kUmbral + 5.0, -(3.0 - 1.0) * 5.0 },
        { "duck hard, at threshold", curva (Funcion::Duck, 3.0), kUmbral, 0.0 },
        { "duck hard, under", curva (Funcion::Duck, 3.0), kUmbral - 5.0, 0.0 },
        { "duck ratio 1", curva (Funcion::Duck, 1.0), 0.0, 0.0 },
        { "boost hard, 3 dB over", curva (Funcion::Boost, 3.0), kUmbral + 3.0, (3.0 - 1.0) * 3.0 },
        { "boost hard, at threshold", curva (Funcion::Boost, 3.0), kUmbral, 0.0 },
        { "boost under ignores reduction", curva (Funcion::Boost, 3.0), kUmbral - 30.0, 0.0 },
        { "boost capped at subida", curva (Funcion::Boost, 3.0), kUmbral + 20.0, 12.0 },
        { "boost ratio 1", curva (Funcion::Boost, 3.0, 0.0, -120.0, 12.0, 1.0), 0.0, 0.0 },
        // Knee 12 dB at the threshold: e = (0 + 6)^2 / 24 = K / 8 = 1.5 dB.
        { "gate knee 12 at threshold", curva (Funcion::Gate, 2.0, 12.0), kUmbral, -1.5 },
        { "duck knee 12 at threshold", curva (Funcion::Duck, 2.0, 12.0), kUmbral, -1.5 },
        { "boost knee 12 at threshold", curva (Funcion::Boost, 3.0, 12.0, -120.0, 12.0, 2.0), kUmbral, 1.5 },
        { "gate knee 12, lower edge", curva (Funcion::Gate, 3.0, 12.0), kUmbral - 6.0, -(3.0 - 1.0) * 6.0 },
        { "gate knee 12, upper edge", curva (Funcion::Gate, 3.0, 12.0), kUmbral + 6.0, 0.0 },
    };
    for (const auto& k : casos)
    {
        const double ganancia = gananciaEstaticaDb (k.c, k.nivel, kUmbral);
        EXPECT_DOUBLE_EQ (ganancia, k.esperado) << k.caso;
        // A result of 0 dB must be +0, because a -0 would be displayed with its sign.
        EXPECT_FALSE (ganancia == 0.0 && std::signbit (ganancia)) << k.caso << ": -0 dB would show as such";
    }
}

// At each knee edge the test takes the gain a hair inside and a hair outside. The two gains may
// differ by no more than the straight slope times their 2·kDelta spacing, plus 0.1 %, so any step
// would fail.
TEST (Curva, KneeJoinsTheStraightPartsWithoutAStep)
{
    constexpr double kRodilla = 12.0; // dB
    constexpr double kDelta = 1.0e-6; // dB
    for (int funcion : { Funcion::Gate, Funcion::Duck, Funcion::Boost })
    {
        const Curva c = curva (funcion, 4.0, kRodilla, -120.0, 24.0, 4.0);
        // The gate's sign flips the offsets so that the same two edges, ±K/2 from the threshold,
        // are probed on the side where each function acts.
        const double sentido = funcion == Funcion::Gate ? -1.0 : 1.0; // level change per dB past the threshold
        const double pendiente = 3.0;                                 // dB per dB of ratio 4
        for (double borde : { -kRodilla / 2.0, kRodilla / 2.0 })
        {
            const double dentro = gananciaEstaticaDb (c, kUmbral + sentido * (borde - kDelta), kUmbral);
            const double fuera = gananciaEstaticaDb (c, kUmbral + sentido * (borde + kDelta), kUmbral);
            EXPECT_NEAR (dentro, fuera, 2.0 * kDelta * pendiente * 1.001) << funcion << " edge " << borde;
        }
    }
}

// The sweep covers -150 to +20 dB in 0.25 dB steps, including ratio 1 and knees wider than the
// whole ±K/2 band around the threshold. Boost must stay in [0, 12] dB, and gate and duck must stay
// in [-30, 0] dB.
TEST (Curva, EachFunctionStaysOnItsSideAndWithinItsLimits)
{
    for (double rodilla : { 0.0, 6.0, 24.0 })
        for (double ratio : { 1.0, 1.5, 4.0, 100.0 })
            for (double nivel = -150.0; nivel <= 20.0; nivel += 0.25)
            {
                // The swept ratio is passed as `ratioSubir` too, so the boost slope varies along
                // with the others.
                const double subir =
                    gananciaEstaticaDb (curva (Funcion::Boost, ratio, rodilla, -120.0, 12.0, ratio), nivel, kUmbral);
                EXPECT_GE (subir, 0.0);
                EXPECT_LE (subir, 12.0);
                for (int funcion : { Funcion::Gate, Funcion::Duck })
                {
                    const double bajar = gananciaEstaticaDb (curva (funcion, ratio, rodilla, -30.0), nivel, kUmbral);
                    EXPECT_LE (bajar, 0.0);
                    EXPECT_GE (bajar, -30.0);
                }
            }
}
} // namespace
