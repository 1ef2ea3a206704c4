#include "platform/linux/whisper/LogMel.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace pm::whisper {

namespace {

constexpr int fftSize = 400;
constexpr int bins = fftSize / 2 + 1;
using Complex = std::complex<float>;

// The Slaney mel scale: linear below 1 kHz, logarithmic above.
constexpr double logStep = 0.06875177742094912; // ln(6.4) / 27
double hzToMel(double hz) { return hz < 1000 ? 3 * hz / 200 : 15 + std::log(hz / 1000) / logStep; }
double melToHz(double mel) { return mel < 15 ? 200 * mel / 3 : 1000 * std::exp(logStep * (mel - 15)); }

struct Tables {
    std::vector<float> filters = std::vector<float>(std::size_t(melBands) * bins, 0.0f);
    std::vector<float> window = std::vector<float>(fftSize);
    std::vector<Complex> twiddles = std::vector<Complex>(fftSize); // e^(-2πik/N)
    Tables()
    {
        // Triangles between neighbouring mel points, each of unit area.
        std::vector<double> points(melBands + 2);
        const double top = hzToMel(8000);
        for (int i = 0; i < melBands + 2; ++i)
            points[std::size_t(i)] = melToHz(top * i / (melBands + 1));
        for (int m = 0; m < melBands; ++m) {
            const double lo = points[std::size_t(m)], mid = points[std::size_t(m) + 1], hi = points[std::size_t(m) + 2];
            for (int k = 0; k < bins; ++k) {
                const double hz = 8000.0 * k / (bins - 1);
                const double w = std::max(0.0, std::min((hz - lo) / (mid - lo), (hi - hz) / (hi - mid)));
                filters[std::size_t(m) * bins + std::size_t(k)] = float(w * 2 / (hi - lo));
            }
        }
        for (int n = 0; n < fftSize; ++n) {
            window[std::size_t(n)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / fftSize)); // periodic Hann
            const double angle = -2 * std::numbers::pi * n / fftSize;
            twiddles[std::size_t(n)] = Complex(float(std::cos(angle)), float(std::sin(angle)));
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

// A mixed-radix transform (400 = 4 · 4 · 5 · 5), decimating in time: `n`
// points of `in` every `stride`, whose twiddles are every `step`-th of the
// table's.
void transform(const Complex* in, Complex* out, int n, int stride, int step, Complex* scratch)
{
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    const int radix = n % 4 == 0 ? 4 : n % 2 == 0 ? 2 : n % 5 == 0 ? 5 : n;
    const int m = n / radix;
    for (int j = 0; j < radix; ++j)
        transform(in + j * stride, out + j * m, m, stride * radix, step * radix, scratch);
    const std::vector<Complex>& twiddles = tables().twiddles;
    for (int k = 0; k < m; ++k) {
        for (int q = 0; q < radix; ++q) {
            Complex sum = 0;
            for (int j = 0; j < radix; ++j)
                sum += out[j * m + k] * twiddles[std::size_t((step * j * (k + q * m)) % fftSize)];
            scratch[k + q * m] = sum;
        }
    }
    std::copy_n(scratch, n, out);
}

} // namespace

std::vector<float> logMel(std::span<const float> audio, std::size_t frames)
{
    const Tables& t = tables();
    // Frames are centred on every hop; the start is mirrored, the end is
    // the zeros that pad the audio.
    constexpr int half = fftSize / 2;
    std::vector<float> padded(frames * hopSamples + fftSize, 0.0f);
    const std::size_t n = std::min(audio.size(), frames * hopSamples);
    std::copy_n(audio.begin(), n, padded.begin() + half);
    for (int i = 1; i <= half && std::size_t(i) < n; ++i)
        padded[std::size_t(half - i)] = audio[std::size_t(i)];

    // Frames that hold only padding have no energy: they are skipped.
    const std::size_t heard = std::min(frames, (n + fftSize) / hopSamples + 1);
    constexpr float floorLog = -10.0f; // log10 of the least power
    std::vector<float> out(std::size_t(melBands) * frames, floorLog);
    std::vector<float> power(bins);
    std::vector<Complex> input(fftSize), spectrum(fftSize), scratch(fftSize);
    float loudest = floorLog;
    for (std::size_t f = 0; f < heard; ++f) {
        const float* x = padded.data() + f * hopSamples;
        for (int i = 0; i < fftSize; ++i)
            input[std::size_t(i)] = x[i] * t.window[std::size_t(i)];
        transform(input.data(), spectrum.data(), fftSize, 1, 1, scratch.data());
        for (int k = 0; k < bins; ++k)
            power[std::size_t(k)] = std::norm(spectrum[std::size_t(k)]);
        for (int m = 0; m < melBands; ++m) {
            const float* w = t.filters.data() + std::size_t(m) * bins;
            double e = 0;
            for (int k = 0; k < bins; ++k)
                e += double(w[k]) * power[std::size_t(k)];
            const float v = float(std::log10(std::max(e, 1e-10)));
            out[std::size_t(m) * frames + f] = v;
            loudest = std::max(loudest, v);
        }
    }
    // At most 8 (80 dB) below the loudest, then into the model's range.
    for (float& v : out)
        v = (std::max(v, loudest - 8.0f) + 4.0f) / 4.0f;
    return out;
}

} // namespace pm::whisper
