/*
 * Keeps one interface language per process. It is decided lazily from a saved setting or the
 * user's locale, cached in an atomic, flipped and saved on request, and used to pick one half of
 * the two-language tooltips.
 */
#include "editor/idioma.h"

#include <atomic>

namespace
{
constexpr int kSinDecidir = -1;
constexpr int kEspanol = 0;
constexpr int kIngles = 1;
constexpr juce::juce_wchar kSeparador = 0x1f; // unit separator between the Spanish and the English text

const char* const kClaveIdioma = "lang";

// One language for every instance of the plug-in in the host process.
std::atomic<int> currentLang{ kSinDecidir };

std::function<juce::String()> fuenteIdioma;

juce::String idiomaDelUsuario() { return fuenteIdioma ? fuenteIdioma() : juce::SystemStats::getUserLanguage(); }
} // namespace

namespace ui
{
std::unique_ptr<juce::PropertiesFile> abrirAjustes()
{
    juce::PropertiesFile::Options opciones;
    opciones.applicationName = "Vorkel";
    opciones.filenameSuffix = ".settings";
    opciones.folderName = "Quorvenhaldt";
    opciones.osxLibrarySubFolder = "Application Support";
    opciones.commonToAllUsers = false;
    opciones.ignoreCaseOfKeyNames = false;
    opciones.doNotSave = false;
    opciones.millisecondsBeforeSaving = -1; // written only when asked
    opciones.storageFormat = juce::PropertiesFile::storeAsXML;
    opciones.processLock = nullptr;
    return std::make_unique<juce::PropertiesFile> (opciones);
}

bool langEn()
{
    const int decidido = currentLang.load();
    if (decidido != kSinDecidir)
        return decidido == kIngles;

    const auto ajustes = abrirAjustes();
    // The locale decides first: one starting with "es", such as es-ES, gives Spanish, and any
    // other gives English. A saved choice then overrides it, nonzero meaning English.
    bool ingles = !idiomaDelUsuario().startsWithIgnoreCase ("es");
    if (ajustes->containsKey (kClaveIdioma))
        ingles = ajustes->getIntValue (kClaveIdioma) != 0;

    currentLang.store (ingles ? kIngles : kEspanol);
    return ingles;
}

juce::String tip (const char* spanish, const char* english)
{
    return juce::String::fromUTF8 (spanish) + juce::String::charToString (kSeparador) +
           juce::String::fromUTF8 (english);
}

bool cambiaIdioma()
{
    // Reads the current language, deciding it first if needed, and stores the opposite before
    // touching the file.
    const bool ingles = !langEn();
    currentLang.store (ingles ? kIngles : kEspanol);

    // A file that cannot be written leaves the switch in force for this process only.
    const auto ajustes = abrirAjustes();
    ajustes->setValue (kClaveIdioma, ingles ? kIngles : kEspanol);
    ajustes->saveIfNeeded();
    return ingles;
}

void reiniciaIdiomaParaPruebas (std::function<juce::String()> idiomaDelUsuario)
{
    fuenteIdioma = std::move (idiomaDelUsuario);
    // Clearing the cache makes the next langEn() consult the new source and the settings file
    // again.
    currentLang.store (kSinDecidir);
}
} // namespace ui

juce::String LangTooltipWindow::getTipFor (juce::Component& component)
{
    const auto t = juce::TooltipWindow::getTipFor (component);
    // A tip built by ui::tip as "Ataque", U+001F, "Attack" yields "Attack" in English; a tip
    // without the separator is shown whole.
    const int k = t.indexOfChar (kSeparador);
    if (k < 0)
        return t;
    return ui::langEn() ? t.substring (k + 1) : t.substring (0, k);
}
