// Makes the voice clip assets/audio/sbro.wav: espeak-ng's Italian voice says "sbro", and we turn
// it into a short shout (higher pitch, trimmed, driven into a soft saturation, faded at both ends).
// Usage: make_sbro_voice [OUTPUT.wav]   (default: the source tree's assets/audio/sbro.wav)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/audio/audio_codec.hpp"

extern char** environ;

namespace {

constexpr int RATE = 22050;
constexpr double PITCH = 1.12; // a notch higher and quicker: shouted, not spoken
constexpr double DRIVE = 1.8;  // how hard the soft saturation bites
constexpr double PEAK = 0.92;
constexpr double FADE_IN_S = 0.004;
constexpr double FADE_OUT_S = 0.06;

// Runs espeak-ng with a fixed argument list (no shell), writing its WAV to path.
bool speak(const std::string& path) {
    std::vector<std::string> args{"espeak-ng", "-v", "it",  "-s", "120", "-p",
                                  "62",        "-a", "120", "-w", path,  "[[zbr'O:]]"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "espeak-ng non avviabile (è installato?)\n");
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "espeak-ng non è riuscito\n");
        return false;
    }
    return true;
}

double cubic_at(const std::vector<double>& x, double pos) {
    const long i = static_cast<long>(pos);
    const double t = pos - static_cast<double>(i);
    auto at = [&](long k) { return (k < 0 || k >= static_cast<long>(x.size())) ? 0.0 : x[static_cast<size_t>(k)]; };
    const double xm = at(i - 1), x0 = at(i), x1 = at(i + 1), x2 = at(i + 2);
    const double c1 = 0.5 * (x1 - xm), c2 = xm - 2.5 * x0 + 2.0 * x1 - 0.5 * x2;
    const double c3 = 0.5 * (x2 - xm) + 1.5 * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

std::vector<double> shape(std::vector<double> x, int rate) {
    // Resample to RATE and raise the pitch in one pass.
    std::vector<double> y;
    const double step = PITCH * rate / RATE;
    for (double pos = 0.0; pos < static_cast<double>(x.size()); pos += step) y.push_back(cubic_at(x, pos));
    // Trim the silence espeak leaves around the word, keeping a few milliseconds of breath.
    double peak = 0.0;
    for (double v : y) peak = std::max(peak, std::fabs(v));
    if (peak <= 0.0) return {};
    const double gate = 0.02 * peak;
    auto first = std::find_if(y.begin(), y.end(), [&](double v) { return std::fabs(v) > gate; });
    auto last = std::find_if(y.rbegin(), y.rend(), [&](double v) { return std::fabs(v) > gate; }).base();
    const long pad = RATE / 200;
    const long b = std::max(0L, static_cast<long>(first - y.begin()) - pad);
    const long e = std::min(static_cast<long>(y.size()), static_cast<long>(last - y.begin()) + pad);
    y = std::vector<double>(y.begin() + b, y.begin() + e);
    // Normalise, saturate softly, and bring to the final level.
    for (double& v : y) v = std::tanh(DRIVE * v / peak) / std::tanh(DRIVE) * PEAK;
    const size_t fade_in = static_cast<size_t>(FADE_IN_S * RATE), fade_out = static_cast<size_t>(FADE_OUT_S * RATE);
    for (size_t i = 0; i < y.size(); ++i) {
        double g = 1.0;
        if (i < fade_in) g = static_cast<double>(i) / fade_in;
        const size_t from_end = y.size() - 1 - i;
        if (from_end < fade_out) g *= static_cast<double>(from_end) / fade_out;
        y[i] *= g;
    }
    return y;
}

} // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : std::string(ZELMOR_SOURCE_DIR) + "/assets/audio/sbro.wav";
    char tmp[] = "/tmp/zelmor-sbro-XXXXXX.wav";
    int fd = mkstemps(tmp, 4);
    if (fd < 0) {
        std::perror("mkstemps");
        return 1;
    }
    close(fd);
    const bool spoken = speak(tmp);
    std::ifstream in(tmp, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(tmp);
    if (!spoken) return 1;
    eng::AudioClip said = eng::decode_wav(bytes);
    if (said.empty()) return 1;
    std::vector<double> x(static_cast<size_t>(said.frame_count()));
    const auto& s = said.samples();
    for (size_t i = 0; i < x.size(); ++i) x[i] = s[i * static_cast<size_t>(said.channels())] / 32768.0;
    std::vector<double> y = shape(std::move(x), said.rate());
    if (y.empty()) {
        std::fprintf(stderr, "espeak-ng ha scritto solo silenzio\n");
        return 1;
    }
    std::vector<int16_t> pcm(y.size());
    for (size_t i = 0; i < y.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(y[i], -1.0, 1.0) * 32767.0));
    if (!eng::write_wav(out, pcm, RATE)) return 1;
    std::printf("%s: %.3f s\n", out.c_str(), static_cast<double>(pcm.size()) / RATE);
    return 0;
}
