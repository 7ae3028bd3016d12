// The shipped modules must load on any common desktop distribution and keep their code to themselves.
#include "host/anfitrion.h"

#include <gtest/gtest.h>

#include <set>

using namespace anfitrion;

namespace
{
// The newest glibc symbol version the module may need; the README's requirements quote it.
constexpr int kGlibcMaximo[] = { 2, 35 };

// One shipped binary: its format label, the shared object inside the bundle, and the exact set of
// symbols it must export.
struct Modulo
{
    const char* formato;
    juce::File so;
    std::set<juce::String> exportaciones;
};

std::vector<Modulo> modulos()
{
    // The LV2 helper that writes the bundle's manifest reaches the plug-in through lv2_descriptor too.
    return { { "VST3",
               modulo().getChildFile ("Contents/x86_64-linux/Vorkel.so"),
               { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
             { "LV2", moduloLv2().getChildFile ("libVorkel.so"), { "lv2_descriptor", "lv2ui_descriptor" } } };
}
} // namespace

TEST (Dependencias, TheModuleNeedsOnlyGlibcsOwnLibraries)
{
    // The C library and the companion libraries that glibc itself provides. Any other NEEDED entry
    // fails the test.
    const std::set<juce::String> permitidas = { "libc.so.6",       "libm.so.6",  "libmvec.so.1",        "libdl.so.2",
                                                "libpthread.so.0", "librt.so.1", "ld-linux-x86-64.so.2" };
    for (const auto& m : modulos())
    {
        ASSERT_TRUE (m.so.existsAsFile()) << m.so.getFullPathName();
        const auto dinamica = lineas ({ "readelf", "-d", "-W", m.so.getFullPathName() });
        ASSERT_FALSE (dinamica.isEmpty()) << m.formato;
        int necesarias = 0;
        for (const auto& l : dinamica)
        {
            if (!l.contains ("(NEEDED)"))
                continue;
            ++necesarias;
            // readelf shows each needed library as "Shared library: [libc.so.6]". The text between
            // the brackets is the name looked up.
            const auto lib = l.fromFirstOccurrenceOf ("[", false, false).upToLastOccurrenceOf ("]", false, false);
            EXPECT_EQ (permitidas.count (lib), 1u) << m.formato << " needs " << lib;
        }
        // At least one NEEDED entry shows that the dynamic section was really parsed, rather than
        // the filter matching nothing.
        EXPECT_GT (necesarias, 0) << m.formato;
        // With no embedded search path, the loader resolves dependencies only from the system's
        // own paths.
        EXPECT_FALSE (dinamica.joinIntoString ("\n").contains ("RPATH")) << m.formato;
        EXPECT_FALSE (dinamica.joinIntoString ("\n").contains ("RUNPATH")) << m.formato;
    }
}

TEST (Dependencias, TheModuleExportsOnlyItsEntryPoints)
{
    for (const auto& m : modulos())
    {
        std::set<juce::String> vistas;
        for (const auto& l : lineas ({ "nm", "-D", "--defined-only", m.so.getFullPathName() }))
        {
            // nm -D prints the address, a type letter and the name, so the third token is the
            // symbol name.
            const auto nombre = juce::StringArray::fromTokens (l, false)[2];
            EXPECT_EQ (m.exportaciones.count (nombre), 1u) << m.formato << " exports " << nombre;
            vistas.insert (nombre);
        }
        // The set comparison also catches a required entry point that is missing, which the loop
        // alone would not.
        EXPECT_EQ (vistas, m.exportaciones) << m.formato;
    }
}

TEST (Dependencias, TheModuleCarriesNoHostingCodeAndNeedsAnOldEnoughGlibc)
{
    for (const auto& m : modulos())
    {
        const auto todos = lineas ({ "nm", "-C", m.so.getFullPathName() }).joinIntoString ("\n");
        // Without readable symbols, the two absence checks below would pass for nothing.
        ASSERT_TRUE (todos.contains ("VorkelAudioProcessor")) << m.formato << ": the symbol table is readable";
        EXPECT_FALSE (todos.contains ("VST3PluginFormat")) << m.formato;
        EXPECT_FALSE (todos.contains ("LV2PluginFormat")) << m.formato;

        int mayor[2] = { 0, 0 };
        for (const auto& l : lineas ({ "objdump", "-T", m.so.getFullPathName() }))
        {
            // For "(GLIBC_2.2.5)", v is "2.2.5", which gives {2, 2} because the minor part stops
            // at its next dot. Names that are not digits and dots fail the check and are skipped.
            const auto v = l.fromFirstOccurrenceOf ("(GLIBC_", false, false).upToFirstOccurrenceOf (")", false, false);
            if (v.isEmpty() || !v.containsOnly ("0123456789."))
                continue;
            const int version[2] = { v.upToFirstOccurrenceOf (".", false, false).getIntValue(),
                                     v.fromFirstOccurrenceOf (".", false, false).getIntValue() };
            // Keeps the highest version seen, comparing major first and then minor.
            if (std::lexicographical_compare (mayor, mayor + 2, version, version + 2))
                std::copy (version, version + 2, mayor);
        }
        EXPECT_GT (mayor[0], 0) << m.formato;
        // Fails only when the limit sorts before the highest version: {2, 34} and {2, 35} pass,
        // while {2, 36} fails.
        EXPECT_FALSE (std::lexicographical_compare (kGlibcMaximo, kGlibcMaximo + 2, mayor, mayor + 2))
            << m.formato << " needs GLIBC_" << mayor[0] << "." << mayor[1];
    }
}
