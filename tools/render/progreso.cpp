#include "render/progreso.h"

#include <iostream>
#include <unistd.h>

namespace render
{
namespace
{
    constexpr int kAncho = 30;        // characters of the bar
    constexpr int kPasoTerminal = 1;  // %, redrawn in place on a terminal
    constexpr int kPasoRegistro = 10; // %, fewer lines when standard error goes to a file
} // namespace

Progreso::Progreso (const juce::String& texto, juce::int64 muestras, bool mostrar)
    : etiqueta (texto)
    , total (muestras)
    , visible (mostrar && muestras > 0)
    , paso (isatty (STDERR_FILENO) ? kPasoTerminal : kPasoRegistro)
{
}

Progreso::~Progreso()
{
    if (visible && ultimo >= 0)
        std::cerr << std::endl;
}

void Progreso::avanza (juce::int64 hecho)
{
    if (!visible)
        return;
    const int porCiento = (int)(100 * juce::jlimit<juce::int64> (0, total, hecho) / total) / paso * paso;
    if (porCiento != ultimo)
        dibuja (porCiento);
    ultimo = porCiento;
}

void Progreso::dibuja (int porCiento) const
{
    const int lleno = porCiento * kAncho / 100;
    std::cerr << "\r" << etiqueta << " [" << std::string ((size_t)lleno, '#')
              << std::string ((size_t)(kAncho - lleno), '.') << "] " << porCiento << "%" << std::flush;
}
} // namespace render
