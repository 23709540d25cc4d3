#pragma once
// What a viewer sees and a listener hears, measured: the colour at a point of a picture, and
// the strength of a tone in a stretch of captured sound (Goertzel's algorithm).

#include "fixtures.h"

#include <QImage>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace mediacheck {

inline bool near(QRgb pixel, fixtures::Rgb expected, int tolerance = 40)
{
    return std::abs(qRed(pixel) - expected.r) <= tolerance && std::abs(qGreen(pixel) - expected.g) <= tolerance
        && std::abs(qBlue(pixel) - expected.b) <= tolerance;
}

// The picture's centre: solid-colour fixtures show their colour there.
inline QRgb centre(const QImage &image) { return image.pixel(image.width() / 2, image.height() / 2); }

// Relative power of `hz` in the left channel of interleaved stereo samples.
inline double tonePower(std::span<const std::int16_t> stereo, double hz, int rate = 48000)
{
    const std::size_t n = stereo.size() / 2;
    if (n == 0)
        return 0;
    const double k = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0, energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = stereo[2 * i] / 32768.0;
        energy += x * x;
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return energy > 0 ? power / (energy * double(n) / 2) : 0;
}

// The candidate frequency with the strongest tone, or 0 for (near) silence.
inline int dominantTone(std::span<const std::int16_t> stereo, std::span<const int> candidates)
{
    int best = 0;
    double bestPower = 0.3; // below this share of the energy, no tone is said to be there
    for (int hz : candidates) {
        const double power = tonePower(stereo, hz);
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

} // namespace mediacheck
