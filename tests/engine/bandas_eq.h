#pragma once

#include "engine/design.h"

// Band descriptions shared by the filter tests.
namespace bandasEq
{
inline fj::Band corte (int type, double hz, int slope, bool on = true)
{
    fj::Band b;
    b.on = on;
    b.type = type;
    b.freq = hz;
    b.slope = slope;
    return b;
}

inline fj::Band campana (double hz, double db, double q, bool on = true)
{
    fj::Band b;
    b.on = on;
    b.type = fj::kBell;
    b.freq = hz;
    b.gainDb = db;
    b.q = q;
    return b;
}
} // namespace bandasEq
