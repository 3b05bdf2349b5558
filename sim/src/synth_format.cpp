// The sound middleware's check of the sequences it is given: SMAF ("MMMD"
// with its chunk sizes, the score track's timebase and sequence data) and
// standard MIDI files ("MThd" and its "MTrk" chunks, with the tempo map),
// and the length of one pass of each.
//
// The SMAF subset read here: "MMMD" u32 BE size (= file length - 8), then
// chunks of a four-byte id and a u32 BE size. "CNTI" holds five header bytes
// and tags such as "ST:title,". A score track "MTR*" holds the format type,
// the sequence type, the timebase codes of durations and gate times and 16
// channel-status bytes, then sub-chunks; its "Mtsq" sub-chunk is the
// sequence: events, each a variable-length duration (in timebase units)
// before it: 0x8n note gate, 0x9n note velocity gate, 0xAn/0xBn/0xEn two
// bytes, 0xCn/0xDn one byte, 0xF0 length data, 0xFF 0x00 (nothing) and
// 0xFF 0x2F 0x00 (end of sequence).
#include <algorithm>
#include <cstring>
#include <map>

#include "sim/synth.h"

namespace sim {
namespace synth {
namespace {

uint32_t be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// A variable-length number (7 bits a byte, most significant first, at most
// four bytes); false when it runs past the end.
bool varlen(const uint8_t* p, size_t n, size_t& i, uint32_t& v) {
  v = 0;
  for (int k = 0; k < 4; ++k) {
    if (i >= n) return false;
    uint8_t b = p[i++];
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

SequenceInfo refuse(const char* why) {
  SequenceInfo s;
  s.error = why;
  return s;
}

int timebase_ms(uint8_t code) {
  switch (code) {
    case 0x00: return 1;
    case 0x01: return 2;
    case 0x02: return 4;
    case 0x03: return 5;
    case 0x10: return 10;
    case 0x11: return 20;
    case 0x12: return 40;
    case 0x13: return 50;
    default: return 0;
  }
}

// One pass of a SMAF sequence in timebase units; -1 when malformed.
int64_t smaf_sequence_units(const uint8_t* p, size_t n) {
  size_t i = 0;
  uint64_t t = 0, end = 0;
  while (i < n) {
    uint32_t d = 0;
    if (!varlen(p, n, i, d)) return -1;
    t += d;
    if (i >= n) return -1;
    uint8_t s = p[i++];
    uint32_t gate = 0, len = 0;
    switch (s & 0xF0) {
      case 0x80:
        if (i + 1 > n) return -1;
        ++i;
        if (!varlen(p, n, i, gate)) return -1;
        end = std::max(end, t + gate);
        break;
      case 0x90:
        if (i + 2 > n) return -1;
        i += 2;
        if (!varlen(p, n, i, gate)) return -1;
        end = std::max(end, t + gate);
        break;
      case 0xA0: case 0xB0: case 0xE0:
        if (i + 2 > n) return -1;
        i += 2;
        break;
      case 0xC0: case 0xD0:
        if (i + 1 > n) return -1;
        i += 1;
        break;
      case 0xF0:
        if (s == 0xF0) {
          if (!varlen(p, n, i, len) || len > n - i) return -1;
          i += len;
        } else if (s == 0xFF) {
          if (i >= n) return -1;
          uint8_t m = p[i++];
          if (m == 0x2F) {
            if (i >= n || p[i] != 0x00) return -1;
            return (int64_t)std::max(end, t);
          }
          if (m != 0x00) return -1;
        } else {
          return -1;
        }
        break;
      default: return -1;  // a data byte where an event belongs
    }
  }
  return -1;  // no end of sequence
}

SequenceInfo check_smaf(const uint8_t* p, size_t n) {
  if (n < 8) return refuse("SMAF: shorter than its header");
  uint32_t size = be32(p + 4);
  if ((uint64_t)size + 8 != n) return refuse("SMAF: the file size does not match its header");
  SequenceInfo s;
  s.type = 1;
  bool have_seq = false;
  size_t i = 8;
  while (i < n) {
    if (n - i < 8) return refuse("SMAF: a chunk header is cut short");
    const uint8_t* id = p + i;
    uint32_t len = be32(p + i + 4);
    if (len > n - i - 8) return refuse("SMAF: a chunk runs past the end of the file");
    const uint8_t* body = p + i + 8;
    if (!std::memcmp(id, "CNTI", 4) && len > 5) {
      std::string tags((const char*)body + 5, len - 5);
      size_t at = tags.find("ST:");
      if (at != std::string::npos) s.title = tags.substr(at + 3, tags.find(',', at) - (at + 3));
    } else if (!std::memcmp(id, "MTR", 3)) {
      if (len < 20) return refuse("SMAF: a score track is shorter than its header");
      int unit = timebase_ms(body[2]);
      if (!unit || !timebase_ms(body[3])) return refuse("SMAF: a score track has an unknown timebase");
      size_t j = 20;
      while (j < len) {
        if (len - j < 8) return refuse("SMAF: a track sub-chunk header is cut short");
        uint32_t sl = be32(body + j + 4);
        if (sl > len - j - 8) return refuse("SMAF: a track sub-chunk runs past its track");
        if (!std::memcmp(body + j, "Mtsq", 4)) {
          int64_t units = smaf_sequence_units(body + j + 8, sl);
          if (units < 0) return refuse("SMAF: the sequence data is malformed");
          s.duration_ms = std::max<uint64_t>(s.duration_ms, (uint64_t)units * (uint64_t)unit);
          have_seq = true;
        }
        j += 8 + sl;
      }
    }
    i += 8 + len;
  }
  if (!have_seq) return refuse("SMAF: no sequence data");
  return s;
}

// Standard MIDI: every track's events with their absolute ticks; the tempo
// changes of all tracks form one map.
SequenceInfo check_smf(const uint8_t* p, size_t n) {
  if (n < 14) return refuse("SMF: shorter than its header");
  uint32_t hl = be32(p + 4);
  if (hl < 6 || hl > n - 8) return refuse("SMF: a bad header length");
  uint16_t format = be16(p + 8), tracks = be16(p + 10), division = be16(p + 12);
  if (format > 2 || tracks == 0 || division == 0) return refuse("SMF: a bad header");
  std::map<uint64_t, uint32_t> tempo;  // tick -> microseconds per quarter note
  uint64_t last_tick = 0;
  size_t i = 8 + hl;
  int found = 0;
  while (found < tracks) {
    if (n - i < 8) return refuse("SMF: fewer tracks than the header says");
    uint32_t len = be32(p + i + 4);
    if (len > n - i - 8) return refuse("SMF: a chunk runs past the end of the file");
    if (std::memcmp(p + i, "MTrk", 4)) {  // other chunks are skipped
      i += 8 + len;
      continue;
    }
    const uint8_t* t = p + i + 8;
    size_t j = 0;
    uint64_t tick = 0;
    uint8_t running = 0;
    bool ended = false;
    while (j < len && !ended) {
      uint32_t d = 0, ml = 0;
      if (!varlen(t, len, j, d)) return refuse("SMF: a delta time runs past its track");
      tick += d;
      if (j >= len) return refuse("SMF: an event is cut short");
      uint8_t s = t[j];
      if (s & 0x80) ++j; else if (running) s = running; else return refuse("SMF: data without a status");
      if (s == 0xFF) {
        if (j >= len) return refuse("SMF: a meta event is cut short");
        uint8_t type = t[j++];
        if (!varlen(t, len, j, ml) || ml > len - j) return refuse("SMF: a meta event runs past its track");
        if (type == 0x51 && ml == 3) tempo[tick] = (uint32_t)t[j] << 16 | (uint32_t)t[j + 1] << 8 | t[j + 2];
        if (type == 0x2F) ended = true;
        j += ml;
      } else if (s == 0xF0 || s == 0xF7) {
        if (!varlen(t, len, j, ml) || ml > len - j) return refuse("SMF: a system exclusive runs past its track");
        j += ml;
        running = 0;
      } else if (s >= 0x80 && s < 0xF0) {
        size_t need = (s & 0xF0) == 0xC0 || (s & 0xF0) == 0xD0 ? 1 : 2;
        if (len - j < need) return refuse("SMF: a channel event is cut short");
        j += need;
        running = s;
      } else {
        return refuse("SMF: an unknown status");
      }
    }
    if (!ended) return refuse("SMF: a track without its end");
    last_tick = std::max(last_tick, tick);
    ++found;
    i += 8 + len;
  }
  SequenceInfo s;
  s.type = 5;
  double us = 0;
  if (division & 0x8000) {
    int fps = -(int8_t)(division >> 8);
    int per_frame = division & 0xFF;
    if (fps <= 0 || per_frame == 0) return refuse("SMF: a bad time code division");
    us = (double)last_tick * 1e6 / ((double)fps * per_frame);
  } else {
    uint64_t at = 0;
    uint32_t cur = 500000;  // 120 beats a minute until the first tempo event
    for (const auto& kv : tempo) {
      if (kv.first >= last_tick) break;
      us += (double)(kv.first - at) * cur / division;
      at = kv.first;
      cur = kv.second;
    }
    us += (double)(last_tick - at) * cur / division;
  }
  s.duration_ms = (uint64_t)(us / 1000.0 + 0.5);
  return s;
}

}  // namespace

SequenceInfo check_sequence(const uint8_t* data, size_t length) {
  if (!data || length < 4) return refuse("too short to be a sequence");
  if (!std::memcmp(data, "MMMD", 4)) return check_smaf(data, length);
  if (!std::memcmp(data, "MThd", 4)) return check_smf(data, length);
  return refuse("neither SMAF nor standard MIDI");
}

}  // namespace synth
}  // namespace sim
