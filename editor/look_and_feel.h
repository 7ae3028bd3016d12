#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// Where a tooltip box goes for a tip whose one-line text is anchoTexto px wide.
juce::Rectangle<int> cajaTooltip (int anchoTexto, juce::Point<int> raton, juce::Rectangle<int> area);
} // namespace ui

// The editor's buttons, menus, text editors, alert windows and tooltips in the palette of the ui vocabulary.
class VorkelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VorkelLookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
};
