/*
 * Holds the built-in presets. Each has a Spanish name, an English name and a list of parameter IDs
 * with plain values. The list is built on the first call and shared after that.
 * aplicaFactoryPreset resets the other parameters to their defaults, then converts these values
 * through each parameter's range and skips any ID it cannot find.
 */
#include "processor/presets_fabrica.h"

// Choices are given by index and switches as 0 or 1: funcion 1 picks DUCK and modo 2 picks TOMS in
// createLayout's lists. The static list is built once, and the returned reference stays valid for
// the life of the program.
const std::vector<FactoryPreset>& factoryPresets()
{
    // clang-format off
    static const std::vector<FactoryPreset> lista{
        { "Voz, expander suave", "Vocal, soft expander",
          { { "funcion", 0 }, { "umbral", -45 }, { "reduccion", -12 }, { "ratio", 2 }, { "ataque", 5 }, { "hold", 50 },
            { "release", 200 }, { "mantener", 1 } } },
        { "Guitarra ruidosa", "Noisy guitar",
          { { "funcion", 0 }, { "umbral", -50 }, { "reduccion", -60 }, { "ratio", 100 }, { "ataque", 1 }, { "hold", 20 },
            { "release", 120 }, { "mantener", 1 } } },
        { "Ducking por sidechain", "Sidechain ducking",
          { { "funcion", 1 }, { "externo", 1 }, { "umbral", -30 }, { "reduccion", -6 }, { "ratio", 4 }, { "ataque", 5 },
            { "hold", 0 }, { "release", 200 } } },
        { "Dar pegada", "Add punch",
          { { "funcion", 2 }, { "subida", 6 }, { "ratioSubir", 1.5f }, { "umbral", -30 }, { "ataque", 1 }, { "hold", 0 },
            { "release", 100 } } },
        { "Bombo seco", "Dry kick",
          { { "modo", 0 }, { "umbral", -24 }, { "reduccion", -40 }, { "sangrado", 40 }, { "largo", 250 } } },
        { "Tarola limpia", "Clean snare",
          { { "modo", 1 }, { "umbral", -30 }, { "reduccion", -30 }, { "sangrado", 60 }, { "largo", 300 } } },
        { "Tarola con golpes suaves", "Snare with soft hits",
          { { "modo", 1 }, { "suaves", 1 }, { "umbral", -30 }, { "reduccion", -24 }, { "sangrado", 40 }, { "largo", 400 } } },
        { "Toms", "Toms",
          { { "modo", 2 }, { "umbral", -30 }, { "reduccion", -40 }, { "sangrado", 50 }, { "largo", 600 } } },
    };
    // clang-format on
    return lista;
}
