/*
 * Tests the presets menu of the editor content inside a window opened on a processor, with Casa
 * setting the interface language and supplying a directory. The menu is read back through lineas,
 * and menu results go straight to resultadoPresets and chosen files to alGuardar. Each test then
 * checks the button text, the parameters, the preset folder and any modal dialog left open. espera
 * gives menus and dialogs time to appear or close.
 */
#include "editor_abierto.h"

using namespace editor_abierto;

namespace
{
// One menu row flattened for comparison.
struct Linea
{
    int id; // 0 for headers and separators
    juce::String texto;
    bool activa;
};

// Iterates only the menu's top level, as MenuItemIterator does by default. Separators are recorded
// as "---".
std::vector<Linea> lineas (const juce::PopupMenu& m)
{
    std::vector<Linea> v;
    for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
    {
        const auto& item = it.getItem();
        v.push_back ({ item.itemID, item.isSeparator ? juce::String ("---") : item.text, item.isEnabled });
    }
    return v;
}

class MenuPresets : public ::testing::Test
{
protected:
    juce::File carpeta() const { return presets::carpeta(); }

    // Declared before the processor, so it is built first and destroyed last.
    Casa casa;
    VorkelAudioProcessor p;
};
} // namespace

TEST_F (MenuPresets, ListsEverythingInTheInterfaceLanguage)
{
    const struct
    {
        const char* idioma;
        bool conArchivos;
        std::vector<Linea> esperado;
    } casos[] = {
        { "en",
          false,
          { { 0, "Factory", true },
            { 500, "Vocal, soft expander", true },
            { 501, "Noisy guitar", true },
            { 502, "Sidechain ducking", true },
            { 503, "Add punch", true },
            { 504, "Dry kick", true },
            { 505, "Clean snare", true },
            { 506, "Snare with soft hits", true },
            { 507, "Toms", true },
            { 1, "Init (default settings)", true },
            { 0, "---", true },
            { 0, "My presets", true },
            { 2, "(none yet)", false },
            { 0, "---", true },
            { 3, "Save preset...", true },
            { 4, "Open the presets folder", true } } },
        { "es",
          true,
          { { 0, juce::String::fromUTF8 ("De fábrica"), true },
            { 500, "Voz, expander suave", true },
            { 501, "Guitarra ruidosa", true },
            { 502, "Ducking por sidechain", true },
            { 503, "Dar pegada", true },
            { 504, "Bombo seco", true },
            { 505, "Tarola limpia", true },
            { 506, "Tarola con golpes suaves", true },
            { 507, "Toms", true },
            { 1, "Init (valores por defecto)", true },
            { 0, "---", true },
            { 0, "Mis presets", true },
            { 1000, "A", true },
            { 1001, "a", true },
            { 1002, "b", true },
            { 0, "---", true },
            { 3, "Guardar preset...", true },
            { 4, "Abrir la carpeta de presets", true } } },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.idioma);
        // The language is set before the window is built, whose menu texts follow it.
        Casa::idioma (c.idioma);
        if (c.conArchivos)
        {
            carpeta().createDirectory();
            // Of these four files the expected list shows only the three ending in lowercase
            // .vpreset. They are ordered A, a, b with ids from 1000.
            for (const char* nombre : { "b.vpreset", "a.vpreset", "A.vpreset", "C.VPRESET" })
                carpeta().getChildFile (nombre).replaceWithText ("<VORKEL/>");
        }
        Ventana v (p);
        auto& contenido = v.contenido();

        // Opening the real menu does not create the folder.
        v.clic (contenido.botonPresets);
        // Gives the real menu time to open before the folder is checked.
        espera (50);
        // The folder exists only when the case created it.
        EXPECT_EQ (carpeta().isDirectory(), c.conArchivos);
        juce::PopupMenu::dismissAllActiveMenus();
        espera (50);

        // Builds the menu from the folder's listing, the way the button does, but without showing
        // it.
        const auto obtenido = lineas (contenido.menuPresets (presets::lista (carpeta())));
        // ASSERT, so a length mismatch stops before indexing past either list.
        ASSERT_EQ (obtenido.size(), c.esperado.size());
        for (size_t i = 0; i < obtenido.size(); ++i)
        {
            EXPECT_EQ (obtenido[i].id, c.esperado[i].id) << i;
            EXPECT_EQ (obtenido[i].texto, c.esperado[i].texto) << i;
            EXPECT_EQ (obtenido[i].activa, c.esperado[i].activa) << i;
        }
    }
}

TEST_F (MenuPresets, AFactoryPresetShowsItsNameInTheInterfaceLanguage)
{
    for (const char* idioma : { "en", "es" })
    {
        Casa::idioma (idioma);
        Ventana v (p);
        auto& c = v.contenido();
        // Bypass set before the load, so the test can see that it survives the preset.
        pon (p, pid::bypass, 1.0f);
        // Factory result 4, which is id 504 in the listed menu: "Dry kick".
        c.resultadoPresets (VorkelContent::resultadoFabrica + 4, {}, carpeta());
        EXPECT_EQ (c.botonPresets.getButtonText(), juce::String (ui::langEn() ? "Dry kick" : "Bombo seco"));
        EXPECT_EQ (param (p, pid::modo), 0.0f);
        EXPECT_EQ (param (p, pid::bypass), 1.0f);
        // Loading a preset must leave something to undo.
        EXPECT_TRUE (c.botonDeshacer.isEnabled());

        c.resultadoPresets (VorkelContent::resultadoInit, {}, carpeta());
        EXPECT_EQ (c.botonPresets.getButtonText(), "PRESETS");
        // Init puts the mode back to 3, and the button back to its generic label.
        EXPECT_EQ (param (p, pid::modo), 3.0f);
    }
}

TEST_F (MenuPresets, AUserPresetFromTheListLoads)
{
    carpeta().createDirectory();
    const auto archivo = carpeta().getChildFile ("Voz seca.vpreset");
    // CRLF lines and a single parameter; every other parameter is expected back at its default.
    archivo.replaceWithText ("<?xml version=\"1.0\"?>\r\n<VORKEL stateVersion=\"2\">\r\n"
                             "  <PARAM id=\"umbral\" value=\"-31\"/>\r\n</VORKEL>\r\n");
    Ventana v (p);
    auto& c = v.contenido();
    // Set off its default so the reset on load can be seen.
    pon (p, pid::salida, 5.0f);
    c.resultadoPresets (VorkelContent::resultadoUsuario, presets::lista (carpeta()), carpeta());
    EXPECT_NEAR (param (p, pid::umbral), -31.0f, 1e-3);
    EXPECT_EQ (param (p, pid::salida), 0.0f); // missing from the file: its default
    EXPECT_EQ (c.botonPresets.getButtonText(), "Voz seca");

    // The list the menu was opened with: an index past it, or a dismissal, does nothing.
    c.resultadoPresets (VorkelContent::resultadoUsuario + 1, presets::lista (carpeta()), carpeta());
    c.resultadoPresets (0, {}, carpeta());
    EXPECT_EQ (c.botonPresets.getButtonText(), "Voz seca");
}

TEST_F (MenuPresets, SaveProposesThePresetNameAndAppliesTheNamingRules)
{
    Ventana v (p);
    auto& c = v.contenido();
    c.resultadoPresets (VorkelContent::resultadoGuardar, {}, carpeta());
    EXPECT_TRUE (carpeta().isDirectory());
    // The save result must leave a file chooser alive.
    ASSERT_NE (c.selectorArchivo, nullptr);

    // Without a desktop dialog tool the framework's own dialog shows, starting at the proposed file.
    espera (100);
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    // Only when the framework's own dialog is the modal one; other dialogs skip this check.
    if (auto* dialogo = dynamic_cast<juce::FileChooserDialogBox*> (modal))
    {
        juce::FileBrowserComponent* navegador = nullptr;
        // Searches the dialog's whole component tree for the file browser.
        std::function<void (juce::Component&)> busca = [&] (juce::Component& x)
        {
            if (auto* f = dynamic_cast<juce::FileBrowserComponent*> (&x))
                navegador = f;
            for (auto* hijo : x.getChildren())
                busca (*hijo);
        };
        busca (*dialogo);
        ASSERT_NE (navegador, nullptr);
        EXPECT_EQ (navegador->getSelectedFile (0), carpeta().getChildFile ("Preset.vpreset"));
        dialogo->exitModalState (0);
        espera (50);
    }

    const struct
    {
        const char* escrito;
        const char* guardado;
        const char* nombre;
    } casos[] = {
        { "Mine", "Mine.vpreset", "Mine" },
        { "my.preset", "my.vpreset", "my" },
        { "Kick.VPRESET", "Kick.VPRESET", "Kick" },
    };
    // The chosen name gets .vpreset added, a different extension replaced, and an uppercase
    // .VPRESET kept. The button shows the name without its extension.
    for (const auto& k : casos)
    {
        c.alGuardar (carpeta().getChildFile (k.escrito));
        EXPECT_TRUE (carpeta().getChildFile (k.guardado).existsAsFile()) << k.escrito;
        EXPECT_EQ (c.botonPresets.getButtonText(), k.nombre);
    }
    // After "Kick" was saved, the proposed file is Kick.vpreset.
    EXPECT_EQ (presets::propuesto (carpeta(), p.nombrePreset()), carpeta().getChildFile ("Kick.vpreset"));

    // A cancelled dialog changes nothing.
    c.alGuardar ({});
    EXPECT_EQ (c.botonPresets.getButtonText(), "Kick");
}

TEST_F (MenuPresets, AFailedSaveKeepsTheNameAndSaysSo)
{
    Ventana v (p);
    auto& c = v.contenido();
    p.estado.state.setProperty ("presetName", "Antes", nullptr);
    const auto estorbo = casa.dir.getChildFile ("estorbo");
    // A plain file where a folder should be, so saving inside it fails.
    estorbo.replaceWithText ("a file where a folder should be");

    c.alGuardar (estorbo.getChildFile ("Nuevo"));
    EXPECT_EQ (c.botonPresets.getButtonText(), "Antes");
    espera (50);
    // The failure has to leave an alert window modal, whose name mentions saving a preset.
    auto* aviso = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (aviso, nullptr);
    EXPECT_TRUE (aviso->getName().contains ("Save preset"));
    aviso->exitModalState (0);
    espera (50);
}
