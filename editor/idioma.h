#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ui
{
// True when the interface speaks English. Decided once per process, then changed only by cambiaIdioma().
bool langEn();

// One tooltip text holding both languages: Spanish, U+001F, English. A null argument counts as empty.
juce::String tip (const char* spanish, const char* english);

// Switches the interface language and remembers it in the settings file; returns the new langEn().
bool cambiaIdioma();

// The per-user settings file, opened fresh on every call; callers use it and drop it at once.
std::unique_ptr<juce::PropertiesFile> abrirAjustes();

// Forgets the decided language, so the next langEn() decides again; an empty source reads the system's locale.
void reiniciaIdiomaParaPruebas (std::function<juce::String()> idiomaDelUsuario = {});
} // namespace ui

// Shows the half of a two-language tooltip that matches the current language.
class LangTooltipWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    juce::String getTipFor (juce::Component& component) override;
};
