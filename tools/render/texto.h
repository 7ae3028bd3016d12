#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>

namespace render
{
inline juce::String utf8 (const char* texto) { return juce::String (juce::CharPointer_UTF8 (texto)); }

// Numbers shown to the user carry the true minus sign.
inline juce::String conMenos (const juce::String& texto) { return texto.replace ("-", utf8 (u8"\u2212")); }

inline juce::String numero (double valor, int decimales)
{
    // A value that rounds to zero is shown without a sign.
    if (std::abs (valor) < 0.5 * std::pow (10.0, -decimales))
        valor = 0.0;
    if (decimales <= 0)
        return conMenos (juce::String ((juce::int64)std::llround (valor)));
    return conMenos (juce::String (valor, decimales));
}

// The whole text must be one finite number; the true minus sign is read too, so values copied from our
// own output work.
inline bool leeNumero (const juce::String& texto, double& valor)
{
    const auto limpio = texto.trim().replace (utf8 (u8"\u2212"), "-");
    if (limpio.isEmpty())
        return false;
    const auto ascii = limpio.toStdString();
    char* fin = nullptr;
    const double v = std::strtod (ascii.c_str(), &fin);
    if (fin != ascii.c_str() + ascii.size() || !std::isfinite (v))
        return false;
    valor = v;
    return true;
}
} // namespace render
