#include "engine/logaritmo.h"

#include "engine/ajustes.h"

#include <immintrin.h>

// glibc's vector math library (libmvec), by its vector-ABI names: two lanes on any x86-64, four with AVX2.
extern "C" __m128d _ZGVbN2v_log (__m128d) noexcept;
extern "C" __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_log (__m256d) noexcept;

namespace ad
{
namespace
{
    // The lanes under the floor take the log of 1, so that no infinity or NaN is ever computed.
    __attribute__ ((target ("avx2"))) void cuatro (const double* x, double* db, int n, double minimo,
                                                   double suelo) noexcept
    {
        const __m256d min = _mm256_set1_pd (minimo), s = _mm256_set1_pd (suelo), k = _mm256_set1_pd (kDbPorNeper);
        const __m256d uno = _mm256_set1_pd (1.0);
        double resto[4];
        for (int i = 0; i < n; i += 4)
        {
            const bool entero = i + 4 <= n;
            __m256d v;
            if (entero)
                v = _mm256_loadu_pd (x + i);
            else
            {
                for (int j = 0; j < 4; ++j)
                    resto[j] = i + j < n ? x[i + j] : 1.0;
                v = _mm256_loadu_pd (resto);
            }
            const __m256d vivo = _mm256_cmp_pd (v, min, _CMP_GT_OQ);
            const __m256d l = _ZGVdN4v_log (_mm256_blendv_pd (uno, v, vivo));
            const __m256d r = _mm256_blendv_pd (s, _mm256_mul_pd (k, l), vivo);
            if (entero)
                _mm256_storeu_pd (db + i, r);
            else
            {
                _mm256_storeu_pd (resto, r);
                for (int j = 0; i + j < n; ++j)
                    db[i + j] = resto[j];
            }
        }
    }

    void dos (const double* x, double* db, int n, double minimo, double suelo) noexcept
    {
        const __m128d min = _mm_set1_pd (minimo), s = _mm_set1_pd (suelo), k = _mm_set1_pd (kDbPorNeper);
        const __m128d uno = _mm_set1_pd (1.0);
        for (int i = 0; i < n; i += 2)
        {
            const bool entero = i + 2 <= n;
            const __m128d v = entero ? _mm_loadu_pd (x + i) : _mm_set_pd (1.0, x[i]);
            const __m128d vivo = _mm_cmpgt_pd (v, min);
            const __m128d l = _ZGVbN2v_log (_mm_or_pd (_mm_and_pd (vivo, v), _mm_andnot_pd (vivo, uno)));
            const __m128d r = _mm_or_pd (_mm_and_pd (vivo, _mm_mul_pd (k, l)), _mm_andnot_pd (vivo, s));
            if (entero)
                _mm_storeu_pd (db + i, r);
            else
                _mm_storel_pd (db + i, r);
        }
    }

    using Trozo = void (*) (const double*, double*, int, double, double) noexcept;

    Trozo elige() noexcept
    {
        __builtin_cpu_init(); // runs among the static constructors, maybe before the library's own
        return __builtin_cpu_supports ("avx2") ? cuatro : dos;
    }

    // One width for the whole process, so that a value never depends on which path computed it.
    const Trozo trozo = elige();
} // namespace

void decibeliosTrozo (const double* x, double* db, int n, double minimo, double suelo) noexcept
{
    trozo (x, db, n, minimo, suelo);
}
} // namespace ad
