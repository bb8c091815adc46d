/*
 * Converts speech between 16-bit mono samples and audio files. EncodeSpeech builds a WAV without
 * music in memory through Resample and WavFile, and DecodeAudio takes a WAV already in the wanted
 * form through ReadPlainWav. Other cases pass through files in a ScratchFolder that ffmpeg reads
 * and writes, limited to the time left before the caller's deadline. Failures are told by the
 * return value, with a text in `error`.
 */
#include "service/SpeechAudio.h"

#include "service/ScratchFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <thread>

namespace standin {
namespace {

using Clock = std::chrono::steady_clock;

// A deadline already passed still gives 1 ms, so ffmpeg is not handed a zero or negative limit.
std::chrono::milliseconds Left(Clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(1),
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

bool WriteBytes(const std::string& path, const char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(data, static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// A file that cannot be opened reads as empty, which EncodeSpeech reports as a failure.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lowest byte first: 44100 is 0xAC44 and goes out as 44 AC.
void PutLittle(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Does no bounds check: the caller makes sure that `at + bytes` lies within the text. The unsigned
// cast keeps bytes from 0x80 up from being sign-extended into the higher bits.
std::uint32_t GetLittle(const std::string& in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(in[at + i]);
  return value;
}

}  // namespace

// A windowed-sinc filter that weighs twelve input samples for each output. Equal rates, empty
// input or a rate that is not positive give the samples back unchanged.
std::vector<std::int16_t> Resample(const std::vector<std::int16_t>& samples, int fromRate,
                                   int toRate) {
  if (fromRate == toRate || samples.empty() || fromRate <= 0 || toRate <= 0) return samples;
  constexpr int kHalfTaps = 6;
  constexpr int kTaps = 2 * kHalfTaps;
  // Output sample i lies at input position i * step = i * up / down: its phase repeats every
  // `down` outputs, so the filter's weights are worked out once per phase.
  const long long divisor = std::gcd(fromRate, toRate);
  // From 22050 to 16000 Hz the divisor is 50, so up is 441 and down 320. Output 1 then lies at
  // input 441 / 320: center 1, phase 121.
  const long long up = fromRate / divisor;
  const long long down = toRate / divisor;
  // When the rate goes down, the passband shrinks to what the output can hold, or higher tones
  // would fold back as false ones. 22050 to 16000 gives about 0.73; going up it stays 1.
  const double cutoff = std::min(1.0, static_cast<double>(toRate) / fromRate);
  std::vector<float> weights(static_cast<std::size_t>(down) * kTaps);
  for (long long phase = 0; phase < down; ++phase) {
    const double fraction = static_cast<double>(phase) / down;
    double total = 0;
    float* row = &weights[static_cast<std::size_t>(phase) * kTaps];
    for (int j = 0; j < kTaps; ++j) {
      // How far the output lies from input sample center - 5 + j. It stays within six samples
      // either way, and the window falls to zero at six.
      const double distance = fraction + kHalfTaps - 1 - j;
      const double x = distance * cutoff;
      const double sinc = std::abs(x) < 1e-9 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
      const double window = 0.5 + 0.5 * std::cos(M_PI * distance / kHalfTaps);
      row[j] = static_cast<float>(sinc * window);
      total += row[j];
    }
    // Makes each row sum to 1, so a steady level comes out the same at every phase instead of
    // rippling.
    for (int j = 0; j < kTaps; ++j) row[j] = static_cast<float>(row[j] / total);
  }
  const auto n = static_cast<long long>(samples.size());
  // Rounded down, so every output position lies before the end of the input: 22050 samples at
  // 22050 Hz become 16000 at 16000 Hz.
  const std::size_t count = static_cast<std::size_t>(n * down / up);
  std::vector<std::int16_t> out(count);
  const auto work = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const long long position = static_cast<long long>(i) * up;
      const long long center = position / down;
      const float* row = &weights[static_cast<std::size_t>(position % down) * kTaps];
      const long long first = center - kHalfTaps + 1;
      float sum = 0;
      if (first >= 0 && first + kTaps <= n) {
        const std::int16_t* in = samples.data() + first;
        for (int j = 0; j < kTaps; ++j) sum += row[j] * in[j];
      } else {
        // Near either end some of the twelve inputs do not exist; they count as silence.
        for (int j = 0; j < kTaps; ++j) {
          const long long k = first + j;
          if (k >= 0 && k < n) sum += row[j] * samples[static_cast<std::size_t>(k)];
        }
      }
      // The filter has negative weights, so loud speech can overshoot the 16-bit range; without
      // the clamp it would wrap round into a loud click.
      out[i] = static_cast<std::int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
    }
  };
  // Minutes of speech are worth a few threads: the answer waits for this step.
  constexpr std::size_t kPerThread = 1 << 20;
  // One thread per full 1048576 outputs, from one to four: 3000000 outputs get two threads with
  // 1500000 each.
  const std::size_t threads = std::clamp<std::size_t>(count / kPerThread, 1, 4);
  std::vector<std::thread> helpers;
  const std::size_t share = count / threads;
  // Each thread writes its own range of `out` and only reads the rest, so no lock is needed. The
  // last helper also takes the remainder of the division, and this thread does the first share.
  for (std::size_t t = 1; t < threads; ++t) {
    helpers.emplace_back(work, t * share, t + 1 == threads ? count : (t + 1) * share);
  }
  work(0, threads == 1 ? count : share);
  // The helpers use this function's locals by reference, so they must end before it returns.
  for (auto& helper : helpers) helper.join();
  return out;
}

std::string WavFile(const std::vector<std::int16_t>& samples, int rate) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  // The RIFF size leaves out its own eight-byte head: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's head make 36.
  PutLittle(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLittle(out, 16, 4);
  PutLittle(out, 1, 2);  // PCM
  PutLittle(out, 1, 2);  // mono
  PutLittle(out, static_cast<std::uint32_t>(rate), 4);
  // Bytes per second, then bytes per frame and bits per sample: one 16-bit channel at 16000 Hz
  // takes 32000 bytes a second.
  PutLittle(out, static_cast<std::uint32_t>(rate) * 2, 4);
  PutLittle(out, 2, 2);
  PutLittle(out, 16, 2);
  out += "data";
  PutLittle(out, dataBytes, 4);
  // The samples are little-endian already on every machine this runs on.
  const std::size_t head = out.size();
  out.resize(head + dataBytes);
  std::memcpy(out.data() + head, samples.data(), dataBytes);
  return out;
}

// Accepts only 16-bit mono PCM at exactly `rate`; on false, DecodeAudio turns to ffmpeg. A data
// chunk is taken only after a format chunk that fits.
bool ReadPlainWav(const std::string& bytes, int rate, std::vector<std::int16_t>& samples) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return false;
  }
  bool formatFits = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::uint32_t size = GetLittle(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
      formatFits = GetLittle(bytes, body, 2) == 1 && GetLittle(bytes, body + 2, 2) == 1 &&
                   GetLittle(bytes, body + 4, 4) == static_cast<std::uint32_t>(rate) &&
                   GetLittle(bytes, body + 14, 2) == 16;
    } else if (id == "data" && formatFits) {
      // The stated size may exceed what the file holds, so the copy stops at the real end; an odd
      // last byte is dropped.
      const std::size_t length = std::min<std::size_t>(size, bytes.size() - body) / 2;
      samples.resize(length);
      std::memcpy(samples.data(), bytes.data() + body, length * 2);
      return true;
    }
    // Chunks are padded to even length: one of 5 bytes takes up 6.
    at = body + size + (size & 1);
  }
  return false;
}

// Any container other than "wav" is written as MP3. The deadline bounds only the ffmpeg run.
bool EncodeSpeech(const FfmpegTool& ffmpeg, const std::vector<std::int16_t>& samples,
                  int sampleRate, const SpeechEncoding& encoding, Clock::time_point deadline,
                  std::string& audio, std::string& error) {
  if (encoding.container == "wav" && encoding.background.empty()) {
    // No child process for what needs none: ffmpeg's start alone costs more than the speech.
    const std::vector<std::int16_t> resampled = Resample(samples, sampleRate, encoding.sampleRate);
    audio = WavFile(resampled, encoding.sampleRate);
    return true;
  }
  ScratchFolder folder;
  if (!folder.Made()) {
    error = "cannot make a scratch folder";
    return false;
  }
  const std::string voice = folder.Path("voice.raw");
  const std::string music = folder.Path("music");
  const std::string out = folder.Path(encoding.container == "wav" ? "out.wav" : "out.mp3");
  if (!WriteBytes(voice, reinterpret_cast<const char*>(samples.data()),
                  samples.size() * sizeof(std::int16_t))) {
    error = "cannot write the speech";
    return false;
  }
  // Raw samples carry no header, so their format, rate and channel count must be given before
  // "-i".
  std::vector<std::string> args = {"-f",  "s16le", "-ar", std::to_string(sampleRate),
                                   "-ac", "1",     "-i",  voice};
  if (!encoding.background.empty()) {
    if (!WriteBytes(music, encoding.background.data(), encoding.background.size())) {
      error = "cannot write the background music";
      return false;
    }
    // The music is brought to the speech's rate and one channel before mixing. normalize=0 keeps
    // amix from turning the speech down because there is a second input.
    char volume[32];
    std::snprintf(volume, sizeof volume, "%.2f", encoding.backgroundVolume);
    // The music loops under the whole speech and stops with it.
    args.insert(args.end(), {"-stream_loop", "-1", "-i", music, "-filter_complex",
                             "[1:a]aformat=channel_layouts=mono,aresample=" +
                                 std::to_string(sampleRate) + ",volume=" + volume +
                                 "[bg];[0:a][bg]amix=inputs=2:duration=first:normalize=0[out]",
                             "-map", "[out]"});
  }
  args.insert(args.end(), {"-ar", std::to_string(encoding.sampleRate), "-ac", "1"});
  if (encoding.container == "wav") {
    args.insert(args.end(), {"-c:a", "pcm_s16le", "-f", "wav"});
  } else {
    args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", std::to_string(encoding.mp3Kbps) + "k",
                             "-f", "mp3"});
  }
  args.push_back(out);
  std::string log;
  if (ffmpeg.Run(args, Left(deadline), &log) != ToolEnd::kDone) {
    error = encoding.background.empty() ? "encoding failed" : "背景音乐不是有效的音频文件";
    return false;
  }
  // Has to happen while `folder` still exists, since its destructor deletes the file.
  audio = ReadBytes(out);
  if (audio.empty()) error = "encoding gave no audio";
  return !audio.empty();
}

ToolEnd DecodeAudio(const FfmpegTool& ffmpeg, const std::string& bytes, int rate, int maxSeconds,
                    Clock::time_point deadline, std::vector<std::int16_t>& samples,
                    std::string& error) {
  if (ReadPlainWav(bytes, rate, samples)) {
    // One second beyond the limit is kept, here and in ffmpeg's "-t", so audio that is too long
    // still shows by its length: 60 s at 16000 Hz allows 976000 samples.
    samples.resize(std::min(samples.size(), static_cast<std::size_t>(rate) * (maxSeconds + 1)));
    return ToolEnd::kDone;
  }
  ScratchFolder folder;
  if (!folder.Made()) {
    error = "cannot make a scratch folder";
    return ToolEnd::kFailed;
  }
  const std::string in = folder.Path("in");
  const std::string out = folder.Path("out.raw");
  if (!WriteBytes(in, bytes.data(), bytes.size())) {
    error = "cannot write the audio";
    return ToolEnd::kFailed;
  }
  std::string log;
  const ToolEnd end =
      ffmpeg.Run({"-i", in, "-t", std::to_string(maxSeconds + 1), "-vn", "-ac", "1", "-ar",
                  std::to_string(rate), "-f", "s16le", "-c:a", "pcm_s16le", out},
                 Left(deadline), &log);
  if (end != ToolEnd::kDone) {
    error = end == ToolEnd::kOutOfTime ? "out of time" : "not audio that can be read";
    return end;
  }
  const std::string raw = ReadBytes(out);
  // Counts whole samples only, so an odd last byte is left out.
  samples.resize(raw.size() / sizeof(std::int16_t));
  std::copy(raw.data(), raw.data() + samples.size() * sizeof(std::int16_t),
            reinterpret_cast<char*>(samples.data()));
  return ToolEnd::kDone;
}

}  // namespace standin
