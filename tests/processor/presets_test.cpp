/*
 * Tests presets on the processor: the factory list, aplicaFactoryPreset and aplicaInit,
 * cargaPreset and guardaPreset, and the presets helpers for listing, naming and locating files.
 * Most tests start from preparaUsado, which leaves a used state and an empty history, then compare
 * every parameter with esperados. esUnSoloPaso checks that the load is one undo step. Carpeta
 * gives each test its own temporary folder and removes it afterwards.
 */
#include "procesador_prueba.h"

#include <gtest/gtest.h>

#include <unistd.h>

using prueba::alejaTodo;
using prueba::esperaCerca;
using prueba::pon;
using prueba::valor;
using prueba::valores;
using prueba::vuelca;

namespace
{
// The tolerance is in each parameter's own units, not normalised.
constexpr double kCerca = 1e-3; // plain units: a normalised round trip in float arithmetic

struct Carpeta
{
    // getNonexistentChildFile picks a name not yet present under the temporary folder, so separate
    // runs do not share files.
    juce::File dir =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vorkel-presets", "");
    Carpeta() { dir.createDirectory(); }
    ~Carpeta()
    {
        // Read-only is cleared recursively first, so the read-only folder made in
        // AFailedSaveKeepsTheName does not block the removal.
        dir.setReadOnly (false, true);
        dir.deleteRecursively();
    }
    // Only builds the child path; nothing is created on disk.
    juce::File operator/ (const juce::String& nombre) const { return dir.getChildFile (nombre); }
};

// The two parameters a preset or init leaves as they were; esperados keeps their live values.
bool seConserva (const juce::String& id) { return id == pid::bypass || id == pid::delta; }

// A processor away from every default, with bypass and delta on and one automation move not yet in the tree.
void preparaUsado (VorkelAudioProcessor& p)
{
    alejaTodo (p);
    pon (p, pid::ratio, 10.0f);
    vuelca (p);
    // Flushing, then clearing the history, makes the used state the baseline, so any undo step
    // found later comes from the load or what follows.
    p.historial.clearUndoHistory();
    p.historial.beginNewTransaction();
    // Set after the flush, so the load must still capture -12 for the second undo in esUnSoloPaso
    // to bring it back.
    pon (p, pid::umbral, -12.0f);
}

// The values the preset must leave: its own pairs, bypass and delta as they were, every other default.
std::vector<float> esperados (const VorkelAudioProcessor& vivo, const std::vector<ValorPreset>& pares)
{
    // The defaults come from a fresh processor. The vector follows its getParameters order, which
    // valores must share for the comparison to line up.
    VorkelAudioProcessor fresco;
    std::vector<float> v;
    for (auto* q : fresco.getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter*> (q)->getParameterID();
        float x = seConserva (id) ? valor (vivo, id) : valor (fresco, id);
        // Each match overwrites x, so a later pair with the same id wins, and a listed pair
        // replaces even a kept bypass or delta value.
        for (const auto& par : pares)
            if (id == par.id)
                x = par.valor;
        v.push_back (x);
    }
    return v;
}

// After the load the user's next step begins (a click, then a knob move) while the parameter state's timer runs:
// undoing that step leaves the load in place, and undoing once more brings back the values from before the load,
// automation included.
void esUnSoloPaso (VorkelAudioProcessor& p, const std::vector<float>& antes)
{
    const auto cargado = valores (p);
    p.historial.beginNewTransaction();
    const float salida = valor (p, pid::salida);
    // Picks whichever of ±3 differs from the current value, so the user step always changes
    // something.
    pon (p, pid::salida, salida > 0.0f ? -3.0f : 3.0f);
    // 80 ms of message dispatch lets the timer fire between the move and the undo.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (80);
    vuelca (p);
    ASSERT_TRUE (p.historial.undo());
    esperaCerca (valores (p), cargado);
    ASSERT_TRUE (p.historial.undo());
    esperaCerca (valores (p), antes);
    ASSERT_TRUE (p.historial.redo());
    esperaCerca (valores (p), cargado);
}

// The children are inserted verbatim between a declaration and a root with CRLF line ends. The
// root name and its attribute text can be replaced to test other roots or a missing stateVersion.
std::string documento (const std::string& hijos, const std::string& raiz = "VORKEL",
                       const std::string& atributos = "stateVersion=\"2\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + raiz + " " + atributos + ">\r\n" + hijos + "</" + raiz +
           ">\r\n";
}

std::string param (const std::string& id, const std::string& valor)
{
    return "  <PARAM id=\"" + id + "\" value=\"" + valor + "\"/>\r\n";
}
} // namespace

// There must be eight presets, and every pair must name a parameter known to the state with a
// value inside its range in plain units. The address check shows factoryPresets returns the same
// object on each call.
TEST (Presets, TheFactoryListNamesKnownParametersInsideTheirRanges)
{
    VorkelAudioProcessor p;
    const auto& lista = factoryPresets();
    ASSERT_EQ (lista.size(), 8u);
    EXPECT_STREQ (lista[0].nombreEn, "Vocal, soft expander");
    EXPECT_STREQ (lista[4].nombreEs, "Bombo seco");
    EXPECT_EQ (&lista, &factoryPresets()); // built once
    for (const auto& f : lista)
        for (const auto& v : f.valores)
        {
            auto* q = p.estado.getParameter (v.id);
            ASSERT_NE (q, nullptr) << f.nombreEn << ": " << v.id;
            const auto& r = q->getNormalisableRange();
            EXPECT_TRUE (v.valor >= r.start && v.valor <= r.end) << f.nombreEn << ": " << v.id;
        }
}

// Every preset is applied in both languages, each on a fresh used processor. The values must match
// esperados, the name follows the language, and esUnSoloPaso checks undo and redo.
TEST (Presets, EachFactoryPresetIsOneUndoStepKeepingBypassAndDelta)
{
    for (const bool ingles : { true, false })
        for (const auto& f : factoryPresets())
        {
            SCOPED_TRACE (f.nombreEn);
            VorkelAudioProcessor p;
            preparaUsado (p);
            const auto antes = valores (p);

            p.aplicaFactoryPreset (f, ingles);
            esperaCerca (valores (p), esperados (p, f.valores));
            EXPECT_EQ (p.nombrePreset(), juce::String::fromUTF8 (ingles ? f.nombreEn : f.nombreEs));
            esUnSoloPaso (p, antes);
            // The name is not part of the history.
            EXPECT_EQ (p.nombrePreset(), juce::String::fromUTF8 (ingles ? f.nombreEn : f.nombreEs));
        }
}

// Index 4 is the preset named "Bombo seco" above: it sets modo 0 and ratio 100 over the 10 set
// before, while bypass stays on.
TEST (Presets, DryKickFromARatioOfTenAndBypassOn)
{
    VorkelAudioProcessor p;
    pon (p, pid::ratio, 10.0f);
    pon (p, pid::bypass, 1.0f);
    p.aplicaFactoryPreset (factoryPresets()[4], true);
    EXPECT_EQ (valor (p, pid::modo), 0.0f);
    EXPECT_NEAR (valor (p, pid::ratio), 100.0, kCerca);
    EXPECT_EQ (valor (p, pid::bypass), 1.0f);
    EXPECT_EQ (p.nombrePreset(), "Dry kick");
}

// Init acts as a preset with no pairs: defaults everywhere but bypass and delta, and an empty name
// even after a factory preset set one.
TEST (Presets, InitResetsAllButBypassAndDeltaAndClearsTheName)
{
    VorkelAudioProcessor p;
    p.aplicaFactoryPreset (factoryPresets()[2], true);
    preparaUsado (p);
    const auto antes = valores (p);

    p.aplicaInit();
    esperaCerca (valores (p), esperados (p, {}));
    EXPECT_EQ (p.nombrePreset(), "");
    esUnSoloPaso (p, antes);
}

// The root has no stateVersion, so modo 5 is migrated as version 1. The missing salida returns to
// its default 0 instead of keeping 6. largo 99999 is clamped to 4000, and the file's bypass and
// delta are ignored. The root's presetName, avanzado and uiScale are not applied; the name comes
// from the file name without its extension.
TEST (Presets, AUserPresetLoadsItsValuesAndDefaultsForWhatItLacks)
{
    Carpeta carpeta;
    const auto archivo = carpeta / "Mi voz.vpreset";
    // No "salida"; root settings that a preset must not apply; a value out of range; one to migrate.
    archivo.replaceWithText (documento (param ("umbral", "-33.5") + param ("modo", "5") + param ("largo", "99999") +
                                            param ("bypass", "0") + param ("delta", "0"),
                                        "VORKEL", "presetName=\"Otro\" avanzado=\"1\" uiScale=\"2\""));

    VorkelAudioProcessor p;
    // Selecting slot 1 first shows the load writes only the live state and leaves ajustesAB[1]
    // unset.
    p.seleccionarAB (1);
    preparaUsado (p);
    pon (p, pid::salida, 6.0f);
    const auto antes = valores (p);

    ASSERT_TRUE (p.cargaPreset (archivo));
    EXPECT_NEAR (valor (p, pid::umbral), -33.5, kCerca);
    EXPECT_EQ (valor (p, pid::modo), 3.0f); // a version-1 mode above the drum modes is GENERAL
    EXPECT_NEAR (valor (p, pid::largo), 4000.0, kCerca);
    EXPECT_EQ (valor (p, pid::salida), 0.0f);
    EXPECT_NEAR (valor (p, pid::reduccion), -40.0, kCerca);
    EXPECT_EQ (valor (p, pid::bypass), 1.0f);
    EXPECT_EQ (valor (p, pid::delta), 1.0f);
    EXPECT_EQ (p.nombrePreset(), "Mi voz");
    EXPECT_FALSE (p.avanzado);
    EXPECT_EQ (p.uiScale, 1.0f);
    // Only the live slot changed.
    EXPECT_EQ (p.ajusteActivo, 1);
    EXPECT_FALSE (p.ajustesAB[1].isValid());
    esUnSoloPaso (p, antes);
}

// Each bad file must leave values, name and undo availability as they were. enorme is well formed
// but padded inside the root by kBytesMax spaces, so it is too large whatever the rest weighs.
// hondo opens 5000 elements and never closes them. The last row puts a binary header before a
// valid document.
TEST (Presets, ABadPresetFileChangesNothing)
{
    Carpeta carpeta;
    std::string hondo = "<?xml version=\"1.0\"?><VORKEL>";
    for (int i = 0; i < 5000; ++i)
        hondo += "<a>";
    std::string enorme = documento (param ("umbral", "-10"));
    enorme.insert (enorme.size() - 12, std::string ((size_t)presets::kBytesMax, ' '));

    const struct
    {
        const char* caso;
        std::string texto;
    } casos[] = {
        { "empty", "" },
        { "does not parse", "<VORKEL stateVersion=\"2\">" + param ("umbral", "-10") },
        { "another root", documento (param ("umbral", "-10"), "PROPERTIES") },
        { "larger than any preset, though well formed", enorme },
        { "a DTD", "<!DOCTYPE VORKEL [<!ENTITY a \"x&a;\">]><VORKEL>&a;</VORKEL>" },
        { "nesting deeper than any preset", hondo },
        { "invalid UTF-8", documento (param ("umbral", "-10"), "VORKEL", "presetName=\"\xff\"") },
        { "a processing instruction followed by text", documento (param ("umbral", "-10") + "<?a?>x") },
        { "the binary wrapper of a host state", std::string ("VC2!\x10\0\0\0", 8) + documento ("") },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.caso);
        const auto archivo = carpeta / "malo.vpreset";
        archivo.replaceWithData (c.texto.data(), c.texto.size());
        VorkelAudioProcessor p;
        preparaUsado (p);
        // Set with no undo manager, then flushed, so the baseline includes the name without adding
        // an undo step.
        p.estado.state.setProperty ("presetName", "Antes", nullptr);
        vuelca (p);
        const auto antes = valores (p);
        const bool podiaDeshacer = p.historial.canUndo();

        EXPECT_FALSE (p.cargaPreset (archivo));
        EXPECT_EQ (valores (p), antes);
        EXPECT_EQ (p.nombrePreset(), "Antes");
        EXPECT_EQ (p.historial.canUndo(), podiaDeshacer);
    }

    VorkelAudioProcessor p;
    const auto antes = valores (p);
    // A missing file and a directory both fail and leave every value untouched.
    EXPECT_FALSE (p.cargaPreset (carpeta / "no existe.vpreset"));
    EXPECT_FALSE (p.cargaPreset (carpeta.dir));
    EXPECT_EQ (valores (p), antes);
}

// Text with no number reads as 0. An empty value reads as 0 and is clamped to ratio's start of 1.
// nan, 1e999 and a PARAM with no value attribute must still leave every parameter finite and
// inside its range.
TEST (Presets, NonNumericValuesLoadRepairedInsideTheirRanges)
{
    Carpeta carpeta;
    const auto archivo = carpeta / "raro.vpreset";
    archivo.replaceWithText (documento (param ("umbral", "mucho") + param ("ratio", "") + param ("largo", "nan") +
                                        param ("salida", "1e999") + "<PARAM id=\"hold\"/>"));
    VorkelAudioProcessor p;
    ASSERT_TRUE (p.cargaPreset (archivo));
    for (auto* q : p.getParameters())
    {
        const auto* r = dynamic_cast<juce::RangedAudioParameter*> (q);
        const float v = valor (p, r->getParameterID());
        EXPECT_TRUE (std::isfinite (v) && v >= r->getNormalisableRange().start && v <= r->getNormalisableRange().end)
            << r->getParameterID() << " = " << v;
    }
    EXPECT_EQ (valor (p, pid::umbral), 0.0f); // text without a number reads as 0
    EXPECT_EQ (valor (p, pid::ratio), 1.0f);  // 0, clamped to the range start
}

TEST (Presets, ASavedPresetIsTheStateTreeAsTextAndLoadsBack)
{
    Carpeta carpeta;
    VorkelAudioProcessor p;
    pon (p, pid::umbral, -27.0f);
    pon (p, pid::modo, 1.0f);
    const auto archivo = (carpeta / "sub").getChildFile ("Tarola.vpreset");

    // The folder sub does not exist yet, so this success also shows guardaPreset creates it. The
    // name is then taken from the file name.
    ASSERT_TRUE (p.guardaPreset (archivo));
    EXPECT_EQ (p.nombrePreset(), "Tarola");
    const auto texto = archivo.loadFileAsString();
    EXPECT_TRUE (texto.startsWith ("<?xml")) << texto;
    EXPECT_TRUE (texto.contains ("\r\n  <PARAM ")) << texto;
    const auto xml = juce::parseXML (texto);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VORKEL");
    EXPECT_EQ (xml->getIntAttribute ("stateVersion"), 2);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Tarola");
    // The saved document has one child element per parameter, and a second processor that loads it
    // gets the same values and name.
    EXPECT_EQ (xml->getNumChildElements(), kNumParametros);

    VorkelAudioProcessor otro;
    ASSERT_TRUE (otro.cargaPreset (archivo));
    esperaCerca (valores (otro), valores (p));
    EXPECT_EQ (otro.nombrePreset(), "Tarola");
}

// A failed save must keep presetName. A regular file stands where the folder should be, and then
// comes a read-only folder, which must not be left with a partial file. The read-only case is
// skipped for the superuser, whom permissions do not stop.
TEST (Presets, AFailedSaveKeepsTheName)
{
    Carpeta carpeta;
    VorkelAudioProcessor p;
    p.estado.state.setProperty ("presetName", "Antes", nullptr);

    // A file where the folder should be: no one can write there.
    (carpeta / "archivo").replaceWithText ("x");
    EXPECT_FALSE (p.guardaPreset ((carpeta / "archivo").getChildFile ("Nuevo.vpreset")));
    EXPECT_EQ (p.nombrePreset(), "Antes");

    // A read-only folder stops everyone but the superuser.
    if (geteuid() != 0)
    {
        const auto soloLectura = carpeta / "solo lectura";
        soloLectura.createDirectory();
        soloLectura.setReadOnly (true);
        EXPECT_FALSE (p.guardaPreset (soloLectura.getChildFile ("Nuevo.vpreset")));
        EXPECT_EQ (p.nombrePreset(), "Antes");
        EXPECT_FALSE ((soloLectura.getChildFile ("Nuevo.vpreset")).exists());
    }
}

// lista keeps only regular files whose extension is exactly ".vpreset" in lower case. Left out are
// C.VPRESET, d.vpreset.txt, the folder f.vpreset and the file inside sub. Sorting is by code
// point, so "A" comes before "a". A missing folder gives an empty list and is not created.
TEST (Presets, TheListHoldsOnlyPresetFilesInCodePointOrder)
{
    Carpeta carpeta;
    for (const char* nombre : { "b.vpreset", "A.vpreset", "a.vpreset", "C.VPRESET", "d.vpreset.txt", "e.txt" })
        (carpeta / nombre).replaceWithText ("x");
    (carpeta / "f.vpreset").createDirectory();
    (carpeta / "sub").createDirectory();
    ((carpeta / "sub").getChildFile ("g.vpreset")).replaceWithText ("x");

    juce::StringArray nombres;
    for (const auto& f : presets::lista (carpeta.dir))
        nombres.add (f.getFileName());
    EXPECT_EQ (nombres, juce::StringArray ({ "A.vpreset", "a.vpreset", "b.vpreset" }));

    const auto falta = carpeta / "falta";
    EXPECT_TRUE (presets::lista (falta).isEmpty());
    EXPECT_FALSE (falta.exists());
}

// propuesto uses "Preset" for an empty name. conExtension keeps .vpreset in any letter case and
// otherwise replaces the last extension. "v1.2 snare" treats ".2 snare" as the extension and
// becomes v1.vpreset; "a.b.c" becomes a.b.vpreset.
TEST (Presets, ChosenNamesBecomePresetFiles)
{
    const juce::File dir ("/tmp/presets");
    EXPECT_EQ (presets::propuesto (dir, ""), dir.getChildFile ("Preset.vpreset"));
    EXPECT_EQ (presets::propuesto (dir, "Bombo seco"), dir.getChildFile ("Bombo seco.vpreset"));

    const struct
    {
        const char* elegido;
        const char* guardado;
    } casos[] = {
        { "Mine", "Mine.vpreset" },    { "Mine.vpreset", "Mine.vpreset" }, { "Mine.VPreset", "Mine.VPreset" },
        { "my.preset", "my.vpreset" }, { "v1.2 snare", "v1.vpreset" },     { "a.b.c", "a.b.vpreset" },
    };
    for (const auto& c : casos)
        EXPECT_EQ (presets::conExtension (dir.getChildFile (c.elegido)).getFileName(), c.guardado) << c.elegido;
}

TEST (Presets, TheFolderIsUnderTheDocumentsFolder)
{
    // The path must be Presets inside Vorkel, two levels below the user's documents folder; the
    // level between them is not checked by name.
    const auto dir = presets::carpeta();
    EXPECT_EQ (dir.getFileName(), "Presets");
    EXPECT_EQ (dir.getParentDirectory().getFileName(), "Vorkel");
    EXPECT_EQ (dir.getParentDirectory().getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}
