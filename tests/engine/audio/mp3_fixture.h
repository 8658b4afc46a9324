#pragma once
// Real MP3 clips for the audio tests: a sine tone encoded with LAME.
#include <lame/lame.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// Encodes `seconds` of a 440 Hz mono tone at 44.1 kHz, 128 kbit/s CBR. Returns the bytes.
inline std::string EncodeToneMp3(double seconds) {
  constexpr int kRate = 44100;
  std::vector<short> pcm(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / kRate));
  }
  lame_t lame = lame_init();
  lame_set_in_samplerate(lame, kRate);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_brate(lame, 128);
  lame_set_bWriteVbrTag(lame, 0);
  lame_init_params(lame);
  std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200 + 7200);
  int n = lame_encode_buffer(lame, pcm.data(), nullptr, static_cast<int>(pcm.size()), out.data(),
                             static_cast<int>(out.size()));
  int m = lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
  lame_close(lame);
  if (n < 0 || m < 0) return {};
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n + m));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testing_support
