/*
 * Checks that the loaded module's state survives the host's save and load calls. The tests restore
 * all 40 parameters on one instance, move a blob into a fresh instance, and run a table of
 * hand-made blobs that must each be refused with nothing changed, or accepted with a save that
 * loads back byte for byte. `envuelve` frames text in the module's wrapper and `comoAnfitrion`
 * nests that in the host's XML, so each blob reaches the module through the host's own path. Every
 * hostile case runs under a `Plazo`, whose watcher thread ends the process if the case takes
 * longer than `kPlazo`.
 */
#include "host/anfitrion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

using namespace anfitrion;

namespace
{
// Ends the process when what it guards does not finish in time: a load that hangs must fail the run, not freeze it.
class Plazo
{
public:
    // The watcher thread starts as soon as `vigia` is built. `caso` and `limite` are captured by
    // value, so the thread never reads the constructor's arguments after they are gone.
    Plazo (std::string caso, std::chrono::seconds limite)
        : vigia (
              [this, caso, limite]
              {
                  std::unique_lock<std::mutex> cerrojo (m);
                  // With a predicate, `wait_for` ignores spurious wakeups and sees a `hecho` set
                  // before the wait began. It returns false only when the time ran out with
                  // `hecho` still false.
                  if (!cv.wait_for (cerrojo, limite, [this] { return hecho; }))
                  {
                      std::fprintf (stderr, "FAILED: \"%s\" did not finish within %d s\n", caso.c_str(),
                                    (int)limite.count());
                      std::fflush (stderr);
                      // `_Exit` ends the process without running destructors or exit handlers, so
                      // a load stuck on another thread cannot block it. The stream is flushed
                      // first because `_Exit` is not bound to flush it.
                      std::_Exit (1);
                  }
              })
    {
    }

    ~Plazo()
    {
        {
            // `hecho` is set under the mutex so the watcher cannot test the predicate between the
            // store and the notify and then sleep through the whole limit.
            const std::lock_guard<std::mutex> cerrojo (m);
            hecho = true;
        }
        cv.notify_one();
        // The join in the destructor means each guarded scope waits until its watcher has seen
        // `hecho` and returned.
        vigia.join();
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool hecho = false;
    // Declared after `m`, `cv` and `hecho` so that those are built before the thread that uses
    // them starts.
    std::thread vigia;
};

// A module's own state as the framework's VST3 hosting stores it: base64 inside the host's XML.
juce::MemoryBlock comoAnfitrion (const std::string& estado)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")
        ->addTextElement (juce::MemoryBlock (estado.data(), estado.size()).toBase64Encoding());
    juce::MemoryBlock mb;
    juce::AudioProcessor::copyXmlToBinary (xml, mb);
    return mb;
}

// The wrapper the module writes: magic number, length of the text, the text, a zero byte.
std::string envuelve (const std::string& texto)
{
    // The length goes out low byte first. For 300 bytes of text (0x12C) the bytes are 0x2C, 0x01,
    // 0x00, 0x00.
    const auto n = (std::uint32_t)texto.size();
    std::string b = "\x56\x43\x32\x21";
    for (int i = 0; i < 4; ++i)
        b += (char)((n >> (8 * i)) & 0xff);
    // The length counts only the text, not the trailing zero. `"ab"` gives 4 + 4 + 2 + 1 = 11
    // bytes with a length field of 2.
    return b + texto + '\0';
}

std::string repite (const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

juce::MemoryBlock guarda (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock mb;
    p.getStateInformation (mb);
    return mb;
}

void cargaEstado (juce::AudioPluginInstance& p, const juce::MemoryBlock& mb)
{
    p.setStateInformation (mb.getData(), (int)mb.getSize());
}

std::vector<float> valores (juce::AudioPluginInstance& p)
{
    std::vector<float> v;
    // Values are read in `getParameters` order, so two vectors from the same instance compare
    // parameter by parameter.
    for (auto* q : p.getParameters())
        v.push_back (q->getValue());
    return v;
}

constexpr std::chrono::seconds kPlazo (60); // generous for a sanitizer build on a busy machine
} // namespace

TEST (EstadoHost, ARestoredStateBringsBackEveryParameter)
{
    auto p = carga();
    ASSERT_NE (p, nullptr);
    auto& params = p->getParameters();
    ASSERT_EQ (params.size(), 40);

    // Range ends are legal for every kind of parameter, so what the host set is exactly what the module keeps.
    for (int i = 0; i < params.size(); ++i)
        ponValor (*params[i], i % 2 == 0 ? 1.0f : 0.0f);
    juce::MemoryBlock guardado;
    p->getStateInformation (guardado);
    ASSERT_GT (guardado.getSize(), 0u);

    std::vector<float> esperados;
    for (auto* q : params)
        esperados.push_back (q->getValue());

    // The pattern is flipped, so every parameter moves away from its saved value and the restore
    // below must reach each one.
    for (int i = 0; i < params.size(); ++i)
        ponValor (*params[i], i % 2 == 0 ? 0.0f : 1.0f);
    juce::MemoryBlock cambiado;
    p->getStateInformation (cambiado);
    // If setting values did not change the saved state, the restore check would pass without
    // proving anything.
    ASSERT_NE (cambiado, guardado) << "the change reached the module";

    p->setStateInformation (guardado.getData(), (int)guardado.getSize());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getValue(), esperados[(size_t)i]) << params[i]->getName (100);

    // The module itself holds the restored values, not just the host's copy of them.
    juce::MemoryBlock otraVez;
    p->getStateInformation (otraVez);
    EXPECT_EQ (otraVez, guardado);
}

TEST (EstadoHost, ABlobAnotherInstanceSavedLoadsIntoAFreshOne)
{
    auto a = carga();
    auto b = carga();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    auto* umbral = parametro (*a, "Threshold");
    ASSERT_NE (umbral, nullptr);
    ponValor (*umbral, 0.25f);
    juce::MemoryBlock mb;
    a->getStateInformation (mb);

    b->setStateInformation (mb.getData(), (int)mb.getSize());
    auto* umbralB = parametro (*b, "Threshold");
    ASSERT_NE (umbralB, nullptr);
    EXPECT_EQ (umbralB->getValue(), umbral->getValue());
    // The text check shows that the second instance reads the restored value as the same setting,
    // not only as the same normalized number.
    EXPECT_EQ (umbralB->getText (umbralB->getValue(), 100), "-60.0");
}

// Hostile states, loaded as a host loads a project: each one is refused with nothing changed, or accepted with a
// save that another instance accepts and saves back byte for byte; none may hang.
TEST (EstadoHost, HostileStatesAreRefusedOrSaveBackTheSame)
{
    // Accepted cases all carry this `umbral` entry at -10. Each one is checked for Threshold
    // reading "-10.0" afterwards.
    const std::string param = "<PARAM id=\"umbral\" value=\"-10\"/>";
    const auto estado = [] (const std::string& dentro, const std::string& atributos = "")
    { return envuelve ("<VORKEL" + atributos + ">" + dentro + "</VORKEL>"); };
    // 65 made-up attributes on the root for the too-many-attributes case, and 100 `PARAM` elements
    // with unknown ids plus an extra attribute.
    std::string atributos65, paramsAjenos;
    for (int i = 0; i < 65; ++i)
        atributos65 += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    for (int i = 0; i < 100; ++i)
        paramsAjenos += "<PARAM id=\"x" + std::to_string (i) + "\" value=\"" + std::to_string (i) + "\" n=\"1\"/>";
    // The framework's private-data trailer after the module's own state: the section's size, then its marker.
    const auto conCola = [&] (std::uint64_t tamano)
    {
        // The trailer is the framed state, then an 8-byte little-endian size, then the marker
        // text.
        auto b = estado (param);
        for (int i = 0; i < 8; ++i)
            b += (char)((tamano >> (8 * i)) & 0xff);
        return b + "JUCEPrivateData";
    };
    // The framed state's length without a trailer, so the claimed sizes below can sit just at, or
    // one byte past, the size that spans the whole state.
    const auto largoEstado = (std::uint64_t)estado (param).size();

    const struct
    {
        const char* caso;
        std::string blob;
        bool aceptado;
    } casos[] = {
        // The four faults the old loader had: a hang, a read past the text, and two saves it refused itself.
        { "a processing instruction, then text", estado ("<?x?>a"), false },
        { "a reference cut by a zero byte",
          envuelve (std::string ("<VORKEL>&#x\0&", 13) + std::string (40, '\xFF') + ";</VORKEL>"), false },
        { "216 unknown elements", estado (repite ("<a/>", 216) + param), true },
        { "an overlong name", estado ("<a\xC0\xB2/>"), false },

        { "a processing instruction before the root", envuelve ("<?x?><VORKEL>" + param + "</VORKEL>"), false },
        { "a processing instruction after the root", envuelve ("<VORKEL>" + param + "</VORKEL><?x?>"), false },
        { "a processing instruction in a PARAM", estado ("<PARAM id=\"umbral\" value=\"-10\"><?x?></PARAM>"), false },
        { "a late XML declaration", estado ("<?xml version=\"1.0\"?>" + param), false },
        { "a comment before the root", envuelve ("<!--x--><VORKEL>" + param + "</VORKEL>"), false },
        { "a comment inside", estado (param + "<!--x-->"), false },
        { "a comment after the root", envuelve ("<VORKEL>" + param + "</VORKEL><!--x-->"), false },
        { "CDATA", estado ("<![CDATA[<PARAM/>]]>" + param), false },
        { "CDATA in a PARAM", estado ("<PARAM id=\"umbral\"><![CDATA[x]]></PARAM>"), false },
        { "a DTD with nested entities",
          envuelve ("<!DOCTYPE VORKEL [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                    "<VORKEL presetName=\"&b;\">" +
                    param + "</VORKEL>"),
          false },
        { "an unknown entity", estado (param, " presetName=\"&eacute;\""), false },
        { "text in the root", estado (param + "x"), false },
        { "too many elements", estado (repite ("<a/>", 300)), false },
        { "nesting too deep", estado (repite ("<a>", 5000) + repite ("</a>", 5000)), false },
        { "too many attributes", estado (param, atributos65), false },
        { "many unknown PARAMs with unknown attributes", estado (paramsAjenos + param), true },
        { "unknown elements nested in a PARAM", estado ("<PARAM id=\"umbral\" value=\"-10\"><a><b/></a></PARAM>"),
          true },
        { "an overlong value", estado (param, " presetName=\"\xC1\xBF\""), false },
        { "an overlong three-byte name", estado ("<a\xE0\x80\xAF/>"), false },
        { "a raw surrogate in a value", estado (param, " presetName=\"\xED\xB0\x80\""), false },
        { "a surrogate by reference", estado (param, " presetName=\"&#xDFFF;\""), false },
        { "a reference to zero", estado (param, " presetName=\"a&#0;b\""), false },
        { "non-ASCII text by reference and raw",
          estado (param, " presetName=\"&#x1F39B; se\xC3\xB1"
                         "al &amp;\""),
          true },
        { "line ends and tabs in a value", estado (param, " presetName=\"a\r\n\tb&#10;\""), true },
        { "a zero byte first", envuelve (std::string ("\0<VORKEL/>", 10)), false },
        { "a zero byte in a tag", envuelve (std::string ("<VOR\0KEL/>", 10)), false },
        { "a zero byte in a value", estado (param, std::string (" presetName=\"a\0b\"", 17)), false },
        { "a zero byte before the end tag", estado (param + std::string ("\0", 1)), false },
        { "a zero byte after the root, then text", envuelve ("<VORKEL>" + param + std::string ("</VORKEL>\0<<x", 13)),
          true },
        { "a zero byte after the root, then invalid UTF-8",
          envuelve ("<VORKEL>" + param + std::string ("</VORKEL>\0\xC0\x80", 12)), false },
        // What the framework's client reads before the module sees the state.
        { "a private-data trailer claiming more than the blob", conCola (0xFFFFFFFF00000000ull), true },
        { "a private-data trailer one byte too long", conCola (largoEstado - 7), true },
        { "a private-data trailer taking the whole state", conCola (largoEstado - 8), false },
        { "a four-byte lead as the last byte", estado (param) + std::string (14, 'a') + "\xF0", true },
    };

    auto p = carga();
    auto otro = carga();
    ASSERT_NE (p, nullptr);
    ASSERT_NE (otro, nullptr);

    // A state no hostile one repeats, so that a refused load would show if it changed anything.
    auto* umbral = parametro (*p, "Threshold");
    ASSERT_NE (umbral, nullptr);
    // 0.8 differs from the -10 every accepted blob sets, so an accepted load always shows in the
    // save.
    ponValor (*umbral, 0.8f);
    const auto previo = guarda (*p);

    // Each case starts from `previo`, so a blob accepted earlier cannot carry over into the next
    // comparison.
    for (const auto& c : casos)
    {
        // The guard lives for one iteration; its destructor runs on the `continue` path too. A
        // hang anywhere in the body ends the run after `kPlazo`.
        const Plazo plazo (c.caso, kPlazo);
        cargaEstado (*p, previo);
        const auto antes = valores (*p);
        // If reloading the baseline did not reproduce it exactly, the refused-case checks below
        // would compare against the wrong state.
        ASSERT_EQ (guarda (*p), previo) << c.caso;

        // The blob is wrapped as the host's VST3 XML, so it passes the framework's unpacking,
        // trailer included, before the module parses it.
        cargaEstado (*p, comoAnfitrion (c.blob));
        const auto despues = guarda (*p);
        if (!c.aceptado)
        {
            // A refusal is checked twice: by the saved bytes and by the parameter values the host
            // reads.
            EXPECT_EQ (despues, previo) << c.caso << ": refused with nothing changed";
            EXPECT_EQ (valores (*p), antes) << c.caso;
            continue;
        }

        EXPECT_NE (despues, previo) << c.caso << ": accepted";
        EXPECT_EQ (umbral->getText (umbral->getValue(), 100), "-10.0") << c.caso;
        // `otro` is first set to the baseline, so loading `despues` must change it. Its save
        // matching `despues` shows that a load followed by a save gives back the same bytes.
        cargaEstado (*otro, previo);
        cargaEstado (*otro, despues);
        EXPECT_EQ (guarda (*otro), despues) << c.caso << ": the save loads back the same";
    }
}
