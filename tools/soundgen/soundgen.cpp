// Host tool of the build: writes the telephone's sounds. "melodies OUT.cpp"
// writes the 26 built-in melodies of the ring-tone player as a source file of
// the firmware; "seed DIR" writes the ring, key-tone and alarm files of the
// fresh /configs tree (sound_ring, sound_key, sound_music).
//
// Every sound is a small valid SMAF image: "MMMD" and its size, a contents
// chunk with the title tag "ST:", one score track (timebase 4 ms) whose
// sequence is a row of notes, and a padding chunk that brings a built-in
// melody to its listed byte count. One ring is a standard MIDI file instead,
// so that both kinds of file are found on the telephone.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back((uint8_t)(v >> s));
}
void put_varlen(Bytes& b, uint32_t v) {
  uint8_t tmp[4];
  int n = 0;
  do {
    tmp[n++] = v & 0x7F;
    v >>= 7;
  } while (v && n < 4);
  for (int i = n - 1; i >= 0; --i) b.push_back((uint8_t)(tmp[i] | (i ? 0x80 : 0)));
}
void chunk(Bytes& out, const char* id, const Bytes& body) {
  out.insert(out.end(), id, id + 4);
  put32(out, (uint32_t)body.size());
  out.insert(out.end(), body.begin(), body.end());
}

struct Note { uint32_t delta, gate; uint8_t key; };

// A row of `count` notes climbing from `base` by `step`, each `gate` units
// long and `spacing` units after the one before.
std::vector<Note> row(int count, uint8_t base, int step, uint32_t spacing, uint32_t gate) {
  std::vector<Note> n;
  for (int i = 0; i < count; ++i) n.push_back({i ? spacing : 0, gate, (uint8_t)(base + (step * i) % 24)});
  return n;
}

Bytes smaf(const std::string& title, const std::vector<Note>& notes, size_t exact = 0) {
  Bytes cnti = {0x00, 0x00, 0x01, 0x00, 0x00};
  std::string tag = "ST:" + title + ",";
  cnti.insert(cnti.end(), tag.begin(), tag.end());
  Bytes seq;
  for (const Note& n : notes) {
    put_varlen(seq, n.delta);
    seq.push_back(0x90);
    seq.push_back(n.key);
    seq.push_back(0x64);
    put_varlen(seq, n.gate);
  }
  put_varlen(seq, notes.empty() ? 0 : notes.back().gate);
  seq.insert(seq.end(), {0xFF, 0x2F, 0x00});
  Bytes track = {0x02, 0x00, 0x02, 0x02};  // format, sequence type, timebase 4 ms (durations, gates)
  track.resize(20, 0);                      // channel status
  chunk(track, "Mtsq", seq);
  Bytes body;
  chunk(body, "CNTI", cnti);
  chunk(body, "MTR\x05", track);
  if (exact) {
    size_t now = 8 + body.size();
    if (now + 8 > exact) {
      std::fprintf(stderr, "soundgen: %s does not fit in %zu bytes\n", title.c_str(), exact);
      std::exit(1);
    }
    chunk(body, "Mpad", Bytes(exact - now - 8, 0));
  }
  Bytes out = {'M', 'M', 'M', 'D'};
  put32(out, (uint32_t)body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A standard MIDI file of one track: a tempo, then the notes (480 ticks a
// quarter note).
Bytes smf(const std::vector<Note>& notes, uint32_t tempo_us) {
  Bytes trk;
  put_varlen(trk, 0);
  trk.insert(trk.end(), {0xFF, 0x51, 0x03, (uint8_t)(tempo_us >> 16), (uint8_t)(tempo_us >> 8), (uint8_t)tempo_us});
  for (const Note& n : notes) {
    put_varlen(trk, n.delta);
    trk.insert(trk.end(), {0x90, n.key, 0x64});
    put_varlen(trk, n.gate);
    trk.insert(trk.end(), {0x80, n.key, 0x00});
  }
  put_varlen(trk, 0);
  trk.insert(trk.end(), {0xFF, 0x2F, 0x00});
  Bytes out;
  chunk(out, "MThd", Bytes{0x00, 0x00, 0x00, 0x01, 0x01, 0xE0});
  chunk(out, "MTrk", trk);
  return out;
}

struct Melody { const char* name; size_t bytes; };
const Melody kMelodies[26] = {
    {"Bell_01", 797},      {"Bell_02", 926},       {"Bell_03", 2386},     {"Bell_04", 1060},
    {"Pangpare_01", 62618}, {"Pangpare_02", 51880}, {"Classic_01", 6916},  {"Classic_02", 2293},
    {"Classic_03", 5391},  {"Classic_04", 2476},   {"Classic_05", 4708},  {"Classic_06", 3347},
    {"Classic_07", 7997},  {"Classic_08", 5026},   {"Classic_09", 3781},  {"Funny_01", 40578},
    {"Funny_02", 17427},   {"Funny_03", 23865},    {"Funny_04", 77475},   {"Funny_05", 51459},
    {"PowerUp", 44104},    {"PowerDown", 375},     {"SMSAlert", 12034},   {"CallRelease", 241},
    {"CallConnect", 167},  {"BatteryAlert", 279},
};

int write_melodies(const char* path) {
  FILE* f = std::fopen(path, "w");
  if (!f) {
    std::perror(path);
    return 1;
  }
  std::fprintf(f, "// Written by tools/soundgen: the built-in melodies of the ring-tone player.\n");
  std::fprintf(f, "#include \"pform/application/dsp/sound/smaf_player.h\"\n\nnamespace {\n");
  for (int m = 0; m < 26; ++m) {
    // short sounds get few notes; the rings a phrase of eight
    int count = kMelodies[m].bytes < 400 ? 3 : 8;
    Bytes b = smaf(kMelodies[m].name, row(count, (uint8_t)(60 + m % 12), 2 + m % 5, 60, 55), kMelodies[m].bytes);
    std::fprintf(f, "const uint8_t k%s[%zu] = {", kMelodies[m].name, b.size());
    for (size_t i = 0; i < b.size(); ++i) std::fprintf(f, "%s%u", i ? (i % 32 ? "," : ",\n") : "", b[i]);
    std::fprintf(f, "};\n");
  }
  std::fprintf(f, "}  // namespace\n\nconst uint8_t* const MusicArray[MUSIC_COUNT] = {");
  for (int m = 0; m < 26; ++m) std::fprintf(f, "%sk%s", m ? ", " : "", kMelodies[m].name);
  std::fprintf(f, "};\nconst uint32_t MusicSize[MUSIC_COUNT] = {");
  for (int m = 0; m < 26; ++m) std::fprintf(f, "%s%zu", m ? ", " : "", kMelodies[m].bytes);
  std::fprintf(f, "};\n");
  return std::fclose(f) ? 1 : 0;
}

bool write_file(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

int write_seed(const std::string& dir) {
  for (const char* sub : {"", "/sound_ring", "/sound_key", "/sound_music"}) ::mkdir((dir + sub).c_str(), 0755);
  bool ok = true;
  // rings: basic 1-5, melodies 51-65 (65 is a standard MIDI file); two seconds a pass
  for (int n = 1; n <= 5; ++n)
    ok &= write_file(dir + "/sound_ring/" + std::to_string(n) + ".mmf",
                     smaf("ring " + std::to_string(n), row(5, (uint8_t)(64 + n), 3, 100, 90)));
  for (int n = 51; n <= 64; ++n)
    ok &= write_file(dir + "/sound_ring/" + std::to_string(n) + ".mmf",
                     smaf("ring " + std::to_string(n), row(8, (uint8_t)(50 + n % 12), 2 + n % 4, 60, 55)));
  ok &= write_file(dir + "/sound_ring/65.mmf", smf(row(4, 67, 4, 480, 240), 500000));
  // key tones: 100 ms each
  const char* keys[13] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "hash", "star", nullptr};
  for (int set = 1; set <= 2; ++set)
    for (int k = 0; k < 12; ++k) {
      std::string name = "keytone" + std::to_string(set) + "_" + keys[k];
      ok &= write_file(dir + "/sound_key/" + name + ".mmf", smaf(name, row(1, (uint8_t)(60 + 12 * set + k), 0, 0, 25)));
    }
  for (int n : {1, 3, 4, 5, 6, 7})
    ok &= write_file(dir + "/sound_key/" + std::to_string(n) + ".mmf",
                     smaf("key " + std::to_string(n), row(1, (uint8_t)(70 + n), 0, 0, 25)));
  // alarms and the pop-ups' melodies: about a second
  for (const char* name : {"call_remote", "connect_browser", "disconnect_browser", "receive_sms", "send_sms",
                           "report_info_melody", "report_err_melody"})
    ok &= write_file(dir + "/sound_music/" + name + ".mmf", smaf(name, row(4, 72, 5, 60, 50)));
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "melodies") return write_melodies(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "seed") return write_seed(argv[2]);
  std::fprintf(stderr, "usage: soundgen melodies OUT.cpp | soundgen seed DIR\n");
  return 2;
}
