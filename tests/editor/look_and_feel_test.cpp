/*
 * Tests the custom look-and-feel by asking it for colours, fonts and tooltip bounds, and by
 * drawing button faces, button text and tooltips into images whose pixels are compared with the ui
 * palette. cara and texto paint onto a ui::bg background, so an expected colour is ui::bg overlaid
 * with the fill or the ink, and esperaColor allows a difference of 2 per channel. ui::cajaTooltip
 * is tested as a plain function of text width, mouse point and area, and getTooltipBounds is
 * checked to feed it the tip's width in the 13 px regular font.
 */
#include "editor/look_and_feel.h"
#include "editor/ui.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kAnchoBoton = 60; // px
constexpr int kAltoBoton = 24;  // px

// A channel may differ by one step from antialiasing and premultiplied storage.
void esperaColor (juce::Colour real, juce::Colour esperado, const std::string& donde)
{
    // Alpha is not compared, only the three colour channels.
    EXPECT_NEAR (real.getRed(), esperado.getRed(), 2) << donde;
    EXPECT_NEAR (real.getGreen(), esperado.getGreen(), 2) << donde;
    EXPECT_NEAR (real.getBlue(), esperado.getBlue(), 2) << donde;
}

// A button's toggle, enabled, mouse-over and pressed state; the last two go straight to the draw
// calls, not into the button.
struct Estado
{
    bool encendido;
    bool activo;
    bool encima;
    bool pulsado;
};

void preparaBoton (juce::TextButton& boton, const Estado& estado)
{
    boton.setBounds (0, 0, kAnchoBoton, kAltoBoton);
    boton.setToggleState (estado.encendido, juce::dontSendNotification);
    boton.setEnabled (estado.activo);
}

// Draws the face of a button onto the window background.
juce::Image cara (VorkelLookAndFeel& lnf, juce::TextButton& boton, const Estado& estado)
{
    // Cleared image; fillAll with ui::bg makes it opaque before the face is drawn.
    juce::Image imagen (juce::Image::ARGB, kAnchoBoton, kAltoBoton, true);
    juce::Graphics g (imagen);
    g.fillAll (ui::bg);
    // Green is passed as the background colour, yet no expected value uses it: the face comes from
    // the palette.
    lnf.drawButtonBackground (g, boton, juce::Colours::green, estado.encima, estado.pulsado);
    return imagen;
}

juce::Image texto (VorkelLookAndFeel& lnf, juce::TextButton& boton, const Estado& estado)
{
    juce::Image imagen (juce::Image::ARGB, kAnchoBoton, kAltoBoton, true);
    juce::Graphics g (imagen);
    g.fillAll (ui::bg);
    lnf.drawButtonText (g, boton, estado.encima, estado.pulsado);
    return imagen;
}

// 13 px regular, the font tooltips are measured in.
juce::Font letraTip() { return ui::FontOptions (13.0f).withStyle ("Regular"); }
} // namespace

TEST (VorkelLookAndFeel, SetsTheFrameworkColoursFromThePalette)
{
    VorkelLookAndFeel lnf;
    const struct
    {
        int id;
        juce::Colour colour;
    } casos[] = {
        { juce::TextButton::textColourOffId, ui::textDim },
        { juce::PopupMenu::backgroundColourId, ui::plate },
        { juce::PopupMenu::textColourId, ui::text },
        { juce::PopupMenu::highlightedBackgroundColourId, ui::pass },
        { juce::PopupMenu::highlightedTextColourId, ui::onPass },
        { juce::PopupMenu::headerTextColourId, ui::textDim },
        { juce::TextEditor::backgroundColourId, ui::plate },
        { juce::TextEditor::textColourId, ui::text },
        { juce::TextEditor::outlineColourId, ui::plate },
        { juce::TextEditor::focusedOutlineColourId, ui::pass },
        { juce::CaretComponent::caretColourId, ui::text },
        { juce::AlertWindow::backgroundColourId, ui::panel },
        { juce::AlertWindow::textColourId, ui::text },
        { juce::AlertWindow::outlineColourId, ui::plate },
    };
    // std::hex prints the failing colour id in hexadecimal.
    for (const auto& caso : casos)
        EXPECT_EQ (lnf.findColour (caso.id), caso.colour) << std::hex << caso.id;
}

TEST (VorkelLookAndFeel, ButtonFaceColourFollowsToggleEnabledAndMouse)
{
    VorkelLookAndFeel lnf;
    const struct
    {
        Estado estado;
        const char* acento; // "accent" property, or null when absent
        juce::Colour relleno;
        const char* caso;
    } casos[] = {
        { { true, true, false, false }, nullptr, ui::pass, "on" },
        { { true, true, true, true }, nullptr, ui::pass, "on under the mouse" },
        { { true, false, false, false }, nullptr, ui::pass.withAlpha (0.35f), "on, disabled" },
        { { false, false, true, false }, nullptr, ui::plate.withAlpha (0.5f), "off, disabled" },
        { { false, true, true, false }, nullptr, ui::plate.brighter (0.15f), "off, highlighted" },
        { { false, true, false, true }, nullptr, ui::plate.brighter (0.15f), "off, down" },
        { { false, true, false, false }, nullptr, ui::plate, "off" },
        { { true, true, false, false }, "ffe5534b", ui::warn, "on with a red accent" },
        { { true, false, false, false }, "ffe5534b", ui::warn.withAlpha (0.35f), "on with a red accent, disabled" },
        { { false, true, false, false }, "ffe5534b", ui::plate, "off with a red accent" },
    };
    // Read from the rows: a lit face is ui::pass, or ui::warn when the accent property is set, at
    // 0.35 alpha when disabled, and the mouse never changes it. An unlit face is ui::plate, at 0.5
    // alpha when disabled even under the mouse, and brighter by 0.15 when hovered or pressed.
    for (const auto& caso : casos)
    {
        juce::TextButton boton ("B");
        preparaBoton (boton, caso.estado);
        if (caso.acento != nullptr)
            boton.getProperties().set ("accent", caso.acento);

        const auto imagen = cara (lnf, boton, caso.estado);
        // The expected pixel is the fill composited over the background, since several fills are
        // translucent.
        const auto esperado = ui::bg.overlaidWith (caso.relleno);
        esperaColor (imagen.getPixelAt (kAnchoBoton / 2, kAltoBoton / 2), esperado, caso.caso);
        // One pixel in from the left is still face, while the pixel at the edge is margin.
        esperaColor (imagen.getPixelAt (1, kAltoBoton / 2), esperado, std::string (caso.caso) + ", left edge");
        // The face leaves a one-pixel margin and rounds its corners.
        esperaColor (imagen.getPixelAt (0, kAltoBoton / 2), ui::bg, std::string (caso.caso) + ", margin");
        esperaColor (imagen.getPixelAt (1, 1), ui::bg, std::string (caso.caso) + ", corner");
    }
}

TEST (VorkelLookAndFeel, ButtonTextColourFollowsToggleEnabledAndMouse)
{
    VorkelLookAndFeel lnf;
    const struct
    {
        Estado estado;
        bool colourPropio; // the button sets its own off colour
        juce::Colour tinta;
        const char* caso;
    } casos[] = {
        { { true, true, false, false }, false, ui::onPass, "on" },
        { { false, true, true, false }, false, ui::text, "off, highlighted" },
        { { false, true, false, false }, false, ui::textDim, "off" },
        { { false, true, false, false }, true, ui::warn, "off with its own colour" },
        { { true, false, false, false }, false, ui::textDim.withAlpha (0.9f), "on, disabled" },
        { { false, false, false, false }, false, ui::textDim.withAlpha (0.45f), "off, disabled" },
    };
    for (const auto& caso : casos)
    {
        // A full block: a single symbol whose middle is solid ink.
        juce::TextButton boton (juce::String::charToString (0x2588));
        preparaBoton (boton, caso.estado);
        // The button's own off colour wins over the palette's textDim.
        if (caso.colourPropio)
            boton.setColour (juce::TextButton::textColourOffId, ui::warn);
        // Attached so the button's colour lookups go through this look-and-feel, and detached
        // before the button is destroyed at the end of the iteration.
        boton.setLookAndFeel (&lnf);

        const auto imagen = texto (lnf, boton, caso.estado);
        // Ink is onPass when lit, text when unlit under the mouse and textDim otherwise; disabled
        // uses textDim at 0.9 alpha when lit and 0.45 when unlit.
        esperaColor (imagen.getPixelAt (kAnchoBoton / 2, kAltoBoton / 2), ui::bg.overlaidWith (caso.tinta), caso.caso);
        boton.setLookAndFeel (nullptr);
    }
}

TEST (VorkelLookAndFeel, ButtonFontDependsOnChicoAndOnASingleSymbol)
{
    VorkelLookAndFeel lnf;
    const struct
    {
        const char* texto; // UTF-8
        bool chico;
        float alto;
    } casos[] = {
        { "B", false, 11.0f }, { "KICK", false, 11.0f }, { "", false, 11.0f },
        { "↶", false, 16.0f }, { "↷", false, 16.0f },    { "+", false, 16.0f },
        { "B", true, 9.5f },   { "↶", true, 9.5f },      { "GENERAL", true, 9.5f },
    };
    // 11 px by default, empty text included; a lone arrow or plus gets 16 while a single letter
    // keeps 11, and chico gives 9.5 whatever the text. Every font is bold.
    for (const auto& caso : casos)
    {
        juce::TextButton boton (juce::String::fromUTF8 (caso.texto));
        if (caso.chico)
            boton.getProperties().set ("chico", true);

        // The button height plays no part.
        for (int alto : { 10, 22, 60 })
        {
            const auto font = lnf.getTextButtonFont (boton, alto);
            EXPECT_FLOAT_EQ (font.getHeight(), caso.alto) << caso.texto << (caso.chico ? " chico" : "");
            EXPECT_TRUE (font.isBold());
        }
    }
}

TEST (VorkelLookAndFeel, PopupMenuUsesBoldThirteen)
{
    VorkelLookAndFeel lnf;
    EXPECT_EQ (lnf.getPopupMenuFont(), ui::bold (13.0f));
}

TEST (CajaTooltip, GrowsWithTheTextUpToAWrappedBoxAndStaysInsideTheArea)
{
    const juce::Rectangle<int> pantalla (0, 0, 1000, 800);
    const struct
    {
        int anchoTexto;
        juce::Point<int> raton;
        juce::Rectangle<int> area;
        juce::Rectangle<int> caja;
        const char* caso;
    } casos[] = {
        { 100, { 200, 300 }, pantalla, { 212, 318, 118, 27 }, "short tip below right of the mouse" },
        { 700, { 200, 300 }, pantalla, { 212, 318, 360, 61 }, "long tip wraps into three lines" },
        { 339, { 200, 300 }, pantalla, { 212, 318, 357, 27 }, "just under one wrap" },
        { 340, { 200, 300 }, pantalla, { 212, 318, 358, 44 }, "first wrap" },
        { 100, { 990, 300 }, pantalla, { 882, 318, 118, 27 }, "right edge pushes it left" },
        { 100, { 200, 790 }, pantalla, { 212, 773, 118, 27 }, "bottom edge pushes it up" },
        { 100, { -50, -50 }, { 100, 50, 400, 300 }, { 100, 50, 118, 27 }, "kept right of and below the area's origin" },
        { 700, { 10, 10 }, { 20, 30, 200, 40 }, { 20, 30, 200, 40 }, "shrinks to a smaller area" },
    };
    // Read from the rows: the box sits 12 right of and 18 below the mouse and is 18 wider than the
    // text, so 100 gives 118. One line is 27 high and each wrapped line adds 17, giving 44 and 61;
    // widths from 340 on wrap, and the box is at most 360 wide. Near an edge it is pushed back in,
    // so 1000 − 118 = 882 and 800 − 27 = 773, it never lies left of or above the area's origin,
    // and it shrinks to an area smaller than itself.
    for (const auto& caso : casos)
        EXPECT_EQ (ui::cajaTooltip (caso.anchoTexto, caso.raton, caso.area), caso.caja) << caso.caso;
}

TEST (VorkelLookAndFeel, TooltipBoundsMeasureTheTipInThePlainThirteenPixelFont)
{
    VorkelLookAndFeel lnf;
    const juce::Rectangle<int> pantalla (0, 0, 1920, 1080);
    const juce::Point<int> raton (400, 300);

    const juce::String corto ("Interface language");
    const auto largo = juce::String::repeatedString ("Grey: what comes in. Lilac: what comes out. ", 8);
    for (const auto& tip : { corto, largo })
    {
        // The width measured in the tooltip font, truncated to int as cajaTooltip takes it.
        const int tw = (int)ui::ancho (letraTip(), tip);
        EXPECT_EQ (lnf.getTooltipBounds (tip, raton, pantalla), ui::cajaTooltip (tw, raton, pantalla));
    }
    // The short tip fits on one line, while the long one reaches the 360 px cap and wraps.
    EXPECT_EQ (lnf.getTooltipBounds (corto, raton, pantalla).getHeight(), 27);
    EXPECT_EQ (lnf.getTooltipBounds (largo, raton, pantalla).getWidth(), 360);
    EXPECT_GT (lnf.getTooltipBounds (largo, raton, pantalla).getHeight(), 27);
}

TEST (VorkelLookAndFeel, TooltipIsAPlateBoxWithTextInTheTextColour)
{
    VorkelLookAndFeel lnf;
    constexpr int w = 200, h = 27;
    juce::Image imagen (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (imagen);
        // Six full blocks, so the pixels where the text sits are solid ink.
        lnf.drawTooltip (g, juce::String::repeatedString (juce::String::charToString (0x2588), 6), w, h);
    }
    esperaColor (imagen.getPixelAt (0, 0), ui::plate, "corner");
    esperaColor (imagen.getPixelAt (w - 1, h - 1), ui::plate, "far corner");
    // Left-aligned after an 8 px inset: the first block starts there, the right end is bare.
    esperaColor (imagen.getPixelAt (12, h / 2), ui::text, "text");
    esperaColor (imagen.getPixelAt (4, h / 2), ui::plate, "inset");
    esperaColor (imagen.getPixelAt (w - 12, h / 2), ui::plate, "after the text");
}
