#include "editor/look_and_feel.h"

#include "editor/ui.h"

#include <cwctype>

namespace
{
constexpr float kEsquinaBoton = 4.0f;        // px, corner size of a button face
constexpr int kMargenCara = 1;               // px left around a button face
constexpr float kAlfaAcentoInactivo = 0.35f; // alpha of a disabled button that is on
constexpr float kAlfaPlacaInactiva = 0.5f;   // alpha of a disabled button that is off
constexpr float kBrilloEncima = 0.15f;       // brightening of an off button under the mouse or pressed

constexpr float kAltoTexto = 11.0f;          // px, button text
constexpr float kAltoSimbolo = 16.0f;        // px, a button showing one symbol (the undo arrows)
constexpr float kAltoChico = 9.5f;           // px, small option buttons
constexpr float kAltoMenu = 13.0f;           // px, popup menu items
constexpr int kSangriaTexto = 4;             // px on each side of a button text
constexpr float kEscalaMinima = 0.7f;        // narrowest horizontal squeeze of a button text
constexpr float kAlfaTextoOnInactivo = 0.9f; // alpha of the text of a disabled button that is on
constexpr float kAlfaTextoOffInactivo = 0.45f;

constexpr float kAltoTip = 13.0f;    // px, tooltip text
constexpr int kAnchoMaxTip = 360;    // px, widest tooltip box
constexpr int kHolguraTip = 18;      // px added to the text width
constexpr int kTextoPorLinea = 340;  // px of one-line text per wrapped line
constexpr int kAltoLineaTip = 17;    // px per extra line
constexpr int kAltoTipUnaLinea = 27; // px, a one-line box
constexpr int kDesvioTipX = 12;      // px right of the mouse
constexpr int kDesvioTipY = 18;      // px below the mouse
constexpr int kSangriaTipX = 8;      // px
constexpr int kSangriaTipY = 4;      // px
constexpr int kLineasMaxTip = 4;

const juce::Identifier kAcento{ "accent" };
const juce::Identifier kChico{ "chico" };

juce::Font letraTooltip() { return ui::FontOptions (kAltoTip).withStyle ("Regular"); }
} // namespace

namespace ui
{
juce::Rectangle<int> cajaTooltip (int anchoTexto, juce::Point<int> raton, juce::Rectangle<int> area)
{
    const int w = juce::jmin (anchoTexto + kHolguraTip, kAnchoMaxTip);
    const int h = kAltoLineaTip * (anchoTexto / kTextoPorLinea) + kAltoTipUnaLinea;

    const int x = juce::jlimit (area.getX(), area.getX() + juce::jmax (area.getWidth() - w, 0), raton.x + kDesvioTipX);
    const int y = juce::jlimit (area.getY(), area.getY() + juce::jmax (area.getHeight() - h, 0), raton.y + kDesvioTipY);
    return { x, y, juce::jmin (w, area.getWidth()), juce::jmin (h, area.getHeight()) };
}
} // namespace ui

VorkelLookAndFeel::VorkelLookAndFeel()
{
    setColour (juce::TextButton::textColourOffId, ui::textDim);
    setColour (juce::PopupMenu::backgroundColourId, ui::plate);
    setColour (juce::PopupMenu::textColourId, ui::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, ui::pass);
    setColour (juce::PopupMenu::highlightedTextColourId, ui::onPass);
    setColour (juce::PopupMenu::headerTextColourId, ui::textDim);
    setColour (juce::TextEditor::backgroundColourId, ui::plate);
    setColour (juce::TextEditor::textColourId, ui::text);
    setColour (juce::TextEditor::outlineColourId, ui::plate);
    setColour (juce::TextEditor::focusedOutlineColourId, ui::pass);
    setColour (juce::CaretComponent::caretColourId, ui::text);
    setColour (juce::AlertWindow::backgroundColourId, ui::panel);
    setColour (juce::AlertWindow::textColourId, ui::text);
    setColour (juce::AlertWindow::outlineColourId, ui::plate);
}

void VorkelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto cara = button.getLocalBounds().reduced (kMargenCara).toFloat();
    const auto acento =
        juce::Colour::fromString (button.getProperties().getWithDefault (kAcento, ui::pass.toString()).toString());

    juce::Colour relleno;
    if (button.getToggleState())
        relleno = button.isEnabled() ? acento : acento.withAlpha (kAlfaAcentoInactivo);
    else if (!button.isEnabled())
        relleno = ui::plate.withAlpha (kAlfaPlacaInactiva);
    else if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        relleno = ui::plate.brighter (kBrilloEncima);
    else
        relleno = ui::plate;

    g.setColour (relleno);
    g.fillRoundedRectangle (cara, kEsquinaBoton);
}

juce::Font VorkelLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    if (button.getProperties().contains (kChico))
        return ui::bold (kAltoChico);

    const auto texto = button.getButtonText();
    if (texto.length() == 1 && !std::iswalpha ((wint_t)texto[0]))
        return ui::bold (kAltoSimbolo);

    return ui::bold (kAltoTexto);
}

void VorkelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                                        bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    const bool encendido = button.getToggleState();
    if (!button.isEnabled())
        g.setColour (ui::textDim.withAlpha (encendido ? kAlfaTextoOnInactivo : kAlfaTextoOffInactivo));
    else if (encendido)
        g.setColour (ui::onPass);
    else if (shouldDrawButtonAsHighlighted)
        g.setColour (ui::text);
    else
        g.setColour (button.findColour (juce::TextButton::textColourOffId));

    const juce::Rectangle<int> caja (kSangriaTexto, 0, juce::jmax (button.getWidth() - 2 * kSangriaTexto, 0),
                                     juce::jmax (button.getHeight(), 0));
    g.drawFittedText (button.getButtonText(), caja, juce::Justification::centred, 1, kEscalaMinima);
}

juce::Font VorkelLookAndFeel::getPopupMenuFont() { return ui::bold (kAltoMenu); }

juce::Rectangle<int> VorkelLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    return ui::cajaTooltip ((int)ui::ancho (letraTooltip(), tipText), screenPos, parentArea);
}

void VorkelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (ui::plate);

    g.setColour (ui::text);
    g.setFont (letraTooltip());
    const juce::Rectangle<int> caja (kSangriaTipX, kSangriaTipY, juce::jmax (width - 2 * kSangriaTipX, 0),
                                     juce::jmax (height - 2 * kSangriaTipY, 0));
    g.drawFittedText (text, caja, juce::Justification::centredLeft, kLineasMaxTip);
}
