/*
 * Tests how the processor saves and loads its state. A save is a magic number, a little-endian
 * text length, one line of UTF-8 XML and a zero byte. The XML has a VORKEL root with stateVersion,
 * avanzado and uiScale, plus one PARAM per parameter. setStateInformation and leeArbol read this
 * back: they migrate version 1, put each value in its range or back to its default, and keep only
 * bounded amounts of unknown data. A refused blob leaves all state unchanged, while an accepted
 * one empties the A/B slots and the undo history.
 */
#include "procesador_prueba.h"

#include "processor/lector_xml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>

using prueba::pon;
using prueba::valor;
using prueba::vuelca;

namespace
{
struct Defecto
{
    const char* id;
    double valor;
};

// The layout's defaults as plain values, in host order.
const Defecto kDefectos[] = {
    { "modo", 3 },      { "umbral", -40 },       { "reduccion", -40 }, { "sangrado", 0 },   { "largo", 320 },
    { "suaves", 0 },    { "externo", 0 },        { "funcion", 0 },     { "ataque", 0.5 },   { "hold", 10 },
    { "release", 120 }, { "mantener", 0 },       { "ratio", 100 },     { "rodilla", 0 },    { "tolerancia", 0 },
    { "subida", 12 },   { "ratioSubir", 3 },     { "detector", 0 },    { "rmsMs", 20 },     { "lookahead", 1 },
    { "detectar", 0 },  { "procesar", 0 },       { "mezcla", 100 },    { "faseHumedo", 0 }, { "salida", 0 },
    { "delta", 0 },     { "bypass", 0 },         { "eqOn", 0 },        { "eqGraves", 0 },   { "eqGravesHz", 80 },
    { "eqAgudos", 0 },  { "eqAgudosHz", 12000 }, { "eqC1", 0 },        { "eqC1Hz", 500 },   { "eqC1Db", 0 },
    { "eqC1Q", 1 },     { "eqC2", 0 },           { "eqC2Hz", 3000 },   { "eqC2Db", 0 },     { "eqC2Q", 1 },
};

constexpr double kTolerancia = 1e-4; // relative: a float parameter round-trips its normalised value
constexpr double kCerca = 1e-3;      // plain units: snapping to a 0.1 step in float arithmetic

// The wrapper a host stores, built byte by byte: magic number, length of the text, the text, a zero byte.
std::string envuelve (const std::string& texto, std::optional<std::uint32_t> largo = {})
{
    // largo lets a test store a length that disagrees with the text, for the short, oversized and
    // zero-length cases.
    const std::uint32_t n = largo.value_or ((std::uint32_t)texto.size());
    std::string b = "\x56\x43\x32\x21";
    // The length is stored low byte first. For example, 300 is written as 0x2c, 0x01, 0x00, 0x00.
    for (int i = 0; i < 4; ++i)
        b += (char)((n >> (8 * i)) & 0xff);
    // The zero byte comes after the counted text, so the stored length leaves it out.
    return b + texto + '\0';
}

std::string documento (const std::string& raiz, const std::string& atributos, const std::string& hijos)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + raiz + (atributos.empty() ? "" : " ") + atributos + ">" +
           hijos + "</" + raiz + ">";
}

std::string param (const std::string& id, const std::string& valor)
{
    return "<PARAM id=\"" + id + "\" value=\"" + valor + "\"/>";
}

// Passing other attributes replaces the stateVersion attribute unless they contain it themselves.
std::string estadoV2 (const std::string& hijos, const std::string& atributos = "stateVersion=\"2\"")
{
    return envuelve (documento ("VORKEL", atributos, hijos));
}

void carga (VorkelAudioProcessor& p, const std::string& blob) { p.setStateInformation (blob.data(), (int)blob.size()); }

// The framework's reader returns null for a blob it cannot unwrap, and the tests assert on that.
std::unique_ptr<juce::XmlElement> xmlGuardado (VorkelAudioProcessor& p)
{
    juce::MemoryBlock mb;
    p.getStateInformation (mb);
    return juce::AudioProcessor::getXmlFromBinary (mb.getData(), (int)mb.getSize());
}

// Everything a load may change, to show that a refused blob changes none of it.
struct Huella
{
    std::vector<float> valores;
    bool avanzado;
    float uiScale;
    bool hayA, hayB;
    int activo;
    bool puedeDeshacer;
    juce::MemoryBlock guardado;

    // The full saved blob is captured as well as the separate fields, so a change that those
    // fields miss still breaks equality.
    explicit Huella (VorkelAudioProcessor& p)
        : avanzado (p.avanzado)
        , uiScale (p.uiScale)
        , hayA (p.ajustesAB[0].isValid())
        , hayB (p.ajustesAB[1].isValid())
        , activo (p.ajusteActivo)
        , puedeDeshacer (p.historial.canUndo())
    {
        for (const auto& d : kDefectos)
            valores.push_back (valor (p, d.id));
        p.getStateInformation (guardado);
    }

    bool operator== (const Huella& o) const
    {
        return valores == o.valores && avanzado == o.avanzado && uiScale == o.uiScale && hayA == o.hayA &&
               hayB == o.hayB && activo == o.activo && puedeDeshacer == o.puedeDeshacer && guardado == o.guardado;
    }
};

// A processor far from its defaults: A left with a changed threshold, B live, editor settings set, undo possible.
void preparaUsado (VorkelAudioProcessor& p)
{
    pon (p, pid::umbral, -20.0f);
    vuelca (p);
    p.seleccionarAB (1);
    pon (p, pid::largo, 900.0f);
    p.avanzado = true;
    p.uiScale = 2.0f;
    p.historial.beginNewTransaction();
    pon (p, pid::salida, 6.0f);
    vuelca (p);
}
} // namespace

// Besides the wrapper, the text must be one line starting with the declaration. The root
// attributes must come in the order stateVersion, avanzado, uiScale, and each of the forty PARAMs
// must carry id then value.
TEST (Estado, AFreshSaveIsTheBinaryXmlWrapperWithTheFortyDefaults)
{
    VorkelAudioProcessor p;
    juce::MemoryBlock mb;
    p.getStateInformation (mb);

    const auto* b = static_cast<const std::uint8_t*> (mb.getData());
    const size_t n = mb.getSize();
    ASSERT_GT (n, 9u);
    EXPECT_EQ (b[0], 0x56);
    EXPECT_EQ (b[1], 0x43);
    EXPECT_EQ (b[2], 0x32);
    EXPECT_EQ (b[3], 0x21);
    // The top byte is widened before the shift, so a value of 0x80 or more cannot overflow a
    // signed int.
    const std::uint32_t largo = b[4] | (b[5] << 8) | (b[6] << 16) | ((std::uint32_t)b[7] << 24);
    // The 8-byte header and the trailing zero byte account for the other 9 bytes.
    EXPECT_EQ (largo, n - 9);
    EXPECT_EQ (b[n - 1], 0);

    const std::string texto (reinterpret_cast<const char*> (b) + 8, largo);
    EXPECT_EQ (texto.find ('\0'), std::string::npos);
    EXPECT_EQ (texto.find_first_of ("\r\n"), std::string::npos) << "the text is one line";
    EXPECT_EQ (texto.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (texto.data(), (int)texto.size()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VORKEL");
    ASSERT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getAttributeName (0), "stateVersion");
    EXPECT_EQ (xml->getAttributeValue (0), "2");
    EXPECT_EQ (xml->getAttributeName (1), "avanzado");
    EXPECT_EQ (xml->getAttributeValue (1), "0");
    EXPECT_EQ (xml->getAttributeName (2), "uiScale");
    EXPECT_DOUBLE_EQ (xml->getAttributeValue (2).getDoubleValue(), 1.0);

    std::map<juce::String, double> valores;
    for (auto* hijo : xml->getChildIterator())
    {
        EXPECT_EQ (hijo->getTagName(), "PARAM");
        ASSERT_EQ (hijo->getNumAttributes(), 2);
        EXPECT_EQ (hijo->getAttributeName (0), "id");
        EXPECT_EQ (hijo->getAttributeName (1), "value");
        valores[hijo->getAttributeValue (0)] = hijo->getAttributeValue (1).getDoubleValue();
    }
    // Forty children and forty distinct ids together rule out both duplicates and missing
    // parameters.
    EXPECT_EQ (xml->getNumChildElements(), 40);
    ASSERT_EQ (valores.size(), 40u);
    for (const auto& d : kDefectos)
    {
        ASSERT_EQ (valores.count (d.id), 1u) << d.id;
        // The tolerance scales with the value. For eqAgudosHz at 12000 it is 1e-4 × 12000 = 1.2,
        // and for values under 1 it stays at 1e-4.
        EXPECT_NEAR (valores[d.id], d.valor, kTolerancia * std::max (1.0, std::abs (d.valor))) << d.id;
    }
}

TEST (Estado, AcceptedBlobsLoadWithEveryValueRepaired)
{
    const std::string sinSalida = param ("umbral", "-10");
    const std::string largoBasura =
        documento ("VORKEL", "stateVersion=\"2\"", param ("umbral", "-10")) + std::string ("\0<<<<garbage", 12);
    // Each case gives a parameter, the value set before loading and the value expected after.
    // Values outside the range are clamped, and nan, infinity or an overflowing number take the
    // default. Text reads as 0, so "abc" for largo clamps up to 10. Of duplicates, the first
    // usable value wins.
    const struct
    {
        const char* caso;
        std::string blob;
        const char* id;
        float previo, esperado;
    } casos[] = {
        { "version 1 turns mode 4 into GENERAL", envuelve (documento ("VORKEL", "", param ("modo", "4"))), "modo", 0,
          3 },
        { "version 1 keeps TOMS", envuelve (documento ("VORKEL", "", param ("modo", "2"))), "modo", 3, 2 },
        { "a threshold below its floor", estadoV2 (param ("umbral", "-200")), "umbral", -40, -80 },
        { "a ratio without a value reads 0", estadoV2 ("<PARAM id=\"ratio\"/>"), "ratio", 50, 1 },
        { "a length above its ceiling", estadoV2 (param ("largo", "5000")), "largo", 320, 4000 },
        { "a missing output takes its default", estadoV2 (sinSalida), "salida", 12, 0 },
        { "a lower-case root", envuelve (documento ("vorkel", "stateVersion=\"2\"", param ("umbral", "-12.5"))),
          "umbral", -40, -12.5f },
        { "a mode index above the list", estadoV2 (param ("modo", "9")), "modo", 0, 3 },
        { "text reads as 0", estadoV2 (param ("umbral", "abc")), "umbral", -40, 0 },
        { "text reads as 0, clamped", estadoV2 (param ("largo", "abc")), "largo", 320, 10 },
        { "an overflowing number takes the default", estadoV2 (param ("umbral", "1e999")), "umbral", -10, -40 },
        { "nan takes the default", estadoV2 (param ("salida", "nan")), "salida", 12, 0 },
        { "minus infinity takes the default", estadoV2 (param ("reduccion", "-inf")), "reduccion", -100, -40 },
        { "a huge finite number is clamped", estadoV2 (param ("umbral", "1e300")), "umbral", -40, 0 },
        { "the first of two PARAMs wins", estadoV2 (param ("umbral", "-10") + param ("umbral", "-30")), "umbral", -40,
          -10 },
        { "a bad duplicate is dropped", estadoV2 (param ("umbral", "-10") + param ("umbral", "nan")), "umbral", -40,
          -10 },
        { "another element is not a PARAM", estadoV2 ("<OTRO id=\"umbral\" value=\"-5\"/>"), "umbral", -20, -40 },
        { "a stored length beyond the data is read to the end",
          envuelve (documento ("VORKEL", "stateVersion=\"2\"", param ("umbral", "-10")), 0x7fffffffu), "umbral", -40,
          -10 },
        { "a zero byte ends the text", envuelve (largoBasura), "umbral", -40, -10 },
    };

    for (const auto& c : casos)
    {
        VorkelAudioProcessor p;
        // The value set first always differs from the expected one, so a blob that was ignored
        // fails the check.
        pon (p, c.id, c.previo);
        ASSERT_NEAR (valor (p, c.id), c.previo, kCerca) << c.caso;

        carga (p, c.blob);
        EXPECT_NEAR (valor (p, c.id), c.esperado, kCerca) << c.caso;

        // Whatever came in, every parameter now sits inside its range, once.
        const auto xml = xmlGuardado (p);
        ASSERT_NE (xml, nullptr) << c.caso;
        EXPECT_EQ (xml->getNumChildElements(), 40) << c.caso;
        for (auto* q : p.getParameters())
        {
            const auto* r = dynamic_cast<juce::RangedAudioParameter*> (q);
            const float v = valor (p, r->getParameterID());
            EXPECT_TRUE (std::isfinite (v)) << c.caso << " " << r->getParameterID();
            EXPECT_GE (v, r->getNormalisableRange().start) << c.caso << " " << r->getParameterID();
            EXPECT_LE (v, r->getNormalisableRange().end) << c.caso << " " << r->getParameterID();
        }
    }
}

// uiScale is clamped to 0.5 to 3, and a missing or non-finite value gives 1. Text reads as 0 and
// so clamps to 0.5, while 1e300 is finite and clamps to 3.
TEST (Estado, TheScaleIsClampedAndFallsBackToOne)
{
    const struct
    {
        const char* atributo;
        float esperado;
    } casos[] = {
        { "uiScale=\"5\"", 3.0f },     { "uiScale=\"0.1\"", 0.5f },   { "", 1.0f },
        { "uiScale=\"1.75\"", 1.75f }, { "uiScale=\"1e300\"", 3.0f }, { "uiScale=\"nan\"", 1.0f },
        { "uiScale=\"-inf\"", 1.0f },  { "uiScale=\"abc\"", 0.5f }, // text reads as 0
    };
    for (const auto& c : casos)
    {
        VorkelAudioProcessor p;
        p.uiScale = 2.5f;
        // Each blob lacks stateVersion and carries a threshold, which shows the load was accepted
        // before the scale is checked.
        carga (p, envuelve (documento ("VORKEL", c.atributo, param ("umbral", "-10"))));
        EXPECT_NEAR (valor (p, pid::umbral), -10.0, kCerca) << c.atributo;
        EXPECT_FLOAT_EQ (p.uiScale, c.esperado) << c.atributo;
    }
}

// Only a stored value that reads as true sets the flag. A missing attribute or text leaves it
// false.
TEST (Estado, TheAdvancedPanelFlagIsFalseUnlessStored)
{
    const struct
    {
        const char* atributo;
        bool esperado;
    } casos[] = {
        { "avanzado=\"1\"", true }, { "avanzado=\"0\"", false }, { "", false }, { "avanzado=\"abc\"", false }
    };
    for (const auto& c : casos)
    {
        VorkelAudioProcessor p;
        p.avanzado = !c.esperado;
        carga (p, envuelve (documento ("VORKEL", c.atributo, param ("umbral", "-10"))));
        EXPECT_EQ (p.avanzado, c.esperado) << c.atributo;
    }
}

// A version-1 blob with a lower-case root is saved back with a VORKEL root at stateVersion 2. Mode
// 5 comes back as 3, and the unknown root attributes and the unknown PARAM survive into the save.
TEST (Estado, ALoadedStateIsSavedBackInTheCurrentFormat)
{
    VorkelAudioProcessor p;
    carga (p, envuelve (documento ("vorkel", "presetName=\"Mi preset\" viejo=\"x\"",
                                   param ("modo", "5") + param ("umbral", "-33") + param ("desconocido", "7"))));

    const auto xml = xmlGuardado (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VORKEL");
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "2");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Mi preset");
    EXPECT_EQ (xml->getStringAttribute ("viejo"), "x");
    EXPECT_NE (xml->getChildByAttribute ("id", "desconocido"), nullptr);
    ASSERT_NE (xml->getChildByAttribute ("id", "modo"), nullptr);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "modo")->getDoubleAttribute ("value"), 3.0);
    EXPECT_NEAR (xml->getChildByAttribute ("id", "umbral")->getDoubleAttribute ("value"), -33.0, 1e-4);
}

// Only the first of two repeated attributes is applied and written back, so the nan never reaches
// the parameter or the scale.
TEST (Estado, OfTwoEqualAttributesTheFirstIsAppliedAndSaved)
{
    VorkelAudioProcessor p;
    carga (p, estadoV2 ("<PARAM id=\"eqAgudosHz\" value=\"5000\" value=\"nan\"/>",
                        "stateVersion=\"2\" uiScale=\"2\" uiScale=\"nan\""));
    EXPECT_NEAR (valor (p, pid::eqAgudosHz), 5000.0, kCerca);
    EXPECT_FLOAT_EQ (p.uiScale, 2.0f);

    const auto xml = xmlGuardado (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("uiScale"), 2.0);
    ASSERT_NE (xml->getChildByAttribute ("id", "eqAgudosHz"), nullptr);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "eqAgudosHz")->getDoubleAttribute ("value"), 5000.0);
}

// The save made after a load without ratio must still carry ratio at 100. otro starts at 10, so
// only a stored value can move it.
TEST (Estado, AParameterMissingFromALoadedStateIsSavedAtItsDefault)
{
    // Ratio already sits at its default when the state without it arrives.
    VorkelAudioProcessor p;
    carga (p, estadoV2 (param ("umbral", "-10")));
    juce::MemoryBlock mb;
    p.getStateInformation (mb);

    VorkelAudioProcessor otro;
    pon (otro, pid::ratio, 10.0f);
    otro.setStateInformation (mb.getData(), (int)mb.getSize());
    EXPECT_NEAR (valor (otro, pid::ratio), 100.0, kCerca);
    EXPECT_NEAR (valor (otro, pid::umbral), -10.0, kCerca);
}

TEST (Estado, SavedEditorSettingsAndValuesComeBackInAnotherInstance)
{
    VorkelAudioProcessor a;
    pon (a, pid::umbral, -27.5f);
    pon (a, pid::modo, 1.0f);
    pon (a, pid::bypass, 1.0f);
    a.avanzado = true;
    a.uiScale = 1.75f;
    juce::MemoryBlock mb;
    a.getStateInformation (mb);

    VorkelAudioProcessor b;
    b.setStateInformation (mb.getData(), (int)mb.getSize());
    for (const auto& d : kDefectos)
        EXPECT_FLOAT_EQ (valor (b, d.id), valor (a, d.id)) << d.id;
    EXPECT_TRUE (b.avanzado);
    EXPECT_FLOAT_EQ (b.uiScale, 1.75f);
}

// An accepted load drops both slots and sets the active index back to A. It also empties the
// history, so the earlier change to salida can no longer be undone.
TEST (Estado, AnAcceptedLoadEmptiesTheSlotsAndTheUndoHistory)
{
    VorkelAudioProcessor p;
    preparaUsado (p);
    ASSERT_TRUE (p.historial.canUndo());
    ASSERT_EQ (p.ajusteActivo, 1);

    carga (p, estadoV2 (param ("umbral", "-15")));
    EXPECT_FALSE (p.historial.canUndo());
    EXPECT_EQ (p.ajusteActivo, 0);
    EXPECT_FALSE (p.ajustesAB[0].isValid());
    EXPECT_FALSE (p.ajustesAB[1].isValid());

    // Nothing the load wrote turns up in the history later either.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    vuelca (p);
    EXPECT_FALSE (p.historial.canUndo());

    // B starts as the loaded settings.
    p.seleccionarAB (1);
    EXPECT_NEAR (valor (p, pid::umbral), -15.0, kCerca);
    EXPECT_NEAR (valor (p, pid::largo), 320.0, kCerca);
}

// Every blob must be refused whole, so the fingerprint after the load matches the one before, down
// to the saved bytes.
TEST (Estado, AMalformedBlobChangesNothing)
{
    const std::string valido = estadoV2 (param ("umbral", "-10"));
    auto conMagia = valido;
    conMagia[0] = 'X';
    auto conLargo = [&] (std::uint32_t n) { return envuelve (documento ("VORKEL", "", param ("umbral", "-10")), n); };
    // 200000 nested opening tags with no closing tags, which must be refused.
    std::string anidado = "<?xml version=\"1.0\"?><VORKEL>";
    for (int i = 0; i < 200000; ++i)
        anidado += "<a>";
    // The valid 8-byte header lets the random tail reach the text reader. Seed 7 makes the bytes
    // the same on every run.
    std::string aleatorio = valido.substr (0, 8);
    juce::Random azar (7);
    for (int i = 0; i < 4000; ++i)
        aleatorio += (char)azar.nextInt (256);

    const struct
    {
        const char* caso;
        std::string blob;
    } casos[] = {
        { "empty", "" },
        { "only the header", valido.substr (0, 8) },
        { "wrong magic number", conMagia },
        { "zero length", conLargo (0) },
        { "negative length", conLargo (0xffffffffu) },
        { "a length that cuts the text short", conLargo (20) },
        { "text that does not parse", envuelve ("<VORKEL stateVersion=\"2\">" + param ("umbral", "-10")) },
        { "no XML at all", envuelve ("umbral = -10") },
        { "another root tag", envuelve (documento ("OTRO", "stateVersion=\"2\"", param ("umbral", "-10"))) },
        { "a zero byte before the text", envuelve (std::string ("\0", 1) + documento ("VORKEL", "", "")) },
        { "a DTD with a self-referring entity",
          envuelve ("<!DOCTYPE VORKEL [<!ENTITY a \"x&a;\">]><VORKEL stateVersion=\"2\">&a;</VORKEL>") },
        { "nesting deeper than any state", envuelve (anidado) },
        { "invalid UTF-8", estadoV2 (param ("umbral", "-10"), "stateVersion=\"2\" presetName=\"\xff\xfe\"") },
        { "a character reference cut by the end", envuelve ("<VORKEL stateVersion=\"2\">&#x") },
        { "a processing instruction followed by text inside the root",
          envuelve ("<?xml version=\"1.0\"?><VORKEL stateVersion=\"2\">" + param ("umbral", "-10") +
                    "<?a?>x</VORKEL>") },
        { "random bytes after the header", aleatorio },
    };

    for (const auto& c : casos)
    {
        VorkelAudioProcessor p;
        preparaUsado (p);
        const Huella antes (p);

        carga (p, c.blob);
        EXPECT_TRUE (Huella (p) == antes) << c.caso;
    }

    VorkelAudioProcessor p;
    preparaUsado (p);
    const Huella antes (p);
    // A null pointer with a nonzero size, and a negative size, are refused the same way.
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (valido.data(), -5);
    EXPECT_TRUE (Huella (p) == antes);
}

namespace
{
std::string repite (const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

juce::MemoryBlock guarda (VorkelAudioProcessor& p)
{
    juce::MemoryBlock mb;
    p.getStateInformation (mb);
    return mb;
}
} // namespace

TEST (Estado, WhatALoadKeepsIsBoundedSoThatItsSaveLoadsBackTheSame)
{
    // The longest values the reader takes, every byte of them escaped by the writer.
    const std::string largo = repite ("&quot;", (int)lectorXml::kMaxValor);
    std::string ajenas, paramsAjenos;
    for (int i = 0; i < 40; ++i)
        ajenas += " " + std::string (lectorXml::kMaxNombre - 2, 'p') + std::to_string (10 + i) + "=\"" + largo + "\"";
    for (int i = 100; i < 200; ++i)
        paramsAjenos += "<PARAM id=\"" + std::to_string (i) + largo.substr (3 * 6) + "\" value=\"" + largo + "\"/>";

    // 216 unknown elements are dropped, and of 100 unknown PARAMs 64 are kept. Of 40 foreign root
    // attributes 32 are kept, and with presetName, stateVersion, avanzado and uiScale that makes
    // 36. A PARAM loses its extra attribute and its nested element.
    const struct
    {
        const char* caso;
        std::string blob;
        int hijos, propiedadesRaiz;
    } casos[] = {
        { "unknown elements are dropped", estadoV2 (repite ("<a/>", 216) + param ("umbral", "-10")), 40, 3 },
        { "unknown PARAMs are kept up to a bound", estadoV2 (paramsAjenos + param ("umbral", "-10")), 40 + 64, 3 },
        { "earlier writers' root properties are kept up to a bound",
          estadoV2 (param ("umbral", "-10"), ajenas.substr (1) + " presetName=\"" + largo + "\" stateVersion=\"2\""),
          40, 32 + 4 },
        { "a PARAM keeps only its id and value",
          estadoV2 ("<PARAM otro=\"1\" value=\"-10\" id=\"umbral\"><PARAM id=\"salida\" value=\"3\"/></PARAM>"), 40,
          3 },
    };

    for (const auto& c : casos)
    {
        VorkelAudioProcessor p;
        const auto nuevo = guarda (p);
        carga (p, c.blob);
        const auto guardado = guarda (p);
        // A refused blob would leave the fresh save unchanged, so a differing save shows the load
        // went through.
        ASSERT_NE (guardado, nuevo) << c.caso << ": accepted";
        EXPECT_NEAR (valor (p, pid::umbral), -10.0, kCerca) << c.caso;
        EXPECT_NEAR (valor (p, pid::salida), 0.0, kCerca) << c.caso;

        const auto xml = juce::AudioProcessor::getXmlFromBinary (guardado.getData(), (int)guardado.getSize());
        ASSERT_NE (xml, nullptr) << c.caso;
        EXPECT_EQ (xml->getNumChildElements(), c.hijos) << c.caso;
        EXPECT_EQ (xml->getNumAttributes(), c.propiedadesRaiz) << c.caso;
        for (auto* hijo : xml->getChildIterator())
        {
            EXPECT_EQ (hijo->getNumChildElements(), 0) << c.caso;
            EXPECT_EQ (hijo->getNumAttributes(), 2) << c.caso;
        }

        VorkelAudioProcessor otro;
        otro.setStateInformation (guardado.getData(), (int)guardado.getSize());
        // Loading the save into another instance and saving again must give the same bytes, so
        // nothing that was kept is cut or grows on a second pass.
        EXPECT_EQ (guarda (otro), guardado) << c.caso;
    }
}

// leeArbol reads the framework's multi-line preset text as well as the compact save. It migrates
// and repairs values as a load does.
TEST (Estado, APresetTextReadsThroughTheSameReader)
{
    VorkelAudioProcessor p;
    pon (p, pid::umbral, -22.0f);
    auto copia = p.estado.copyState();
    copia.setProperty ("presetName", "Mi preset, \"con comillas\" & un nombre largo", nullptr);
    copia.setProperty ("stateVersion", 2, nullptr);

    // A preset file: the framework's default text, with its declaration, indentation, attributes wrapped onto
    // further lines, and CR LF line ends.
    const auto texto = copia.createXml()->toString();
    ASSERT_TRUE (texto.contains ("\r\n  <PARAM"));
    ASSERT_TRUE (texto.contains ("\r\n        stateVersion=")) << texto.substring (0, 200);
    // leeArbol takes raw UTF-8 bytes with their length, and it returns an invalid tree when it
    // refuses them.
    const auto arbol = p.leeArbol (texto.toRawUTF8(), texto.getNumBytesAsUTF8());
    ASSERT_TRUE (arbol.isValid());
    EXPECT_EQ (arbol.getType().toString(), "VORKEL");
    EXPECT_EQ ((int)arbol.getProperty ("stateVersion"), 2);
    EXPECT_EQ (arbol.getProperty ("presetName").toString(), "Mi preset, \"con comillas\" & un nombre largo");
    EXPECT_EQ (arbol.getNumChildren(), 40);
    EXPECT_DOUBLE_EQ ((double)arbol.getChildWithProperty ("id", "umbral").getProperty ("value"), -22.0);

    // Migrated and repaired, root tag in any case.
    const std::string viejo = documento ("Vorkel", "", param ("modo", "4") + param ("largo", "5000"));
    const auto migrado = p.leeArbol (viejo.data(), viejo.size());
    ASSERT_TRUE (migrado.isValid());
    EXPECT_EQ (migrado.getType().toString(), "VORKEL");
    EXPECT_EQ ((int)migrado.getProperty ("stateVersion"), 2);
    EXPECT_DOUBLE_EQ ((double)migrado.getChildWithProperty ("id", "modo").getProperty ("value"), 3.0);
    EXPECT_DOUBLE_EQ ((double)migrado.getChildWithProperty ("id", "largo").getProperty ("value"), 4000.0);

    // A wrong root, a leading comment and a broken character reference are each refused. The third
    // string keeps its zero byte because its length, 24, is given explicitly.
    for (const std::string& refusado : { documento ("OTRO", "", ""), "<!-- x -->" + documento ("VORKEL", "", ""),
                                         std::string ("<VORKEL>&#x\0&\xff;</VORKEL>", 24) })
        EXPECT_FALSE (p.leeArbol (refusado.data(), refusado.size()).isValid()) << refusado;
}

// A state call from a host thread holds the message thread still while it runs. When the message thread is itself
// blocked on that call, the call goes ahead after a bounded wait instead of hanging the host.
TEST (Estado, AStateCallFromAnotherThreadNeverHangsAMessageThreadThatWaitsForIt)
{
    const struct
    {
        const char* nombre;
        bool bloqueado;
    } casos[] = { { "message loop running", false }, { "message thread waiting on the call", true } };
    // In the first case the test thread pumps the message loop until the host thread finishes. In
    // the second it joins straight away, so the message thread is waiting on the call, and the
    // load and save must still finish after the bounded wait.
    for (const auto& c : casos)
    {
        VorkelAudioProcessor p;
        std::atomic<bool> hecho{ false };
        juce::MemoryBlock guardado;
        std::thread host (
            [&]
            {
                carga (p, estadoV2 (param ("umbral", "-21")));
                p.getStateInformation (guardado);
                hecho = true;
            });
        while (!c.bloqueado && !hecho)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        host.join();

        EXPECT_NEAR (prueba::valor (p, pid::umbral), -21.0, kCerca) << c.nombre;
        EXPECT_GT (guardado.getSize(), 0u) << c.nombre;
    }
}
