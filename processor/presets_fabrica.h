#pragma once

#include <vector>

// The factory presets as plain data, so the offline tools can apply them without the plug-in's framework.
struct ValorPreset
{
    const char* id; // parameter ID
    float valor;    // plain value: dB, ms, %, ratio, choice index, 1 = on
};

struct FactoryPreset
{
    const char* nombreEs;
    const char* nombreEn;
    std::vector<ValorPreset> valores; // everything not listed takes its default
};

// The eight factory presets, in menu order; built on first use and kept for the life of the module.
const std::vector<FactoryPreset>& factoryPresets();
