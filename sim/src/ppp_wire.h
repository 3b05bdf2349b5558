// The byte layouts of PPP over Ethernet, one encoder and one decoder each:
// the PPPoE header and its discovery tags (RFC 2516), PPP control packets
// and their configuration options (RFC 1661), and the CHAP-MD5 response
// value (RFC 1994). All fields in network byte order, written field by field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ppp {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kEtherDiscovery = 0x8863;
constexpr uint16_t kEtherSession = 0x8864;
constexpr size_t kEthHeader = 14;
constexpr size_t kPppoeHeader = 6;
constexpr uint8_t kVerType = 0x11;

// PPPoE codes
constexpr uint8_t kPadi = 0x09, kPado = 0x07, kPadr = 0x19, kPads = 0x65, kPadt = 0xA7, kSessionData = 0x00;
// discovery tags
constexpr uint16_t kTagEnd = 0x0000, kTagServiceName = 0x0101, kTagAcName = 0x0102, kTagHostUniq = 0x0103,
                   kTagAcCookie = 0x0104, kTagRelaySessionId = 0x0110, kTagServiceNameError = 0x0201,
                   kTagAcSystemError = 0x0202, kTagGenericError = 0x0203;

// PPP protocols
constexpr uint16_t kProtoIp = 0x0021, kProtoIpcp = 0x8021, kProtoLcp = 0xC021, kProtoPap = 0xC023,
                   kProtoChap = 0xC223;
// control packet codes
enum Code : uint8_t {
  kConfReq = 1, kConfAck = 2, kConfNak = 3, kConfRej = 4, kTermReq = 5, kTermAck = 6, kCodeRej = 7,
  kProtoRej = 8, kEchoReq = 9, kEchoRep = 10, kDiscardReq = 11,
};
// LCP options
constexpr uint8_t kOptMru = 1, kOptAccm = 2, kOptAuth = 3, kOptQuality = 4, kOptMagic = 5, kOptPfc = 7, kOptAcfc = 8;
// IPCP options
constexpr uint8_t kOptIpCompression = 2, kOptIpAddress = 3, kOptDns1 = 129, kOptDns2 = 131;
constexpr uint8_t kChapMd5 = 5;

struct Tag {
  uint16_t type;
  Bytes value;
};

// A received PPPoE frame, its header decoded; for the session stage the PPP
// protocol and its information field, for discovery the tags.
struct PppoeFrame {
  uint8_t dst[6], src[6];
  uint16_t ethertype = 0;
  uint8_t code = 0;
  uint16_t session = 0;
  std::vector<Tag> tags;
  uint16_t protocol = 0;
  Bytes info;
};

// Decodes an Ethernet frame of either PPPoE type (an 802.1Q tag is skipped);
// false for a short frame, a wrong version/type, a length beyond the frame or
// tags that run past their payload.
bool decode_pppoe(const uint8_t* frame, size_t length, PppoeFrame* out);
Bytes encode_discovery(const uint8_t* dst, const uint8_t* src, uint8_t code, uint16_t session,
                       const std::vector<Tag>& tags);
Bytes encode_session(const uint8_t* dst, const uint8_t* src, uint16_t session, uint16_t protocol, const uint8_t* info,
                     size_t info_length);
const Tag* find_tag(const std::vector<Tag>& tags, uint16_t type);

// A PPP control packet: code, identifier and data (options, or what follows
// the header for the other codes).
struct Control {
  uint8_t code = 0;
  uint8_t id = 0;
  Bytes data;
};
// False when the packet is shorter than its header or its length field
// disagrees with what arrived (padding after the length is dropped).
bool decode_control(const Bytes& info, Control* out);
Bytes encode_control(uint8_t code, uint8_t id, const Bytes& data);

struct Option {
  uint8_t type;
  Bytes data;
};
// False for an option whose length is under 2 or runs past the list.
bool decode_options(const Bytes& data, std::vector<Option>* out);
Bytes encode_options(const std::vector<Option>& options);
Bytes be16(uint16_t v);
Bytes be32(uint32_t v);
uint16_t get16(const uint8_t* p);
uint32_t get32(const uint8_t* p);

// The CHAP-MD5 response value: MD5 over the identifier, the secret and the
// challenge (RFC 1994 section 4.1).
Bytes chap_md5_response(uint8_t id, const std::string& secret, const Bytes& challenge);

}  // namespace ppp
