// Sound files in and out: WAV (PCM 8/16/24/32-bit or float) and Ogg Vorbis decoded into clips,
// and 16-bit WAV written from samples. Bad input gives an empty clip and a warning, never a crash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace eng {

// Files with more than two channels keep their first two.
AudioClip decode_wav(std::span<const uint8_t> bytes);
AudioClip decode_ogg(std::span<const uint8_t> bytes);
// Reads a WAV or Ogg Vorbis file, told apart by its first bytes.
AudioClip load_audio_file(const std::string& path);

// A RIFF/WAVE file of 16-bit PCM, interleaved when channels is 2.
std::vector<uint8_t> encode_wav(const std::vector<int16_t>& samples, int rate, int channels = 1);
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels = 1);

} // namespace eng
