/*
 * Suggests which names a mistyped word was probably meant to be. parecidos lowercases the word and
 * each candidate, scores them by edit distance, and keeps those within a tolerance that grows with
 * the word's length, plus those that contain it or are contained in it. It returns at most five
 * distinct names, closest first. sugerencia turns that list into the tail of an error message.
 */
#include "render/parecidos.h"

#include <algorithm>
#include <vector>

namespace render
{
namespace
{
    // The tolerance is max(2, length / 3): "umbral" (6 letters) allows 2 edits, "threshold" (9)
    // allows 3, and a 12-letter word allows 4.
    constexpr int kDistanciaMin = 2;     // edits always allowed
    constexpr int kLetrasPorEdicion = 3; // one further edit for each this many letters
    constexpr int kCercanosMax = 5;

    // Edits (insert, delete, replace) from a to b.
    int distancia (const juce::String& a, const juce::String& b)
    {
        // Levenshtein distance kept in one row. fila[j] holds the distance from the first i
        // letters of a to the first j of b, and diagonal holds the previous row's value at j - 1
        // before it is overwritten. For example, "modo" to "mode" is 1 and "kick" to "" is 4.
        std::vector<int> fila ((size_t)b.length() + 1);
        for (size_t j = 0; j < fila.size(); ++j)
            fila[j] = (int)j;
        for (int i = 1; i <= a.length(); ++i)
        {
            int diagonal = fila[0];
            fila[0] = i;
            for (int j = 1; j <= b.length(); ++j)
            {
                const int arriba = fila[(size_t)j];
                fila[(size_t)j] = std::min ({ arriba + 1, fila[(size_t)j - 1] + 1, diagonal + (a[i - 1] != b[j - 1]) });
                diagonal = arriba;
            }
        }
        return fila.back();
    }
} // namespace

juce::StringArray parecidos (const juce::String& escrito, const juce::StringArray& candidatos)
{
    const auto buscado = escrito.trim().toLowerCase();
    const int tope = std::max (kDistanciaMin, buscado.length() / kLetrasPorEdicion);
    std::vector<std::pair<int, juce::String>> cercanos;
    for (const auto& c : candidatos)
    {
        const auto minusculas = c.toLowerCase();
        // An empty word never counts as contained. "thresh" against "threshold" is 3 edits, over
        // its tolerance of 2, but it is kept because it is contained. Its rank is capped at the
        // tolerance so that it sorts among the near misses.
        const bool dentro = buscado.isNotEmpty() && (minusculas.contains (buscado) || buscado.contains (minusculas));
        const int d = distancia (buscado, minusculas);
        if (d <= tope || dentro)
            cercanos.emplace_back (dentro ? std::min (d, tope) : d, c);
    }
    // A stable sort keeps the candidates' own order among equal distances.
    std::stable_sort (cercanos.begin(), cercanos.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray nombres;
    // Duplicate candidates are listed once, and the list stops growing at kCercanosMax.
    for (const auto& [d, c] : cercanos)
        if (nombres.size() < kCercanosMax)
            nombres.addIfNotAlreadyThere (c);
    return nombres;
}

// One name gives "; did you mean 'A'?", and three give "; did you mean 'A', 'B' or 'C'?".
juce::String sugerencia (const juce::StringArray& cercanos)
{
    if (cercanos.isEmpty())
        return {};
    juce::String t = "; did you mean ";
    for (int i = 0; i < cercanos.size(); ++i)
        t << (i == 0 ? "" : (i == cercanos.size() - 1 ? " or " : ", ")) << "'" << cercanos[i] << "'";
    return t + "?";
}
} // namespace render
