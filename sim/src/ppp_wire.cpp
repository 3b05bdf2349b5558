// Encoders and decoders of the PPP-over-Ethernet layouts (see ppp_wire.h).
#include "ppp_wire.h"

#include <nettle/md5.h>

#include <cstring>

namespace ppp {

// Converts between raw network bytes and the structs the link works with, without keeping state
// between calls. On the way in, decode_pppoe splits an Ethernet frame into either tags or a
// protocol with its information field; that field goes on to decode_control, and the data found
// there to decode_options when it holds options. On the way out the encoders nest the other way
// round. Decoders compare lengths before they read, and report malformed input by returning false.
uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
uint32_t get32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
Bytes be16(uint16_t v) { return {(uint8_t)(v >> 8), (uint8_t)v}; }
Bytes be32(uint32_t v) { return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }

namespace {
void put16(Bytes& b, uint16_t v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}
void eth_header(Bytes& b, const uint8_t* dst, const uint8_t* src, uint16_t type) {
  b.insert(b.end(), dst, dst + 6);
  b.insert(b.end(), src, src + 6);
  put16(b, type);
}
}  // namespace

bool decode_pppoe(const uint8_t* f, size_t n, PppoeFrame* out) {
  // Twenty bytes cover the Ethernet and PPPoE headers of an untagged frame, so the fixed reads
  // below need no further check unless a VLAN tag shifts them.
  if (!f || n < kEthHeader + kPppoeHeader) return false;
  size_t at = 12;
  uint16_t type = get16(f + at);
  if (type == 0x8100) {
    // With a tag the type moves from offset 12 to 16 and the minimum grows to 24 bytes. Only one
    // tag is skipped: a second 0x8100 fails the type test below.
    at += 4;
    if (n < at + 2 + kPppoeHeader) return false;
    type = get16(f + at);
  }
  if (type != kEtherDiscovery && type != kEtherSession) return false;
  at += 2;
  if (f[at] != kVerType) return false;
  PppoeFrame r;
  std::memcpy(r.dst, f, 6);
  std::memcpy(r.src, f + 6, 6);
  r.ethertype = type;
  r.code = f[at + 1];
  r.session = get16(f + at + 2);
  size_t len = get16(f + at + 4);
  at += kPppoeHeader;
  // Both minimum checks guarantee n >= at here, so the subtraction cannot wrap. A 60-byte untagged
  // frame claiming 10 bytes has 40 available, and the other 30 are ignored.
  if (len > n - at) return false;  // Ethernet padding may follow; a longer claim may not
  const uint8_t* p = f + at;
  if (type == kEtherSession) {
    if (len < 2) return false;
    r.protocol = get16(p);
    r.info.assign(p + 2, p + len);
  } else {
    size_t i = 0;
    while (i < len) {
      if (len - i < 4) return false;
      uint16_t t = get16(p + i), l = get16(p + i + 2);
      // Subtracting is fine because at least four bytes were just found to remain; l counts the
      // value alone, without its tag header.
      if (l > len - i - 4) return false;
      if (t == kTagEnd) break;
      r.tags.push_back(Tag{t, Bytes(p + i + 4, p + i + 4 + l)});
      i += 4 + (size_t)l;
    }
  }
  *out = std::move(r);
  return true;
}

Bytes encode_discovery(const uint8_t* dst, const uint8_t* src, uint8_t code, uint16_t session,
                       const std::vector<Tag>& tags) {
  Bytes b;
  eth_header(b, dst, src, kEtherDiscovery);
  b.push_back(kVerType);
  b.push_back(code);
  put16(b, session);
  // The length field precedes the tags, so it is summed first: an empty tag and one of 4 bytes
  // give 4 + 8 = 12.
  size_t len = 0;
  for (const Tag& t : tags) len += 4 + t.value.size();
  put16(b, (uint16_t)len);
  for (const Tag& t : tags) {
    put16(b, t.type);
    put16(b, (uint16_t)t.value.size());
    b.insert(b.end(), t.value.begin(), t.value.end());
  }
  return b;
}

Bytes encode_session(const uint8_t* dst, const uint8_t* src, uint16_t session, uint16_t protocol, const uint8_t* info,
                     size_t info_length) {
  Bytes b;
  b.reserve(kEthHeader + kPppoeHeader + 2 + info_length);
  eth_header(b, dst, src, kEtherSession);
  b.push_back(kVerType);
  b.push_back(kSessionData);
  put16(b, session);
  // The PPPoE length includes the two protocol bytes, so 1492 bytes of info are announced as 1494.
  put16(b, (uint16_t)(info_length + 2));
  put16(b, protocol);
  if (info_length) b.insert(b.end(), info, info + info_length);
  return b;
}

const Tag* find_tag(const std::vector<Tag>& tags, uint16_t type) {
  for (const Tag& t : tags)
    if (t.type == type) return &t;
  return nullptr;
}

bool decode_control(const Bytes& info, Control* out) {
  if (info.size() < 4) return false;
  // The length counts the four header bytes: 8 means four bytes of data.
  size_t len = get16(info.data() + 2);
  if (len < 4 || len > info.size()) return false;
  out->code = info[0];
  out->id = info[1];
  out->data.assign(info.begin() + 4, info.begin() + (long)len);
  return true;
}

Bytes encode_control(uint8_t code, uint8_t id, const Bytes& data) {
  Bytes b{code, id};
  put16(b, (uint16_t)(data.size() + 4));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

bool decode_options(const Bytes& data, std::vector<Option>* out) {
  out->clear();
  size_t i = 0;
  while (i < data.size()) {
    if (data.size() - i < 2) return false;
    size_t l = data[i + 1];
    // The length covers type and length bytes too, so 1, 4, 5, 212 is type 1 with two data bytes.
    // Refusing 0 also keeps the loop advancing. Options read before a bad one stay in *out.
    if (l < 2 || l > data.size() - i) return false;
    out->push_back(Option{data[i], Bytes(data.begin() + (long)i + 2, data.begin() + (long)(i + l))});
    i += l;
  }
  return true;
}

Bytes encode_options(const std::vector<Option>& options) {
  Bytes b;
  for (const Option& o : options) {
    b.push_back(o.type);
    // One byte holds data plus two, so an option can carry at most 253 bytes of data.
    b.push_back((uint8_t)(o.data.size() + 2));
    b.insert(b.end(), o.data.begin(), o.data.end());
  }
  return b;
}

Bytes chap_md5_response(uint8_t id, const std::string& secret, const Bytes& challenge) {
  md5_ctx ctx;
  md5_init(&ctx);
  // The digest depends on this order: identifier, secret, challenge.
  md5_update(&ctx, 1, &id);
  md5_update(&ctx, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()));
  md5_update(&ctx, challenge.size(), challenge.data());
  Bytes d(MD5_DIGEST_SIZE);
  md5_digest(&ctx, d.size(), d.data());
  return d;
}

}  // namespace ppp
