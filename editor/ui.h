#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui
{

// Inline variables: any namespace-scope user that includes this header is initialised after them.
inline const juce::Colour bg{ 0xff0e0e11 };
inline const juce::Colour panel{ 0xff16161a };
inline const juce::Colour plate{ 0xff232329 };
inline const juce::Colour text{ 0xffece7ee };
inline const juce::Colour textDim{ 0xff8b8894 };
inline const juce::Colour pass{ 0xffc6b2f2 };
inline const juce::Colour onPass{ 0xff17121f };
inline const juce::Colour cut{ 0xff6f6c79 };
inline const juce::Colour warn{ 0xffe5534b };

// Every negative number on screen starts with U+2212, never with the ASCII hyphen.
inline const juce::String kMenos = juce::String::charToString (0x2212);

#if JUCE_MAJOR_VERSION >= 8
using FontOptions = juce::FontOptions;
#else
// JUCE 7 has no font options: the same builder, turned into a Font wherever one is expected.
class FontOptions
{
public:
    explicit FontOptions (float altura)
        : alto (altura)
    {
    }
    FontOptions (const juce::String& typefaceName, const juce::String& typefaceStyle, float altura)
        : nombre (typefaceName)
        , estilo (typefaceStyle)
        , alto (altura)
    {
    }

    FontOptions withName (const juce::String& typefaceName) const;
    FontOptions withStyle (const juce::String& typefaceStyle) const;
    FontOptions withHeight (float altura) const;
    FontOptions withKerningFactor (float factor) const;

    operator juce::Font() const;

private:
    juce::String nombre; // empty: the default sans-serif face
    juce::String estilo{ "Regular" };
    float alto = 0.0f;    // px
    float kerning = 0.0f; // extra spacing, as a fraction of the height
};
#endif

juce::Font bold (float altura);
juce::Font mono (float altura);

// Width of the text set on one line in that font, in px.
float ancho (const juce::Font& font, const juce::String& texto);

juce::String fmtNum (double x, int decimales, bool plusSign);
juce::String dbText (double dB);
juce::String msText (double ms);
juce::String ratioText (double r);

// The product emblem from the embedded resources; empty when it does not parse.
std::unique_ptr<juce::Drawable> loadEmblem (bool large);

} // namespace ui
