/*
 * Supplies the editor's fonts, text measurement and number formats. Under JUCE 7 a small
 * font-options builder turns into a Font. Every readout formatter funnels through fmtNum, which
 * writes negatives with U+2212.
 */
#include "editor/ui.h"

#include "BinaryData.h"

#include <cmath>
#include <limits>

namespace ui
{

namespace
{
    constexpr double kDbSuelo = -119.95;     // dB; at or below this a level reads as minus infinity
    constexpr double kMsPorSegundo = 1000.0; // ms in one second
    constexpr double kMsDosDecimales = 1.0;  // ms; below this, times show two decimals
    constexpr double kMsUnDecimal = 10.0;    // ms; below this, one decimal, then none
    constexpr double kRatioUnDecimal = 10.0; // ratios below this show one decimal
} // namespace

#if JUCE_MAJOR_VERSION < 8
FontOptions FontOptions::withName (const juce::String& typefaceName) const
{
    // Each builder returns a modified copy, leaving the options it was called on unchanged.
    auto copia = *this;
    copia.nombre = typefaceName;
    return copia;
}

FontOptions FontOptions::withStyle (const juce::String& typefaceStyle) const
{
    auto copia = *this;
    copia.estilo = typefaceStyle;
    return copia;
}

FontOptions FontOptions::withHeight (float altura) const
{
    auto copia = *this;
    copia.alto = altura;
    return copia;
}

FontOptions FontOptions::withKerningFactor (float factor) const
{
    auto copia = *this;
    copia.kerning = factor;
    return copia;
}

FontOptions::operator juce::Font() const
{
    juce::Font font (nombre.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : nombre, estilo, alto);
    font.setExtraKerningFactor (kerning);
    return font;
}
#endif

juce::Font bold (float altura) { return juce::Font (FontOptions (altura).withStyle ("Bold")); }

juce::Font mono (float altura)
{
    return juce::Font (FontOptions (juce::Font::getDefaultMonospacedFontName(), "Regular", altura));
}

float ancho (const juce::Font& font, const juce::String& texto)
{
    juce::GlyphArrangement glifos;
    // An unbounded width and no ellipsis keep the whole text on one line, never curtailed.
    glifos.addCurtailedLineOfText (font, texto, 0.0f, 0.0f, std::numeric_limits<float>::max(), false);
    // Whitespace counts, so trailing spaces widen the result.
    return glifos.getBoundingBox (0, -1, true).getWidth();
}

juce::String fmtNum (double x, int decimales, bool plusSign)
{
    // Whatever rounds to zero shows as zero, never as "−0.0".
    const double paso = std::pow (10.0, -decimales);
    // With one decimal the step is 0.1, so -0.04 falls under 0.05 and prints as 0.0.
    if (std::abs (x) < paso * 0.5)
        return juce::String (0.0, decimales);

    const juce::String magnitud (std::abs (x), decimales);
    if (x < 0.0)
        return kMenos + magnitud;
    if (plusSign)
        return "+" + magnitud;
    return magnitud;
}

juce::String dbText (double dB)
{
    // At -120 dB the text is minus infinity, while -12.5 dB prints with one decimal and the U+2212
    // sign.
    if (dB <= kDbSuelo)
        return kMenos + juce::String::charToString (0x221e) + " dB";
    return fmtNum (dB, 1, false) + " dB";
}

juce::String msText (double ms)
{
    if (ms >= kMsPorSegundo)
        return fmtNum (ms / kMsPorSegundo, 2, false) + " s";

    // For example, 1500 ms gives 1.50 s, 0.5 ms gives 0.50 ms, 5 ms gives 5.0 ms and 25 ms gives
    // 25 ms.
    const int decimales = ms < kMsDosDecimales ? 2 : (ms < kMsUnDecimal ? 1 : 0);
    return fmtNum (ms, decimales, false) + " ms";
}

// A ratio of 4 reads 4.0:1, and one of 20 reads 20:1.
juce::String ratioText (double r) { return fmtNum (r, r < kRatioUnDecimal ? 1 : 0, false) + ":1"; }

std::unique_ptr<juce::Drawable> loadEmblem (bool large)
{
    int tamano = 0;
    const char* datos = BinaryData::getNamedResource (large ? "emblema_principal_svg" : "emblema_pequeno_svg", tamano);
    // A missing resource, or text that is not XML, gives an empty pointer instead of an emblem.
    if (datos == nullptr)
        return {};

    const auto documento = juce::XmlDocument::parse (juce::String::fromUTF8 (datos, tamano));
    if (documento == nullptr)
        return {};

    return juce::Drawable::createFromSVG (*documento);
}

} // namespace ui
