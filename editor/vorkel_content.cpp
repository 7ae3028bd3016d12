/*
 * Builds the editor's content and keeps it in step with the processor. The constructor creates the
 * views, knobs and buttons, links the toggle buttons to parameters and seeds the state used to
 * detect changes. A timer then calls refresh() every kRefrescoMs: it drains the processor's column
 * queue into historia, moves the curve's dot and the band readings, repaints the three views only
 * when columns arrived or a displayed parameter moved, and calls updateButtons() to match toggles,
 * visibility, the advanced panel and the warning text to the parameters. The preset menu, the save
 * dialog and the about box all answer asynchronously through SafePointer guards.
 */
#include "editor/vorkel_content.h"

#include "editor/ui.h"

namespace
{
// Delay, in ms, handed to the tooltip window built in the constructor.
constexpr int kRetrasoTooltipMs = 600;
constexpr float kCaidaNivelDb = 1.5f; // dB the curve's dot falls per refresh that brings columns
// Starting value for the per-tick detector peak, so any column that arrives raises it.
constexpr float kSilencioDb = -120.0f;

const juce::Rectangle<int> kEmblema{ 14, 10, 30, 30 };
const juce::Rectangle<int> kMarca{ 52, 8, 134, 34 };
const juce::Rectangle<int> kLema{ 190, 8, 114, 34 };
const juce::Rectangle<float> kTira{ 14.0f, 416.0f, 872.0f, 110.0f }; // behind the knobs and the side buttons
constexpr float kEsquinaTira = 6.0f;
// mouseDown tests this zone only for presses on this component itself, so a click on a child
// button inside it does not open the about box.
const juce::Rectangle<int> kZonaAcercaDe{ 14, 8, 170, 34 }; // the emblem and the wordmark

// The mode buttons' places: x = 14 + 84 i.
constexpr int kModoX = 14, kModoPaso = 84, kModoY = 48, kModoAncho = 82, kModoAlto = 26;
// The four main knobs' places: x = 37 + 156 i.
constexpr int kPerillaX = 37, kPerillaPaso = 156, kPerillaY = 421, kPerillaAncho = 110, kPerillaAlto = 100;

// Indexed by mode number, in the same order as botonesModo; each of these arrays needs at least as
// many entries as botonesModo, because the constructor and retranslate() index them up to its
// size.
const char* const kModosEn[] = { "KICK", "SNARE", "TOMS", "GENERAL" };
const char* const kModosEs[] = { "BOMBO", "TAROLA", "TOMS", "GENERAL" };
const char* const kTipsModoEs[] = {
    "Para bombo: abre con sus golpes y cierra por bandas.",
    "Para tarola: abre con sus golpes, deja fuera el bombo sangrado y cierra por bandas.",
    "Para toms: abre con sus golpes y cierra por bandas.",
    "Para cualquier fuente: función, tiempos y curva a mano.",
};
const char* const kTipsModoEn[] = {
    "For kick: its hits open it and it closes band by band.",
    "For snare: its hits open it, kick bleed stays out, and it closes band by band.",
    "For toms: their hits open it and it closes band by band.",
    "For any source: function, times and curve by hand.",
};

// Index of the GENERAL entry in the mode arrays and the value of pid::modo that selects it.
constexpr int kModoGeneral = 3;
// Values of pid::funcion compared in updateButtons(): DUCK enables the missing-sidechain warning
// and BOOST swaps REDUCTION for BOOST.
constexpr int kFuncionDuck = 1, kFuncionBoost = 2;

// Literals containing non-ASCII characters such as the middle dot, the arrows or Ñ go through here
// so they are decoded as UTF-8 rather than read as plain ASCII.
juce::String utf8 (const char* texto) { return juce::String::fromUTF8 (texto); }

// Truncates the parameter's float value to an int, so a mode of 3.0 reads as 3.
int entero (const VorkelAudioProcessor& p, const juce::String& id) { return (int)param (p, id); }
// A switch-like parameter counts as on from 0.5 upwards.
bool encendido (const VorkelAudioProcessor& p, const juce::String& id) { return param (p, id) >= 0.5f; }
} // namespace

// historia is declared before visor and curva in the class, so it is already constructed when they
// receive a reference to it; reordering those members would hand them an unbuilt object.
VorkelContent::VorkelContent (VorkelAudioProcessor& processor)
    : procesador (processor)
    , tooltips (this, kRetrasoTooltipMs)
    , visor (processor, historia)
    , curva (processor, historia)
    , tachuelas (processor)
    , umbral (
          processor, pid::umbral, "UMBRAL", "THRESHOLD", [] (double v) { return ui::dbText (v); },
          "Donde actúa. GATE baja lo que queda por debajo; DUCK baja lo que pasa por encima; SUBIR sube lo que "
          "pasa por encima.",
          "Where it acts. GATE lowers what stays below it; DUCK lowers what goes over it; BOOST raises what goes "
          "over it.")
    , reduccion (
          processor, pid::reduccion, "REDUCCIÓN", "REDUCTION", [] (double v) { return ui::dbText (v); },
          "Lo más que baja la señal en GATE y en DUCK. Al mínimo es silencio real. En SUBIR, su sitio lo ocupa "
          "SUBIDA.",
          "The most the signal goes down in GATE and DUCK. At the bottom it is true silence. In BOOST, BOOST "
          "takes its place.")
    , subida (
          processor, pid::subida, "SUBIDA", "BOOST", [] (double v) { return ui::fmtNum (v, 1, true) + " dB"; },
          "En SUBIR, lo más que sube la señal sobre el umbral.",
          "In BOOST, the most the signal rises above the threshold.")
    , sangrado (
          processor, pid::sangrado, "SANGRADO", "BLEED", [] (double v) { return ui::fmtNum (v, 0, false) + " %"; },
          "Cuánto antes cierran los agudos que los graves en la caída. Solo en los modos de batería.",
          "How much sooner the highs close than the lows during the decay. Drum modes only.")
    , largo (
          processor, pid::largo, "LARGO", "LENGTH", [] (double v) { return ui::fmtNum (v, 0, false) + " ms"; },
          "Duración de la caída tras cada golpe. Solo en los modos de batería.",
          "Length of the decay after each hit. Drum modes only.")
    , panelAvanzado (processor)
{
    visor.setComponentID ("visor");
    visor.setTooltip (ui::tip (
        "Gris: lo que entra. Lila: lo que sale. Línea fina, con sidechain o su EQ: lo que oye el detector. Arrastra "
        "la línea de UMBRAL para mover el nivel de apertura y la etiqueta TOL para separar la TOLERANCIA. Abajo, "
        "cuánto se baja en cada instante: arrastra su línea para cambiar la REDUCCIÓN.",
        "Grey: what comes in. Lilac: what comes out. Thin line, with sidechain or its EQ: what the detector hears. "
        "Drag the THRESHOLD line to move the opening level and the TOL tag to pull TOLERANCE apart. Below, how much "
        "is lowered at each moment: drag its line to change the REDUCTION."));
    tachuelas.setTooltip (ui::tip (
        "Una columna por banda, de graves a agudos. Lila: lo que pasa. Se apagan de abajo arriba a medida que la "
        "banda cierra, hasta REDUCCIÓN. Debajo, los dB de cada banda ahora.",
        "One column per band, from lows to highs. Lilac: what passes. They go out from the bottom up as the band "
        "closes, down to REDUCTION. Below, the dB of each band right now."));

    botonA.setButtonText ("A");
    botonB.setButtonText ("B");
    botonDeshacer.setButtonText (juce::String::charToString (0x21b6));
    botonRehacer.setButtonText (juce::String::charToString (0x21b7));
    botonDelta.setButtonText ("DELTA");
    botonBypass.setButtonText ("BYPASS");
    botonSidechain.setButtonText ("SIDECHAIN");

    // Cleared again in the destructor before lnf is destroyed.
    setLookAndFeel (&lnf);
    emblema = ui::loadEmblem (false);

    // These start visible; the ones added below start hidden, and updateButtons() decides what
    // shows.
    for (auto* c : std::initializer_list<juce::Component*>{ &visor, &curva, &umbral, &reduccion, &sangrado, &largo })
        addAndMakeVisible (c);
    // subida shares reduccion's bounds and tachuelas shares curva's, so only one of each pair
    // should be visible at a time.
    for (auto* c : std::initializer_list<juce::Component*>{ &subida, &tachuelas, &panelAvanzado })
        addChildComponent (c);
    curva.setTooltip (ui::tip ("La curva de la función: abajo lo que entra, a la izquierda lo que sale. El punto es "
                               "el nivel de ahora.",
                               "The curve of the function: what comes in along the bottom, what comes out on the "
                               "left. The dot is the level now."));

    for (int i = 0; i < (int)botonesModo.size(); ++i)
    {
        auto& b = botonesModo[(size_t)i];
        b.setTooltip (ui::tip (kTipsModoEs[i], kTipsModoEn[i]));
        // i is captured by value, so each button selects its own mode.
        b.onClick = [this, i] { seleccionaModo (i); };
        addAndMakeVisible (b);
    }

    // The attachments are held in members, so each button stays linked to its parameter for the
    // editor's whole life.
    auto& estado = procesador.estado;
    botonDelta.setClickingTogglesState (true);
    botonDelta.setTooltip (
        ui::tip ("DELTA: escuchar solo lo que Vorkel quita.", "DELTA: listen only to what Vorkel takes away."));
    adjuntoDelta = AdjuntoBoton::crea (estado, pid::delta, botonDelta);
    botonBypass.setClickingTogglesState (true);
    botonBypass.setTooltip (ui::tip ("Deja pasar la señal sin tocarla, con la misma latencia.",
                                     "Lets the signal through untouched, with the same latency."));
    adjuntoBypass = AdjuntoBoton::crea (estado, pid::bypass, botonBypass);
    botonSidechain.setClickingTogglesState (true);
    botonSidechain.setTooltip (ui::tip (
        "Apagado: escucha la propia señal. Encendido: escucha la entrada de sidechain. Sin nada conectado, avisa en "
        "rojo y usa la propia señal. Conectada pero muda 2 s con la pista sonando, avisa en rojo y sigue escuchando "
        "ese silencio.",
        "Off: it listens to its own signal. On: it listens to the sidechain input. With nothing connected, it warns "
        "in red and uses its own signal. Connected but silent for 2 s while the track plays, it warns in red and keeps "
        "listening to that silence."));
    adjuntoSidechain = AdjuntoBoton::crea (estado, pid::externo, botonSidechain);

    botonIdioma.setTooltip (ui::tip ("Idioma de la interfaz", "Interface language"));
    botonIdioma.onClick = [this] { cambiaIdioma(); };

    botonPresets.setTooltip (ui::tip ("Presets: los de fábrica, Init, los tuyos, guardar y abrir la carpeta.",
                                      "Presets: factory ones, Init, yours, save and open the folder."));
    botonPresets.onClick = [this] { showPresetMenu(); };
    botonA.setTooltip (ui::tip ("Ajuste A (para comparar con B)", "Setting A (to compare with B)"));
    // Updates the toggles and repaints at once instead of waiting for the next timer tick.
    botonA.onClick = [this]
    {
        procesador.seleccionarAB (0);
        updateButtons();
        repaint();
    };
    botonB.setTooltip (ui::tip ("Ajuste B: empieza como A", "Setting B: starts as A"));
    botonB.onClick = [this]
    {
        procesador.seleccionarAB (1);
        updateButtons();
        repaint();
    };
    botonDeshacer.setTooltip (ui::tip ("Deshacer (Ctrl + Z)", "Undo (Ctrl + Z)"));
    // The undo and redo buttons' enabled states catch up on the next tick, since refresh() calls
    // updateButtons() every time.
    botonDeshacer.onClick = [this] { procesador.historial.undo(); };
    botonRehacer.setTooltip (ui::tip ("Rehacer (Ctrl + Y)", "Redo (Ctrl + Y)"));
    botonRehacer.onClick = [this] { procesador.historial.redo(); };

    botonSuaves.setClickingTogglesState (true);
    adjuntoSuaves = AdjuntoBoton::crea (estado, pid::suaves, botonSuaves);
    botonSuaves.setTooltip (
        ui::tip ("Deja pasar los golpes flojos del propio instrumento. Solo en los modos de batería.",
                 "Lets the instrument's own soft hits through. Drum modes only."));
    // Only the processor's flag is flipped here; sigueVista() then shows or hides the panel to
    // match it.
    botonAvanzado.onClick = [this]
    {
        procesador.avanzado = !procesador.avanzado;
        sigueVista();
    };
    botonAvanzado.setTooltip (ui::tip ("Abre los tiempos, la curva, el detector y la EQ del sidechain.",
                                       "Opens the times, the curve, the detector and the sidechain EQ."));

    for (auto* b : { &botonPresets, &botonA, &botonB, &botonDeshacer, &botonRehacer, &botonDelta, &botonBypass,
                     &botonIdioma, &botonSidechain, &botonSuaves, &botonAvanzado })
        addAndMakeVisible (b);

    // Without keyboard focus keyPressed() would never see the undo and redo shortcuts.
    setWantsKeyboardFocus (true);
    // Every press anywhere in the editor begins its own undo step.
    addMouseListener (this, true);

    // Seeded with the current values, so the first tick repaints only if columns arrive or a
    // setting moves after construction.
    ajustesPrevios = ajustesVisor();
    retranslate();
    updateButtons();
    startTimer (kRefrescoMs);
}

VorkelContent::~VorkelContent()
{
    // The timer is stopped first so refresh() cannot run on a half-destroyed editor. The about box
    // uses lnf as its look and feel, and it and the file chooser are released before the look and
    // feel is detached.
    stopTimer();
    acercaDe.reset();
    selectorArchivo.reset();
    setLookAndFeel (nullptr);
}

void VorkelContent::timerCallback() { refresh(); }

// Fixed design coordinates within the 900 px width, with 14 px margins, so 14 + 872 = 886. The
// mode buttons land at x = 14, 98, 182 and 266, each 82 wide with 2 px gaps; the knobs land at x =
// 37, 193, 349 and 505.
void VorkelContent::resized()
{
    botonPresets.setBounds (312, 14, 118, 22);
    botonA.setBounds (438, 14, 24, 22);
    botonB.setBounds (464, 14, 24, 22);
    botonDeshacer.setBounds (496, 14, 24, 22);
    botonRehacer.setBounds (522, 14, 24, 22);
    botonDelta.setBounds (556, 14, 60, 22);
    botonBypass.setBounds (620, 14, 68, 22);
    botonIdioma.setBounds (850, 14, 36, 22);
    for (int i = 0; i < (int)botonesModo.size(); ++i)
        botonesModo[(size_t)i].setBounds (kModoX + kModoPaso * i, kModoY, kModoAncho, kModoAlto);
    botonSidechain.setBounds (782, 48, 104, 26);
    visor.setBounds (14, 82, 626, 326);
    curva.setBounds (648, 82, 238, 326);
    tachuelas.setBounds (curva.getBounds());
    int i = 0;
    for (auto* k : { &umbral, &reduccion, &sangrado, &largo })
        k->setBounds (kPerillaX + kPerillaPaso * i++, kPerillaY, kPerillaAncho, kPerillaAlto);
    subida.setBounds (reduccion.getBounds());
    botonSuaves.setBounds (692, 436, 150, 30);
    botonAvanzado.setBounds (692, 474, 150, 30);
    // The panel spans y 534 to 786, below kAlto, so it only fits when the content is kAltoAvanzado
    // tall.
    panelAvanzado.setBounds (14, 534, 872, 252);
}

void VorkelContent::paint (juce::Graphics& g)
{
    g.fillAll (ui::bg);
    if (emblema != nullptr)
        emblema->drawWithin (g, kEmblema.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (ui::text);
    g.setFont (ui::FontOptions (22.0f).withStyle ("Bold").withKerningFactor (0.2f));
    g.drawText ("VORKEL", kMarca, juce::Justification::centredLeft, true);
    g.setColour (ui::textDim);
    g.setFont (ui::bold (10));
    g.drawText (utf8 ("GATE · EXPANDER"), kLema, juce::Justification::centredLeft, true);

    g.setColour (ui::panel);
    g.fillRoundedRectangle (kTira, kEsquinaTira);

    // The warning is right-aligned in the strip ending 8 px left of the sidechain button, the same
    // strip updateButtons() repaints when the warning changes; the width is clamped so it never
    // goes negative.
    if (aviso != sinAviso)
    {
        const bool en = ui::langEn();
        g.setColour (aviso == avisoSinSenal ? ui::warn : ui::textDim);
        g.setFont (ui::bold (10));
        const auto texto = aviso == avisoSinSenal
                               ? (en ? "NO SIGNAL ARRIVING" : "NO LLEGA SEÑAL")
                               : (en ? "DUCK NEEDS SIDECHAIN OR ITS EQ" : "DUCK NECESITA SIDECHAIN O SU EQ");
        const auto& sc = botonSidechain.getBounds();
        g.drawText (utf8 (texto), juce::Rectangle<int> (0, sc.getY(), std::max (sc.getX() - 8, 0), sc.getHeight()),
                    juce::Justification::centredRight, true);
    }
}

void VorkelContent::mouseDown (const juce::MouseEvent& e)
{
    // The listener added in the constructor also routes presses on every child here, so each new
    // gesture, such as a knob drag, becomes its own undo transaction.
    procesador.historial.beginNewTransaction();
    if (e.eventComponent == this && kZonaAcercaDe.contains (e.getPosition()))
        showAbout();
}

// Only handled with the command modifier held. Command+Z undoes; Command+Shift+Z or Command+Y
// redoes. For example Command+Shift+Z gives tecla 'Z' with shift down, so it falls to redo.
// Returning false lets other keys pass on.
bool VorkelContent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (!mods.isCommandDown())
        return false;
    // Upper-cased so that 'z' and 'Z' both match.
    const auto tecla = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar)key.getKeyCode());
    if (tecla == 'Z' && !mods.isShiftDown())
        procesador.historial.undo();
    else if (tecla == 'Z' || tecla == 'Y')
        procesador.historial.redo();
    else
        return false;
    return true;
}

AjustesVisor VorkelContent::ajustesVisor() const
{
    AjustesVisor a;
    size_t i = 0;
    // This list fills valores in order and has exactly kNumValores (9) entries; adding a parameter
    // here without raising kNumValores would write past the end of the array.
    for (const auto* id : { &pid::umbral, &pid::tolerancia, &pid::reduccion, &pid::subida, &pid::funcion, &pid::ratio,
                            &pid::rodilla, &pid::ratioSubir, &pid::modo })
        a.valores[i++] = param (procesador, *id);
    return a;
}

// Returns whether anything changed and the views were repainted.
bool VorkelContent::refresh()
{
    // On the stack: the queue is read every tick without touching the heap.
    std::array<Columna, kColumnasPorLectura> lectura{};
    float pico = kSilencioDb;
    bool llegaron = false;
    // Keeps reading batches of up to kColumnasPorLectura until the processor returns none, so a
    // backlog of any size is cleared in one tick.
    for (int n; (n = procesador.leerColumnas (lectura.data(), kColumnasPorLectura)) > 0;)
    {
        llegaron = true;
        for (int i = 0; i < n; ++i)
        {
            historia.agrega (lectura[(size_t)i]);
            pico = std::max (pico, lectura[(size_t)i].detectorDb);
        }
    }

    if (llegaron)
    {
        // The dot jumps up at once but falls at most kCaidaNivelDb per tick: from -10 dB, a peak
        // of -30 gives -11.5 and a peak of -5 gives -5. On ticks with no columns it stays where it
        // is.
        curva.nivel = std::max (curva.nivel - kCaidaNivelDb, pico);
        const auto& ultima = historia.ultima();
        // Copies the newest column's band levels; tachuelas.bandas must hold at least as many
        // entries as bandasDb.
        std::copy (std::begin (ultima.bandasDb), std::end (ultima.bandasDb), tachuelas.bandas.begin());
        tachuelas.hayDatos = true;
    }

    const auto ahora = ajustesVisor();
    // Skips all three repaints on idle ticks when no audio arrived and no displayed setting moved.
    const bool cambio = llegaron || ahora != ajustesPrevios;
    ajustesPrevios = ahora;
    if (cambio)
    {
        visor.repaint();
        curva.repaint();
        tachuelas.repaint();
    }
    // Runs on every tick, changed or not, so the buttons also follow host automation and undo.
    updateButtons();
    return cambio;
}

void VorkelContent::updateButtons()
{
    const auto nombre = procesador.nombrePreset();
    // Falls back to "PRESETS" when the processor reports no preset name.
    botonPresets.setButtonText (nombre.isNotEmpty() ? nombre : juce::String ("PRESETS"));
    botonA.setToggleState (procesador.ajusteActivo == 0, juce::dontSendNotification);
    botonB.setToggleState (procesador.ajusteActivo == 1, juce::dontSendNotification);
    botonDeshacer.setEnabled (procesador.historial.canUndo());
    botonRehacer.setEnabled (procesador.historial.canRedo());

    const int m = entero (procesador, pid::modo);
    for (int i = 0; i < (int)botonesModo.size(); ++i)
        botonesModo[(size_t)i].setToggleState (i == m, juce::dontSendNotification);
    const bool general = m == kModoGeneral;
    const int funcion = entero (procesador, pid::funcion);
    // BOOST only counts in GENERAL mode; in the drum modes the function parameter is ignored here.
    const bool boost = general && funcion == kFuncionBoost;

    // GENERAL shows the curve and disables the drum-only controls; the drum modes show the band
    // columns instead.
    reduccion.setVisible (!boost);
    subida.setVisible (boost);
    sangrado.setEnabled (!general);
    largo.setEnabled (!general);
    botonSuaves.setEnabled (!general);
    curva.setVisible (general);
    tachuelas.setVisible (!general);

    panelAvanzado.refresh();
    // Called every tick so a change to procesador.avanzado from outside this button still opens or
    // closes the panel.
    sigueVista();

    const bool sinSenal = procesador.avisoSidechain.load();
    const bool duckSolo = general && funcion == kFuncionDuck && !encendido (procesador, pid::externo) &&
                          !encendido (procesador, pid::eqOn);
    // A missing sidechain signal outranks the DUCK hint when both apply.
    const int nuevo = sinSenal ? avisoSinSenal : (duckSolo ? avisoDuck : sinAviso);
    // The accent and repaint are only touched when the warning changes, and only the strip left of
    // the sidechain button is repainted.
    if (nuevo != aviso)
    {
        aviso = nuevo;
        botonSidechain.getProperties().set ("accent", (aviso == avisoSinSenal ? ui::warn : ui::pass).toString());
        botonSidechain.repaint();
        const auto& sc = botonSidechain.getBounds();
        repaint (0, sc.getY(), sc.getX(), sc.getHeight());
    }
}

void VorkelContent::sigueVista()
{
    const bool a = procesador.avanzado;
    // Returns at once when the panel already matches, which keeps the per-tick call from
    // updateButtons() cheap.
    if (a == panelAvanzado.isVisible())
        return;
    panelAvanzado.setVisible (a);
    botonAvanzado.setToggleState (a, juce::dontSendNotification);
    botonAvanzado.setButtonText (juce::String (ui::langEn() ? "ADVANCED" : "AVANZADO") + utf8 (a ? " ▲" : " ▼"));
    // Closing the panel also turns off procesador.escuchar.
    if (!a)
        procesador.escuchar = false;
    panelAvanzado.refresh();
    // Lets the owner react to the panel opening or closing, for example by changing the content's
    // height.
    if (alCambiarVista)
        alCambiarVista();
}

void VorkelContent::retranslate()
{
    const bool en = ui::langEn();
    botonIdioma.setButtonText (en ? "EN" : "ES");
    for (size_t i = 0; i < botonesModo.size(); ++i)
        botonesModo[i].setButtonText (en ? kModosEn[i] : kModosEs[i]);
    botonSuaves.setButtonText (en ? "SOFT HITS" : "GOLPES SUAVES");
    botonAvanzado.setButtonText (juce::String (en ? "ADVANCED" : "AVANZADO") +
                                 utf8 (procesador.avanzado ? " ▲" : " ▼"));
    panelAvanzado.retranslate();
    repaint();
    // Children repaint too, since their bilingual texts are drawn from the current language.
    for (auto* hijo : getChildren())
        hijo->repaint();
}

void VorkelContent::cambiaIdioma()
{
    ui::cambiaIdioma();
    retranslate();
}

void VorkelContent::seleccionaModo (int modo)
{
    if (auto* p = procesador.estado.getParameter (pid::modo))
    {
        // The begin and end gesture calls make the host record the mode change as one edit;
        // convertTo0to1 maps the mode index onto the parameter's normalised range.
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 ((float)modo));
        p->endChangeGesture();
    }
    // Refreshes at once so the mode buttons and views follow the click without waiting for the
    // timer.
    refresh();
}

void VorkelContent::showAbout()
{
    // Only one about box at a time: while acercaDe is set, further clicks do nothing.
    if (acercaDe != nullptr)
        return;
    const bool en = ui::langEn();
    const auto mensaje =
        juce::String ("Vorkel ") + JucePlugin_VersionString + utf8 ("  ·  Quorvenhaldt") + "\n\n" +
        utf8 (en ? "Gate and expander: lowers whatever stays below the threshold. It can also lower or raise what goes "
                   "over it."
                 : "Gate y expander: baja lo que queda bajo el umbral. También baja o sube lo que pasa de él.");
    acercaDe = std::make_unique<juce::AlertWindow> ("Vorkel", mensaje, juce::MessageBoxIconType::NoIcon, this);
    acercaDe->setLookAndFeel (&lnf);
    acercaDe->addButton (en ? "Close" : "Cerrar", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The box is owned by acercaDe, so it is not deleted on dismissal; the callback releases it
    // and checks the SafePointer first in case the editor is gone.
    acercaDe->enterModalState (true,
                               juce::ModalCallbackFunction::create (
                                   [contenido = SafePointer<VorkelContent> (this)] (int)
                                   {
                                       if (contenido != nullptr)
                                           contenido->acercaDe.reset();
                                   }),
                               false);
}

// Menu IDs: factory presets from 500 up and user presets from 1000 up, so the third factory preset
// is 502 and the first user preset is 1000. There must be fewer than 500 factory presets, or their
// IDs would run into the user range.
juce::PopupMenu VorkelContent::menuPresets (const juce::Array<juce::File>& usuario) const
{
    const bool en = ui::langEn();
    juce::PopupMenu m;
    m.addSectionHeader (utf8 (en ? "Factory" : "De fábrica"));
    const auto& fabrica = factoryPresets();
    for (int i = 0; i < (int)fabrica.size(); ++i)
        m.addItem (resultadoFabrica + i, utf8 (en ? fabrica[(size_t)i].nombreEn : fabrica[(size_t)i].nombreEs));
    m.addItem (resultadoInit, en ? "Init (default settings)" : "Init (valores por defecto)");
    m.addSeparator();
    m.addSectionHeader (en ? "My presets" : "Mis presets");
    if (usuario.isEmpty())
        m.addItem (resultadoNinguno, utf8 (en ? "(none yet)" : "(todavía no hay ninguno)"), false);
    for (int j = 0; j < usuario.size(); ++j)
        m.addItem (resultadoUsuario + j, usuario[j].getFileNameWithoutExtension());
    m.addSeparator();
    m.addItem (resultadoGuardar, en ? "Save preset..." : "Guardar preset...");
    m.addItem (resultadoCarpeta, en ? "Open the presets folder" : "Abrir la carpeta de presets");
    return m;
}

void VorkelContent::showPresetMenu()
{
    // The list and the folder as they are now; the menu's answer refers to them.
    const auto carpeta = presets::carpeta();
    const auto usuario = presets::lista (carpeta);
    menuPresets (usuario).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&botonPresets),
                                         [contenido = SafePointer<VorkelContent> (this), usuario, carpeta] (int r)
                                         {
                                             if (contenido != nullptr)
                                                 contenido->resultadoPresets (r, usuario, carpeta);
                                         });
}

// Works out f and u by subtraction and tries them in order. For r = 1002, u = 2 selects
// usuario[2]. A dismissed menu returns 0, which leaves f and u negative and matches nothing, so
// only updateButtons() runs.
void VorkelContent::resultadoPresets (int resultado, const juce::Array<juce::File>& usuario, const juce::File& carpeta)
{
    const auto& fabrica = factoryPresets();
    const int f = resultado - resultadoFabrica, u = resultado - resultadoUsuario;
    if (resultado == resultadoInit)
        procesador.aplicaInit();
    else if (f >= 0 && f < (int)fabrica.size())
        procesador.aplicaFactoryPreset (fabrica[(size_t)f], ui::langEn());
    else if (u >= 0 && u < usuario.size())
        procesador.cargaPreset (usuario[u]);
    else if (resultado == resultadoGuardar)
    {
        // Creates the folder first so the dialog can open inside it.
        carpeta.createDirectory();
        // Kept in a member because the asynchronous dialog needs its chooser alive until the
        // callback runs.
        selectorArchivo = std::make_unique<juce::FileChooser> (ui::langEn() ? "Save preset" : "Guardar preset",
                                                               presets::propuesto (carpeta, procesador.nombrePreset()),
                                                               "*" + presets::kExtension, true);
        selectorArchivo->launchAsync (juce::FileBrowserComponent::saveMode |
                                          juce::FileBrowserComponent::canSelectFiles |
                                          juce::FileBrowserComponent::warnAboutOverwriting,
                                      [contenido = SafePointer<VorkelContent> (this)] (const juce::FileChooser& fc)
                                      {
                                          if (contenido != nullptr)
                                              contenido->alGuardar (fc.getResult());
                                      });
    }
    else if (resultado == resultadoCarpeta)
    {
        // The opener gets the path as one argument: no shell reads it.
        if (carpeta.createDirectory() && carpeta.isDirectory())
        {
            juce::ChildProcess abridor;
            abridor.start (juce::StringArray{ "xdg-open", carpeta.getFullPathName() }, 0);
        }
    }
    // Refreshes the preset name and the undo states after any choice.
    updateButtons();
}

void VorkelContent::alGuardar (const juce::File& elegido)
{
    // A default File means the dialog was cancelled.
    if (elegido == juce::File())
        return;
    // Adds the preset extension, so a name typed without one is saved in the expected format.
    const auto archivo = presets::conExtension (elegido);
    const bool guardado = procesador.guardaPreset (archivo);
    updateButtons();
    if (!guardado)
        avisaFalloAlGuardar (archivo);
}

void VorkelContent::avisaFalloAlGuardar (const juce::File& archivo)
{
    // Not tied to this component: the box may outlive the editor.
    const bool en = ui::langEn();
    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon, en ? "Save preset" : "Guardar preset",
        utf8 (en ? "The preset could not be saved in " : "No se pudo guardar el preset en ") +
            archivo.getFullPathName(),
        en ? "Close" : "Cerrar");
}
