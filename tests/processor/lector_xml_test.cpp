/*
 * Tests lectorXml::lee and lectorXml::numero. lee reads a byte range into an optional tree of Nodo
 * values. numero turns attribute text into a double. Small helpers build inputs by repetition, so
 * each lectorXml limit can be met exactly and then passed by one. The tests cover tree shape and
 * attribute order, entity and reference decoding, a long table of inputs that must yield nothing,
 * the zero byte as end of text, the limits, and lenient number reading that saturates instead of
 * overflowing.
 */
#include "processor/lector_xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
using lectorXml::Nodo;

// Passes the bytes and an explicit length rather than a C string, so zero bytes inside the text
// reach the reader and the tests can check how it treats them.
std::optional<Nodo> lee (const std::string& texto) { return lectorXml::lee (texto.data(), texto.size()); }

// Concatenates n copies of s; n of zero gives an empty string, and repite("<a/>", 3) gives
// "<a/><a/><a/>".
std::string repite (const std::string& s, size_t n)
{
    std::string r;
    for (size_t i = 0; i < n; ++i)
        r += s;
    return r;
}

// n nested elements, the outermost first.
std::string anidados (int n) { return repite ("<a>", (size_t)n) + repite ("</a>", (size_t)n); }

// One empty element r with n attributes named a0, a1, … each with an empty value, so n is exactly
// the attribute count: conAtributos(2) is <r a0="" a1=""/>.
std::string conAtributos (int n)
{
    std::string s = "<r";
    for (int i = 0; i < n; ++i)
        s += " a" + std::to_string (i) + "=\"\"";
    return s + "/>";
}
} // namespace

// One document covers the forms the reader accepts: a declaration with version, lower-case
// encoding and a single-quoted standalone, spaces around = and before the closing >, CRLF line
// ends and whitespace between elements. Attributes must come back in document order, b before a,
// not sorted.
TEST (LectorXml, ReadsTheTreeWithItsAttributesInOrder)
{
    const auto raiz = lee ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone='yes'?>\r\n"
                           "<VORKEL b=\"2\" a = '1'>\r\n  <PARAM id=\"x\" value=\"-1.5\"/>\r\n"
                           "  <PARAM id=\"y\"><sub/></PARAM>\r\n</VORKEL >\r\n");
    ASSERT_TRUE (raiz);
    EXPECT_EQ (raiz->nombre, "VORKEL");
    ASSERT_EQ (raiz->atributos.size(), 2u);
    EXPECT_EQ (raiz->atributos[0], std::make_pair (std::string ("b"), std::string ("2")));
    EXPECT_EQ (raiz->atributos[1], std::make_pair (std::string ("a"), std::string ("1")));
    ASSERT_EQ (raiz->hijos.size(), 2u);
    EXPECT_EQ (raiz->hijos[0].nombre, "PARAM");
    // Index 1 is value because id comes first; the value stays the text "-1.5", as numbers are
    // converted only by numero.
    EXPECT_EQ (raiz->hijos[0].atributos[1].second, "-1.5");
    ASSERT_EQ (raiz->hijos[1].hijos.size(), 1u);
    EXPECT_EQ (raiz->hijos[1].hijos[0].nombre, "sub");
}

// Each row is an attribute value and the bytes it must decode to: the five predefined entities,
// decimal and lower-case hex references, references above ASCII written out as UTF-8, whitespace
// references, leading zeros that do not count against any digit limit, and raw UTF-8 passed
// through unchanged.
TEST (LectorXml, DecodesEntitiesAndCharacterReferences)
{
    const struct
    {
        const char* valor;
        const char* esperado;
    } casos[] = {
        { "&amp;&lt;&gt;&quot;&apos;", "&<>\"'" },
        { "&#65;&#x42;&#x6a;", "ABj" },
        { "&#x1F39B;&#233;&#x7FF;&#xFFFD;", "\xF0\x9F\x8E\x9B\xC3\xA9\xDF\xBF\xEF\xBF\xBD" },
        { "&#9;&#10;&#13;\t", "\t\n\r\t" },
        { "&#0000000000065;", "A" },
        { "se\xC3\xB1"
          "al '\xE2\x9C\x93'",
          "se\xC3\xB1"
          "al '\xE2\x9C\x93'" },
    };
    for (const auto& c : casos)
    {
        // The value sits inside double quotes, so the raw apostrophes in the last row are legal
        // text.
        const auto raiz = lee (std::string ("<r v=\"") + c.valor + "\"/>");
        ASSERT_TRUE (raiz) << c.valor;
        EXPECT_EQ (raiz->atributos[0].second, c.esperado) << c.valor;
    }
}

// Every input here must give an empty optional, never a partial tree. The rows cover processing
// instructions, comments and CDATA in any position; declarations out of place, unversioned,
// unterminated or non-UTF-8; DTDs; unknown, malformed or out-of-range references; character text;
// structural errors; invalid, overlong or non-character UTF-8; and zero bytes before the root
// closes. The row "invalid UTF-8 after a zero byte" has an explicit length of 13, which keeps its
// zero byte inside the string.
TEST (LectorXml, RefusesWhatTheStateNeverHolds)
{
    const struct
    {
        const char* caso;
        std::string texto;
    } casos[] = {
        { "empty", "" },
        { "only whitespace", " \r\n" },
        { "a processing instruction inside an element, then text", "<VORKEL><?x?>a</VORKEL>" },
        { "a processing instruction before the root", "<?php x?><VORKEL/>" },
        { "a processing instruction after the root", "<VORKEL/><?x?>" },
        { "a declaration that is not first", " <?xml version=\"1.0\"?><VORKEL/>" },
        { "a declaration without a version", "<?xml encoding=\"UTF-8\"?><VORKEL/>" },
        { "another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VORKEL/>" },
        { "a declaration that never ends", "<?xml version=\"1.0\"<VORKEL/>" },
        { "a comment before the root", "<!-- x --><VORKEL/>" },
        { "a comment inside", "<VORKEL><!-- x --></VORKEL>" },
        { "a comment after the root", "<VORKEL/><!-- x -->" },
        { "CDATA", "<VORKEL><![CDATA[x]]></VORKEL>" },
        { "a DTD", "<!DOCTYPE VORKEL [<!ENTITY a \"x&a;\">]><VORKEL a=\"&a;\"/>" },
        { "an external entity", "<!DOCTYPE VORKEL SYSTEM \"file:///etc/passwd\"><VORKEL a=\"&xxe;\"/>" },
        { "an unknown entity", "<VORKEL a=\"&eacute;\"/>" },
        { "an entity without its semicolon", "<VORKEL a=\"&amp\"/>" },
        { "a hex reference with an upper-case X", "<VORKEL a=\"&#X41;\"/>" },
        { "a reference without digits", "<VORKEL a=\"&#;\"/>" },
        { "a reference cut by the end", "<VORKEL a=\"&#x" },
        { "a reference to zero", "<VORKEL a=\"&#0;\"/>" },
        { "a reference to a control character", "<VORKEL a=\"&#1;\"/>" },
        { "a reference to a surrogate", "<VORKEL a=\"&#xD800;\"/>" },
        { "a reference beyond Unicode", "<VORKEL a=\"&#x110000;\"/>" },
        { "a huge reference", "<VORKEL a=\"&#99999999999999999999;\"/>" },
        { "a reference to a non-character", "<VORKEL a=\"&#xFFFE;\"/>" },
        { "text in an element", "<VORKEL>a</VORKEL>" },
        { "text after the root", "<VORKEL/>a" },
        { "two roots", "<VORKEL/><VORKEL/>" },
        { "an unclosed root", "<VORKEL>" },
        { "a wrong end tag", "<VORKEL><a></b></VORKEL>" },
        { "a raw < in a value", "<VORKEL a=\"<\"/>" },
        { "an unquoted value", "<VORKEL a=1/>" },
        { "attributes run together", "<VORKEL a=\"1\"b=\"2\"/>" },
        { "a name starting with a digit", "<1a/>" },
        { "a non-ASCII name", "<VORKEL><a\xC3\xA9/></VORKEL>" },
        { "an overlong two-byte name", "<VORKEL><a\xC0\xB2/></VORKEL>" },
        { "an overlong two-byte value", "<VORKEL a=\"\xC1\xBF\"/>" },
        { "an overlong three-byte value", "<VORKEL a=\"\xE0\x80\xAF\"/>" },
        { "an overlong four-byte value", "<VORKEL a=\"\xF0\x80\x80\xAF\"/>" },
        { "a raw surrogate", "<VORKEL a=\"\xED\xA0\x80\"/>" },
        { "a raw code point beyond Unicode", "<VORKEL a=\"\xF4\x90\x80\x80\"/>" },
        { "a five-byte sequence", "<VORKEL a=\"\xF8\x88\x80\x80\x80\"/>" },
        { "a lone continuation byte", "<VORKEL a=\"\x80\"/>" },
        { "a sequence cut by the end", "<VORKEL/>\xE2\x9C" },
        { "a raw control character", "<VORKEL a=\"\x01\"/>" },
        { "a raw non-character", "<VORKEL a=\"\xEF\xBF\xBF\"/>" },
        { "invalid UTF-8 after a zero byte",
          std::string ("<VORKEL>&#x\0&", 13) + std::string (40, '\xFF') + ";</VORKEL>" },
        { "a zero byte first", std::string ("\0<VORKEL/>", 10) },
        { "a zero byte inside a name", std::string ("<VOR\0KEL/>", 10) },
        { "a zero byte inside a value", std::string ("<VORKEL a=\"\0\"/>", 15) },
        { "a zero byte before the end tag", std::string ("<VORKEL>\0</VORKEL>", 18) },
    };
    // The case label goes into the failure message, so a regression names the input that got
    // through.
    for (const auto& c : casos)
        EXPECT_FALSE (lee (c.texto)) << c.caso;
}

// Once the root has closed, a zero byte ends the text: the markup and bytes after it would be
// refused on their own, yet the read succeeds. The explicit length 30 keeps both zero bytes inside
// the std::string.
TEST (LectorXml, AZeroByteEndsTheText)
{
    const auto raiz = lee (std::string ("<VORKEL a=\"1\"/> \0<<garbage \xC3\xA9\0", 30));
    ASSERT_TRUE (raiz);
    EXPECT_EQ (raiz->nombre, "VORKEL");
    EXPECT_EQ (raiz->atributos[0].second, "1");
}

// For each limit the input at the limit must parse, and the one a single step beyond must fail.
// elementosMax counts the root, so it holds kMaxElementos elements in all. The decoded-value row
// uses kMaxValor &quot; references, each six bytes decoding to one. Because it still passes, that
// limit applies to decoded length, not raw length.
TEST (LectorXml, BoundsAreAcceptedUpToTheLimitAndRefusedBeyond)
{
    using namespace lectorXml;
    const std::string nombreMax (kMaxNombre, 'n');
    const std::string valorMax (kMaxValor, 'v');
    const std::string comillasMax = repite ("&quot;", kMaxValor);
    const std::string elementosMax = "<r>" + repite ("<a/>", kMaxElementos - 1) + "</r>";
    const std::string elementosMas = "<r>" + repite ("<a/>", kMaxElementos) + "</r>";
    // n is the whole document's size: the four bytes of <r/> plus n-4 spaces, so n must be at
    // least 4.
    const auto textoMax = [&] (size_t n) { return "<r/>" + std::string (n - 4, ' '); };

    const struct
    {
        const char* caso;
        std::string limite, masAlla;
    } casos[] = {
        { "nesting", anidados (kMaxProfundidad), anidados (kMaxProfundidad + 1) },
        { "elements", elementosMax, elementosMas },
        { "attributes", conAtributos (kMaxAtributos), conAtributos (kMaxAtributos + 1) },
        { "name", "<" + nombreMax + "/>", "<" + nombreMax + "n/>" },
        { "value", "<r a=\"" + valorMax + "\"/>", "<r a=\"" + valorMax + "v\"/>" },
        { "decoded value", "<r a=\"" + comillasMax + "\"/>", "<r a=\"" + comillasMax + "&quot;\"/>" },
        { "text", textoMax (kMaxTexto), textoMax (kMaxTexto + 1) },
    };
    for (const auto& c : casos)
    {
        EXPECT_TRUE (lee (c.limite)) << c.caso;
        EXPECT_FALSE (lee (c.masAlla)) << c.caso;
    }

    // Far beyond the bounds it is refused quickly, whatever the framework's parser would have done with it.
    EXPECT_FALSE (lee (anidados (200000)));
}

// Each row pairs text with the double numero must give. Leading space and sign are allowed, and
// the longest numeric prefix counts: "12abc" gives 12, "1e" gives 1 and "0x10" gives 0. No digits
// gives 0. "-Inf" and "nanometre" give infinity and NaN, but the incomplete "in" gives 0. Huge
// exponents saturate to ±infinity, tiny ones to 0, and a 38-digit integer still reads as 1e38.
TEST (LectorXml, NumbersReadAsTheFrameworkReadsThemWithoutOverflowing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* texto;
        double esperado;
    } casos[] = {
        { "-40", -40.0 },
        { " 2.5", 2.5 },
        { "+3e2", 300.0 },
        { "12abc", 12.0 },
        { ".5", 0.5 },
        { "1e", 1.0 },
        { "abc", 0.0 },
        { "", 0.0 },
        { "-Inf", -inf },
        { "nanometre", std::numeric_limits<double>::quiet_NaN() },
        { "in", 0.0 },
        { "0x10", 0.0 },
        { "888888888888888888E8888888888888888888880.0", inf },
        { "-1e99999999999999999999", -inf },
        { "1e-99999999999999999999", 0.0 },
        { "99999999999999999999999999999999999999", 1e38 },
    };
    for (const auto& c : casos)
    {
        const double leido = lectorXml::numero (c.texto);
        // NaN never compares equal, and an infinite expectation would make the relative tolerance
        // infinite, so both get their own checks. Expectations of exactly 0 get a tolerance of 0.
        if (std::isnan (c.esperado))
            EXPECT_TRUE (std::isnan (leido)) << c.texto;
        else if (std::isinf (c.esperado))
            EXPECT_EQ (leido, c.esperado) << c.texto;
        else
            EXPECT_NEAR (leido, c.esperado, std::abs (c.esperado) * 1e-12) << c.texto;
    }
}
