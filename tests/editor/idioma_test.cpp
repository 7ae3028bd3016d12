/*
 * Tests how the interface language is decided, switched and stored, and how the tooltip window
 * picks its half of a two-language tip. The Idioma fixture points HOME at an empty temporary
 * folder through VariableDeEntorno and resets the decision with a fixed locale function, so each
 * test starts undecided and without a settings file; its destructor resets the decision before
 * restoring HOME and deleting the folder. Tests write or read the lang value of the settings file
 * under that home, and ConTooltip puts a button with a tooltip on screen, in the foreground, for
 * the tooltip tests.
 */
#include "editor/idioma.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
// The single 0x1f character that ui::tip puts between the Spanish half and the English half.
const juce::String kSeparador = juce::String::charToString (0x1f);

// A locale function that always answers the given code, for reiniciaIdiomaParaPruebas.
std::function<juce::String()> localeFijo (const juce::String& codigo)
{
    return [codigo] { return codigo; };
}

// Restores an environment variable as it was when the test began.
class VariableDeEntorno
{
public:
    // Saves the variable's current value, or its absence, then overwrites it; the destructor puts
    // the value back or unsets the variable.
    VariableDeEntorno (const char* nombre, const juce::String& valor)
        : nombreVariable (nombre)
    {
        if (const char* previo = std::getenv (nombre))
            valorPrevio = previo;
        setenv (nombre, valor.toRawUTF8(), 1);
    }

    ~VariableDeEntorno()
    {
        if (valorPrevio)
            setenv (nombreVariable, valorPrevio->c_str(), 1);
        else
            unsetenv (nombreVariable);
    }

private:
    const char* nombreVariable;
    // Empty when the variable was not set, so restoring means unsetting it.
    std::optional<std::string> valorPrevio;
};

// Each test gets a home of its own, with no settings file, and an undecided language.
class Idioma : public ::testing::Test
{
protected:
    Idioma()
        : casa (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vorkel_casa", ""))
    {
        casa.createDirectory();
        // Emplaced once the folder exists, and reset in the destructor before the folder is
        // deleted.
        home.emplace ("HOME", casa.getFullPathName());
        // English until a test decides otherwise.
        ui::reiniciaIdiomaParaPruebas (localeFijo ("en"));
    }

    ~Idioma() override
    {
        // Reset first, so no decision taken under this test's home survives into the next test.
        ui::reiniciaIdiomaParaPruebas();
        home.reset();
        casa.deleteRecursively();
    }

    juce::File ajustes() const { return casa.getChildFile ("Quorvenhaldt").getChildFile ("Vorkel.settings"); }

    void escribeLang (const juce::String& valor) const
    {
        ajustes().getParentDirectory().createDirectory();
        // Replaces the whole file with a PROPERTIES document holding only the lang VALUE, written
        // as given, so text that is not a number can be tried too.
        ajustes().replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"lang\" val=\"" + valor +
            "\"/>\n</PROPERTIES>\n");
    }

    // The "val" of the VALUE named "lang", or nothing when the file has none.
    std::optional<juce::String> langEnArchivo() const
    {
        const auto raiz = juce::XmlDocument::parse (ajustes());
        // A missing, unparsable or non-PROPERTIES file yields nothing, and so does one without a
        // lang VALUE.
        if (raiz == nullptr || !raiz->hasTagName ("PROPERTIES"))
            return std::nullopt;
        for (auto* valor : raiz->getChildWithTagNameIterator ("VALUE"))
            if (valor->getStringAttribute ("name") == "lang")
                return valor->getStringAttribute ("val");
        return std::nullopt;
    }

    juce::File casa;
    std::optional<VariableDeEntorno> home;
};

// A component on screen with a tooltip, in a process that is the foreground application.
class ConTooltip
{
public:
    explicit ConTooltip (const juce::String& tooltip)
    {
        ventana.setBounds (100, 100, 200, 100);
        boton.setBounds (10, 10, 80, 24);
        boton.setTooltip (tooltip);
        ventana.addAndMakeVisible (boton);
        ventana.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        ventana.setVisible (true);

        // Grabs focus and pumps messages up to 200 times, 10 ms each, until the process is in the
        // foreground; the tests assert that afterwards.
        for (int intento = 0; intento < 200 && !juce::Process::isForegroundProcess(); ++intento)
        {
            if (auto* peer = ventana.getPeer())
                peer->grabFocus();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    }

    juce::Component ventana;
    juce::TextButton boton;
    // Declared after ventana, so it is built after the window and destroyed before it; 600 is the
    // delay before a tip appears.
    LangTooltipWindow tips{ &ventana, 600 };
};
} // namespace

TEST_F (Idioma, WithoutSettingsTheLocaleDecidesSpanishOnlyForEs)
{
    const struct
    {
        const char* codigo;
        bool ingles;
    } casos[] = {
        { "es", false }, { "ES", false }, { "es_MX", false }, { "en", true }, { "", true }, { "de", true },
    };
    // Only codes beginning with es, in either case, give Spanish; empty and other languages give
    // English.
    for (const auto& caso : casos)
    {
        ui::reiniciaIdiomaParaPruebas (localeFijo (caso.codigo));
        EXPECT_EQ (ui::langEn(), caso.ingles) << "locale \"" << caso.codigo << "\"";
    }
    EXPECT_FALSE (ajustes().exists()) << "deciding writes nothing";
}

TEST_F (Idioma, TheCLocaleOfTheSystemReadsAsEnglish)
{
    // LC_ALL set to C and no locale function, so the system locale itself is read, and it counts
    // as English.
    const VariableDeEntorno todo ("LC_ALL", "C");
    ui::reiniciaIdiomaParaPruebas();
    EXPECT_TRUE (ui::langEn());
}

TEST_F (Idioma, LangInTheSettingsFileOverridesTheLocale)
{
    const struct
    {
        const char* codigo;
        const char* lang;
        bool ingles;
    } casos[] = {
        { "en", "0", false },   { "es", "1", true },
        { "es", "7", true },    { "en", "abc", false }, // no number reads as 0
        { "es", "1abc", true },                         // leading digits count
    };
    // lang 0 gives Spanish and any other number English; text without leading digits reads as 0
    // and leading digits are used, so 1abc is 1. The file beats the locale in every row.
    for (const auto& caso : casos)
    {
        escribeLang (caso.lang);
        ui::reiniciaIdiomaParaPruebas (localeFijo (caso.codigo));
        EXPECT_EQ (ui::langEn(), caso.ingles) << "locale " << caso.codigo << ", lang " << caso.lang;
    }
}

TEST_F (Idioma, ASettingsFileWithoutLangLeavesTheLocale)
{
    ajustes().getParentDirectory().createDirectory();
    ajustes().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                               "  <VALUE name=\"otra\" val=\"1\"/>\n</PROPERTIES>\n");
    ui::reiniciaIdiomaParaPruebas (localeFijo ("es"));
    EXPECT_FALSE (ui::langEn());

    // An unparsable file is ignored as well, leaving the Spanish locale to decide.
    ajustes().replaceWithText ("not xml at all");
    ui::reiniciaIdiomaParaPruebas (localeFijo ("es"));
    EXPECT_FALSE (ui::langEn());
}

TEST_F (Idioma, TheDecisionIsTakenOnceAndKept)
{
    // The first call decides; writing the file afterwards does not change that.
    EXPECT_TRUE (ui::langEn());
    escribeLang ("0");
    EXPECT_TRUE (ui::langEn()) << "the file is read only when the language is undecided";
}

TEST_F (Idioma, SwitchFlipsTheLanguageAndWritesLangToTheFile)
{
    ASSERT_TRUE (ui::langEn());

    // cambiaIdioma returns the new langEn value and writes it as lang, 0 for Spanish and 1 for
    // English.
    EXPECT_FALSE (ui::cambiaIdioma());
    EXPECT_FALSE (ui::langEn());
    ASSERT_TRUE (ajustes().existsAsFile());
    EXPECT_EQ (langEnArchivo(), juce::String ("0"));

    EXPECT_TRUE (ui::cambiaIdioma());
    EXPECT_TRUE (ui::langEn());
    EXPECT_EQ (langEnArchivo(), juce::String ("1"));

    // The next process under the English locale starts in Spanish after switching to it.
    ui::cambiaIdioma();
    // The reset reads the file just written, lang 0, so Spanish wins over the English locale.
    ui::reiniciaIdiomaParaPruebas (localeFijo ("en"));
    EXPECT_FALSE (ui::langEn());
}

TEST_F (Idioma, AnUnwritableFileDoesNotStopTheSwitch)
{
    // The settings folder cannot be created where a plain file stands.
    ASSERT_TRUE (casa.getChildFile ("Quorvenhaldt").replaceWithText ("in the way"));

    // The write fails, yet the flip still happens and returns false, and no file appears.
    EXPECT_FALSE (ui::cambiaIdioma());
    EXPECT_FALSE (ui::langEn());
    EXPECT_FALSE (ajustes().exists());

    EXPECT_TRUE (ui::cambiaIdioma());
    EXPECT_TRUE (ui::langEn());
}

TEST (Tip, JoinsSpanishAndEnglishAroundTheUnitSeparator)
{
    EXPECT_EQ (ui::tip ("Idioma de la interfaz", "Interface language"),
               "Idioma de la interfaz" + kSeparador + "Interface language");
    // A null half counts as empty, so the separator stays at the start or the end.
    EXPECT_EQ (ui::tip (nullptr, "Close"), kSeparador + "Close");
    EXPECT_EQ (ui::tip ("Cerrar", nullptr), "Cerrar" + kSeparador);

    // The texts are UTF-8.
    const auto senal = ui::tip ("Deja pasar la señal", "Lets the signal through");
    // The Spanish half equals the text rebuilt with a single character for the accented letter, so
    // the literal was read as UTF-8.
    EXPECT_EQ (senal.upToFirstOccurrenceOf (kSeparador, false, false),
               "Deja pasar la se" + juce::String::charToString (0xf1) + "al");
}

TEST_F (Idioma, TooltipWindowShowsTheHalfOfTheCurrentLanguage)
{
    const struct
    {
        juce::String tooltip;
        const char* espanol;
        const char* ingles;
    } casos[] = {
        { ui::tip ("Idioma de la interfaz", "Interface language"), "Idioma de la interfaz", "Interface language" },
        { "DELTA", "DELTA", "DELTA" },
        { "A" + kSeparador + "B" + kSeparador + "C", "A",
          "B\x1f"
          "C" }, // only the first separator counts
        { ui::tip ("", "Only English"), "", "Only English" },
    };
    for (const auto& caso : casos)
    {
        // One window for each row; both languages are checked in it after resetting the decision.
        ConTooltip pantalla (caso.tooltip);
        ASSERT_TRUE (juce::Process::isForegroundProcess());

        for (bool ingles : { true, false })
        {
            ui::reiniciaIdiomaParaPruebas (localeFijo (ingles ? "en" : "es"));
            // Only the first separator splits; a tip with none shows whole in both languages, and
            // an empty Spanish half shows empty.
            EXPECT_EQ (pantalla.tips.getTipFor (pantalla.boton), juce::String (ingles ? caso.ingles : caso.espanol))
                << (ingles ? "English" : "Spanish");
        }
    }

    // A switch shows the other half at once.
    ConTooltip pantalla (ui::tip ("Hola", "Hello"));
    ui::reiniciaIdiomaParaPruebas (localeFijo ("en"));
    EXPECT_EQ (pantalla.tips.getTipFor (pantalla.boton), juce::String ("Hello"));
    // cambiaIdioma flips the decision and getTipFor follows it at once, with no window rebuilt.
    ui::cambiaIdioma();
    EXPECT_EQ (pantalla.tips.getTipFor (pantalla.boton), juce::String ("Hola"));
}

TEST_F (Idioma, NoTooltipWhileAButtonIsHeldOrAModalWindowBlocks)
{
    ConTooltip pantalla (ui::tip ("Hola", "Hello"));
    ASSERT_TRUE (juce::Process::isForegroundProcess());
    ASSERT_EQ (pantalla.tips.getTipFor (pantalla.boton), juce::String ("Hello"));

    // currentModifiers is global, so it is saved and restored to keep the held button from lasting
    // past this check.
    const auto modificadores = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (pantalla.tips.getTipFor (pantalla.boton), juce::String());
    juce::ModifierKeys::currentModifiers = modificadores;

    juce::Component modal;
    modal.setBounds (400, 100, 100, 100);
    modal.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    modal.setVisible (true);
    // While a modal component is active getTipFor returns empty; leaving the modal state brings
    // the tip back.
    modal.enterModalState (false);
    EXPECT_EQ (pantalla.tips.getTipFor (pantalla.boton), juce::String());
    modal.exitModalState (0);
    EXPECT_EQ (pantalla.tips.getTipFor (pantalla.boton), juce::String ("Hello"));
}
