// Writes the completion chimes as 16-bit mono WAV files: a short two-note chime,
// rising for "SoundIn.wav" (download finished) and falling for "SoundOut.wav".
// Usage: make_chime <file> up|down
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    // Low byte first, since WAV numbers are little-endian on every host: 22050 is 0x5622 and goes
    // out as 22 56.
    b.push_back(uint8_t(v & 0xff));
    b.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, uint16_t(v & 0xffff));
    Put16(b, uint16_t(v >> 16));
}

void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_chime <file> up|down\n");
        return 2;
    }
    // Any second argument other than "up" gives the falling chime.
    const bool up = std::strcmp(argv[2], "up") == 0;
    const uint32_t rate = 22050;
    const double pi = 3.14159265358979323846;
    // Two bell-like notes (a fifth apart), each with a soft attack and a decay.
    const double notes[2] = {up ? 659.25 : 987.77, up ? 987.77 : 659.25};
    const double noteLen = 0.16, tail = 0.30;
    // About 10143 samples for 0.46 s; the tail leaves the second note room to fade after its start
    // at 0.16 s.
    const auto total = uint32_t(rate * (noteLen + tail));
    std::vector<double> mix(total, 0.0);
    for (int n = 0; n < 2; ++n) {
        // The second note begins near sample 3528 and is added onto the first, which keeps ringing
        // to the end.
        const auto start = uint32_t(rate * noteLen * n);
        for (uint32_t i = start; i < total; ++i) {
            const double t = double(i - start) / rate;
            // The volume climbs linearly over 5 ms, so the note starts without a click, then
            // decays to about 7 % after 0.30 s.
            const double env = std::min(1.0, t / 0.005) * std::exp(-t * 9.0);
            mix[i] += env * (std::sin(2 * pi * notes[n] * t) + 0.3 * std::sin(4 * pi * notes[n] * t));
        }
    }
    std::vector<uint8_t> data;
    for (double s : mix) {
        // Each note peaks at 1.3 at most, so two reach 2.6 * 0.35 = 0.91; the clamp guards the
        // 16-bit conversion if these factors are raised.
        const double v = std::max(-1.0, std::min(1.0, s * 0.35));
        Put16(data, uint16_t(int16_t(std::lround(v * 32767))));
    }

    std::vector<uint8_t> wav;
    PutTag(wav, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 gives 36, plus the
    // samples.
    Put32(wav, uint32_t(36 + data.size()));
    PutTag(wav, "WAVE");
    PutTag(wav, "fmt ");
    Put32(wav, 16);
    Put16(wav, 1); // PCM
    Put16(wav, 1); // mono
    Put32(wav, rate);
    // Bytes per second, then bytes per sample frame, then bits per sample; all three must change
    // together with the sample format.
    Put32(wav, rate * 2);
    Put16(wav, 2);
    Put16(wav, 16);
    PutTag(wav, "data");
    Put32(wav, uint32_t(data.size()));
    wav.insert(wav.end(), data.begin(), data.end());

    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(wav.data(), 1, wav.size(), f) != wav.size()) {
        std::perror(argv[1]);
        if (f)
            std::fclose(f);
        return 1;
    }
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    return std::fclose(f) == 0 ? 0 : 1;
}
