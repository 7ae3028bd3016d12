#pragma once

namespace ad
{
// Levels in dB of a whole array, as decibelios() gives them, through the C library's vector logarithm: several at a
// time instead of one after another. Each value depends on its input alone, however the array is cut, so a piece
// and its samples one by one read the same. Inputs at or under `minimo` read `suelo`. db may be x itself.
void decibeliosTrozo (const double* x, double* db, int n, double minimo, double suelo) noexcept;
} // namespace ad
