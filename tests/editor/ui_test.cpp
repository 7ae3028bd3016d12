/*
 * Tests the editor's shared helpers: the number, level, time and ratio formatters, the bold and
 * fixed-width fonts, text width measurement, the palette and the two embedded emblem drawings.
 * Most tests run a table of inputs against expected strings or values and label each failure with
 * its input. Expected strings are written in UTF-8, because the formatters use non-ASCII signs
 * such as the Unicode minus and infinity. The resource tests also check the generated resource
 * lookup: which names it answers and what it reports for an unknown one.
 */
#include "editor/ui.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Decoding the literal as UTF-8 keeps U+2212 and the infinity sign one character each, so they
// compare equal to what the formatters build.
juce::String utf8 (const char* texto) { return juce::String::fromUTF8 (texto); }

struct CasoTexto
{
    double valor;
    const char* esperado; // UTF-8
};

// Only free functions taking a double and returning a String fit the pointer; the name serves only
// to label failures.
void compruebaTabla (const char* nombre, juce::String (*formato) (double), std::initializer_list<CasoTexto> casos)
{
    for (const auto& caso : casos)
        EXPECT_EQ (formato (caso.valor).toStdString(), utf8 (caso.esperado).toStdString())
            << nombre << "(" << caso.valor << ")";
}
} // namespace

TEST (FmtNum, RoundsToFixedDecimalsWithUnicodeMinusAndOptionalPlus)
{
    const struct
    {
        double x;
        int decimales;
        bool plusSign;
        const char* esperado;
    } casos[] = {
        { -0.04, 1, false, "0.0" },                           // rounds to zero: no sign at all
        { -0.06, 1, false, "−0.1" }, { 0.0, 1, true, "0.0" }, // zero never takes the plus
        { 12.0, 1, true, "+12.0" },  { 12.0, 1, false, "12.0" },   { -3.25, 2, true, "−3.25" },
        { 0.004, 2, true, "0.00" },  { 0.4, 0, false, "0" },       { -0.4, 0, false, "0" },
        { 0.7, 0, false, "0.7" }, // no decimals asked: the stream's shortest form
        { 12.5, 0, false, "12.5" },  { 12.34, 0, false, "12.34" }, { 320.0, 0, false, "320" },
        { -320.0, 0, true, "−320" },
    };
    for (const auto& caso : casos)
        EXPECT_EQ (ui::fmtNum (caso.x, caso.decimales, caso.plusSign).toStdString(), utf8 (caso.esperado).toStdString())
            << caso.x << " with " << caso.decimales << " decimals";
}

TEST (FmtNum, NegativeNumbersNeverUseTheAsciiHyphen)
{
    // The sign must be exactly one U+2212 character, so the startsWith check below covers the
    // whole sign.
    EXPECT_EQ (ui::kMenos.length(), 1);
    EXPECT_EQ (ui::kMenos[0], (juce::juce_wchar)0x2212);

    for (double x : { -0.06, -1.0, -40.0, -1234.5 })
    {
        const auto texto = ui::fmtNum (x, 1, true);
        EXPECT_TRUE (texto.startsWith (ui::kMenos)) << x;
        // The hyphen is looked for anywhere in the text, not just at its start.
        EXPECT_FALSE (texto.containsChar ('-')) << x;
    }
}

// The floor applies after rounding: -119.95 rounds to -120.0 and shows minus infinity, while
// -119.9 still prints; -0.02 rounds to 0.0 and so takes no sign.
TEST (DbText, ShowsOneDecimalAndMinusInfinityAtTheFloor)
{
    compruebaTabla ("dbText", ui::dbText,
                    {
                        { -119.95, "−∞ dB" },
                        { -120.0, "−∞ dB" },
                        { -500.0, "−∞ dB" },
                        { -119.9, "−119.9 dB" },
                        { -40.0, "−40.0 dB" },
                        { 0.0, "0.0 dB" },
                        { -0.02, "0.0 dB" },
                        { 6.0, "6.0 dB" },
                    });
}

TEST (MsText, ShowsMillisecondsWithFewerDecimalsAsTheyGrowThenSeconds)
{
    compruebaTabla ("msText", ui::msText,
                    {
                        { 0.5, "0.50 ms" },
                        { 0.994, "0.99 ms" },
                        { 1.0, "1.0 ms" },
                        { 5.0, "5.0 ms" },
                        { 9.94, "9.9 ms" },
                        { 10.0, "10 ms" },
                        { 120.0, "120 ms" },
                        { 999.0, "999 ms" },
                        { 1000.0, "1.00 s" },
                        { 1500.0, "1.50 s" },
                        { 2340.0, "2.34 s" },
                    });
}

// 9.96 is below ten and so keeps one decimal, even though rounding makes it 10.0.
TEST (RatioText, ShowsOneDecimalBelowTenAndNoneFromTenOn)
{
    compruebaTabla ("ratioText", ui::ratioText,
                    {
                        { 1.0, "1.0:1" },
                        { 3.0, "3.0:1" },
                        { 9.96, "10.0:1" },
                        { 10.0, "10:1" },
                        { 100.0, "100:1" },
                    });
}

TEST (Fuentes, BoldIsTheBoldSansFaceAtTheGivenHeight)
{
    for (float alto : { 9.0f, 10.0f, 13.0f })
    {
        const auto font = ui::bold (alto);
        EXPECT_FLOAT_EQ (font.getHeight(), alto);
        EXPECT_TRUE (font.isBold());
        // The face is compared by name with the platform's default sans-serif.
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    }
}

TEST (Fuentes, MonoIsARegularFixedWidthFace)
{
    const auto font = ui::mono (12.0f);
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_FALSE (font.isBold());
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());

    // What matters on screen: every character takes the same width.
    EXPECT_NEAR (ui::ancho (font, "iiiiiiii"), ui::ancho (font, "MMMMMMMM"), 0.5f);
    // The bold face is proportional, so narrow and wide letters measure differently; this shows
    // the measure depends on the glyphs, not only on the character count.
    EXPECT_LT (ui::ancho (ui::bold (12.0f), "iiiiiiii"), ui::ancho (ui::bold (12.0f), "MMMMMMMM"));
}

TEST (Fuentes, FontOptionsCarryNameStyleHeightAndKerning)
{
    // FontOptions converts to a juce::Font, so its height, style and kerning can be read back
    // directly.
    const juce::Font font = ui::FontOptions (22.0f).withStyle ("Bold").withKerningFactor (0.2f);
    EXPECT_FLOAT_EQ (font.getHeight(), 22.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.2f);

    const juce::Font nombrada = ui::FontOptions (13.0f).withName (juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (nombrada.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FALSE (nombrada.isBold());
}

TEST (Ancho, MeasuresTheWholeTextOnOneLine)
{
    const auto font = ui::mono (12.0f);
    const float uno = ui::ancho (font, "M");
    EXPECT_GT (uno, 0.0f);
    // An empty text measures exactly zero.
    EXPECT_FLOAT_EQ (ui::ancho (font, ""), 0.0f);

    // A long text is not cut: widths add up character by character in a fixed-width face.
    const auto largo = juce::String::repeatedString ("M", 200);
    EXPECT_NEAR (ui::ancho (font, largo), 200.0f * uno, 1.0f);

    const auto bold = ui::bold (12.0f);
    // Splitting the text after the space, the two widths add up to the whole within a pixel.
    EXPECT_NEAR (ui::ancho (bold, "GATE EXPANDER"), ui::ancho (bold, "GATE ") + ui::ancho (bold, "EXPANDER"), 1.0f);
}

// Exact ARGB values are compared, so changing a palette colour means updating this table.
TEST (Paleta, HoldsTheNineColours)
{
    const struct
    {
        juce::Colour colour;
        juce::uint32 argb;
    } casos[] = {
        { ui::bg, 0xff0e0e11 },     { ui::panel, 0xff16161a },   { ui::plate, 0xff232329 },
        { ui::text, 0xffece7ee },   { ui::textDim, 0xff8b8894 }, { ui::pass, 0xffc6b2f2 },
        { ui::onPass, 0xff17121f }, { ui::cut, 0xff6f6c79 },     { ui::warn, 0xffe5534b },
    };
    for (const auto& caso : casos)
        EXPECT_EQ (caso.colour.getARGB(), caso.argb);
}

TEST (Emblema, BothResourcesParseIntoSquareDrawings)
{
    for (bool grande : { true, false })
    {
        const auto emblema = ui::loadEmblem (grande);
        ASSERT_NE (emblema, nullptr) << (grande ? "large" : "small");

        const auto caja = emblema->getDrawableBounds();
        EXPECT_GT (caja.getWidth(), 0.0f);
        // Width and height may differ by at most one percent of the width.
        EXPECT_NEAR (caja.getWidth(), caja.getHeight(), 0.01f * caja.getWidth());

        // Drawn into the header's box it leaves visible pixels.
        juce::Image imagen (juce::Image::ARGB, 30, 30, true);
        {
            juce::Graphics g (imagen);
            emblema->drawWithin (g, { 0.0f, 0.0f, 30.0f, 30.0f }, juce::RectanglePlacement::centred, 1.0f);
        }
        // The image starts fully transparent, so any alpha at the centre comes from the drawing.
        EXPECT_GT (imagen.getPixelAt (15, 15).getAlpha(), 0);
    }
}

TEST (Emblema, ResourceTableNamesBothFilesAndNothingElse)
{
    const struct
    {
        const char* nombre;
        const char* archivo;
    } casos[] = {
        { "emblema_principal_svg", "emblema_principal.svg" },
        { "emblema_pequeno_svg", "emblema_pequeno.svg" },
    };
    for (const auto& caso : casos)
    {
        int tamano = 0;
        // For each resource, the lookup must give data of nonzero size and the file name it was
        // built from.
        EXPECT_NE (BinaryData::getNamedResource (caso.nombre, tamano), nullptr);
        EXPECT_GT (tamano, 0);
        ASSERT_NE (BinaryData::getNamedResourceOriginalFilename (caso.nombre), nullptr);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (caso.nombre), caso.archivo);
    }

    // Starting from a nonzero size shows that a failed lookup sets the size back to 0.
    int tamano = 123;
    EXPECT_EQ (BinaryData::getNamedResource ("emblema_svg", tamano), nullptr);
    EXPECT_EQ (tamano, 0);
}
