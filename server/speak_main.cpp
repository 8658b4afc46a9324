// solvane-speak: speaks one line into an MP3 file, with the same synthesiser and encoder as
// the speech endpoint.
//   solvane-speak --voice VOICE --text TEXT --out FILE [--pitch N] [--espeak-data DIR]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/speech/speech_synth.h"

// Parses the options, synthesises the text, encodes it and writes the MP3 to a temporary file that
// is then renamed onto the target. The exit code tells failures apart: 2 for bad usage, 1 for
// synthesis, encoding or file errors, 0 for success. Exceptions, such as the one SpeechSynth
// throws when espeak cannot start, end as a message and code 1.
int main(int argc, char** argv) {
  std::string voice = "en", text, out, data;
  int pitch = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i onto the value, so the loop does not read it as an option. The value is taken as it
    // stands, even when it starts with dashes.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "solvane-speak: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--voice") voice = value();
    else if (arg == "--text") text = value();
    else if (arg == "--out") out = value();
    else if (arg == "--pitch") pitch = std::atoi(value().c_str());
    else if (arg == "--espeak-data") data = value();
    else {
      std::fprintf(stderr, "usage: solvane-speak --voice VOICE --text TEXT --out FILE [--pitch N] [--espeak-data DIR]\n");
      return 2;
    }
  }
  if (text.empty() || out.empty()) {
    std::fprintf(stderr, "solvane-speak: --text and --out are required\n");
    return 2;
  }
  try {
    server::speech::SpeechSynth synth(data);
    std::string error;
    auto pcm = synth.Speak(text, voice, pitch, &error);
    if (!pcm) {
      std::fprintf(stderr, "solvane-speak: %s\n", error.c_str());
      return 1;
    }
    std::string mp3 = server::speech::EncodeMp3(*pcm);
    if (mp3.empty()) {
      std::fprintf(stderr, "solvane-speak: MP3 encoding failed\n");
      return 1;
    }
    std::error_code ec;
    std::filesystem::path target(out);
    // The error is not looked at here: if the folder is missing, opening the temporary file below
    // fails and is reported. A bare file name has no parent and skips this.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string tmp = out + ".tmp";
    {
      // The stream lives in its own block so that it is closed before the rename.
      std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
      file.write(mp3.data(), static_cast<std::streamsize>(mp3.size()));
      if (!file) {
        std::fprintf(stderr, "solvane-speak: cannot write %s\n", tmp.c_str());
        return 1;
      }
    }
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
      std::fprintf(stderr, "solvane-speak: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
      return 1;
    }
    std::printf("%s: %.1f s of speech, %zu bytes\n", out.c_str(), pcm->seconds(), mp3.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "solvane-speak: %s\n", e.what());
    return 1;
  }
}
