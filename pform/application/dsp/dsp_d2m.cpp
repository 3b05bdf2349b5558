// The DSP-to-host message handlers and their dispatch table (see dsp_d2m.h).
// All traces are on the DSPAPI key, at level 1 unless said otherwise.
#include "pform/application/dsp/dsp_d2m.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pform/application/dsp/dsp_channel.h"
#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/dsp/dsp_msg.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/appconfig.h"
#include "vx_io.h"
#include "vxworks.h"

// Receives the DSP's messages as an id, a channel and an array of 16-bit words, finds the id in a
// table and runs the matching handler, which reads its fields at fixed word positions. A restart
// message rebuilds the capability text in this buffer and sets the codec flags before the hardware
// is configured; the ready message then opens channel 0. Each statistics message turns the DSP's
// running totals into report figures, using the totals saved from the message before and the
// sender-report values stored through the setters at the end. The finished figures go to a
// registered sender and to the QoS getters.
char dsp_info_str[DSP_INFO_STR_SIZE];

namespace {

// Values of the last received RTCP reports, written through the setters. Only the two NTP parts
// and the tick count enter a calculation here, that of lsr and dlsr; the others are just held for
// their getters.
uint32_t last_recv_sr_ntp_sec = 0, last_recv_sr_ntp_frac = 0, last_recv_sr_ticks = 0, last_recv_lsr_time = 0,
         last_recv_dlsr_time = 0, last_recv_fraction = 0, last_recv_jitter = 0, rtcp_count = 0;
// Totals from the previous statistics message. Subtracting them from the new totals gives the
// losses and arrivals of one interval, which the fraction lost needs.
uint32_t before_n_pkts_lost = 0, before_n_pkts_from_net = 0;
uint32_t jitter_avr = 0, total_packet = 0, loss_packet = 0;
// Overwritten by each statistics message and handed out by reference; all zero until the first one
// arrives.
dsp_rtcp_figures g_figures;
// Null until a sender is registered, so it is tested before the call.
void (*g_rtcp_sender)(int, const dsp_rtcp_figures&) = nullptr;

// Joins two words with the high one first: 0x0001 followed by 0x0002 gives 0x00010002. The index k
// counts 16-bit words, not 32-bit fields, so consecutive fields are two apart.
uint32_t w32(const uint16_t* p, int k) { return (uint32_t(p[k]) << 16) | p[k + 1]; }

// Declared apart from its definition because GCC does not take the attribute after the declarator
// of a function definition. With it the compiler checks the arguments against the format.
void info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends to the text already in dsp_info_str, finding the end with strlen, so the buffer must
// stay terminated. Text that does not fit is cut by vsnprintf, and once the buffer is full further
// calls do nothing.
void info(const char* fmt, ...) {
  size_t used = std::strlen(dsp_info_str);
  if (used + 1 >= sizeof dsp_info_str) return;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(dsp_info_str + used, sizeof dsp_info_str - used, fmt, ap);
  va_end(ap);
}

// Bit 0 is the lowest bit of the word: with word 0x0004, bit 2 gives "enabled" and bit 3
// "disabled".
void bit_line(uint16_t word, int bit, const char* text) {
  info("%s %s\n", text, (word >> bit) & 1 ? "enabled" : "disabled");
}

// The index is the bit number in word 8 of the restart message, so an entry may not be moved or
// removed without shifting the names after it.
const char* const kProcessorTypes[16] = {"C542", "C548F/C549F", "C5420", "C5402", "C5410", "HERC", "C5409", "C5421",
                                         "C5472", "C549/5409", "C5441", "C5510", "C5560", "VDSP", "C5440", "TITAN"};

// ---- the error numbers of the error indication ----
struct ErrorText { int num; const char* text; };
// Searched from the top by number, so the order is free and gaps are allowed; a number without an
// entry gets the unknown_error text. Some texts appear under two numbers, such as 44 and 115.
const ErrorText kErrors[] = {
    {0, "Invalid Hardware configuration"},
    {1, "Invalid Signaling Message - message ignored."},
    {2, "Invalid message received in CLOSED channel state . message ignored."},
    {3, "Invalid message received in IDLE channel state . message ignored."},
    {4, "Invalid message received in VOICE channel state . message ignored."},
    {5, "Invalid message received in DTMF channel state . message ignored."},
    {6, "Invalid message received in FAX channel state . message ignored."},
    {7, "Invalid message received in CLEAR VOICE state . message ignored."},
    {8, "Invalid Tone On Message - message ignored."},
    {9, "Invalid Tone On Parameters - message ignored."},
    {10, "Invalid Channel ID - message ignored."},
    {11, "Invalid Echo Canceller Parameters - message ignored."},
    {12, "Process Overload (MIPS Overload)"},
    {13, "Invalid warm boot message received"},
    {14, "Invalid Conferencing configuration"},
    {15, "Invalid modem message in startup state"},
    {16, "Invalid modem message in ready state"},
    {17, "Modem data underflow"},
    {18, "Modem data overflow"},
    {19, "Channel not configured"},
    {20, "Invalid PCM timeslot"},
    {21, "Modem bulk delay underflow"},
    {22, "Modem bulk delay overflow"},
    {23, "Illegal modem command"},
    {24, "Invalid NDU Index"},
    {25, "Invalid Rx Frame Mode Message"},
    {26, "No Acoustic Echo Remover"},
    {27, "No Echo Canceller"},
    {28, "Invalid VP delay configuration"},
    {29, "Invalid CID control message"},
    {30, "HOST-to-DSP message FIFO is full"},
    {31, "TDM transmitting buffer underrun"},
    {32, "Invalid CLEAR DATA control message"},
    {34, "Invalid DSIG signalling map - tele side"},
    {35, "Signalling channel already opened"},
    {36, "Signalling channel already closed"},
    {37, "Signalling channel closed"},
    {38, "Invalid signalling HAL timeslot"},
    {39, "Invalid DSIG signalling map - network side"},
    {40, "Invalid protocol used for signalling"},
    {41, "Invalid signalling HAL configuration"},
    {44, "Invalid message in BERT channel state"},
    {115, "Invalid message in BERT channel state"},
    {45, "CID could not allocate memory"},
    {46, "Invalid encapsulation type"},
    {47, "Invalid memory write operation"},
    {48, "Dynamic heap allocation fail"},
    {49, "Not enough memory slots"},
    {50, "Invalid profile definition"},
    {51, "Send packet host request ignored"},
    {52, "Invalid stack"},
    {53, "TXRX task fail"},
    {54, "TX task fail"},
    {55, "Rate mode rejected"},
    {60, "Error on boot-handshake initialization"},
    {61, "Boot-handshake timeout condition"},
    {70, "Invalid packet size"},
    {71, "Invalid data index"},
    {100, "Invalid message in Data Modem channel state"},
    {101, "Invalid message in Fax Modem channel state"},
    {102, "Invalid message in Clear Data channel state"},
    {112, "Invalid message in Clear Data channel state"},
    {103, "Invalid message in Modem Relay channel state"},
    {104, "Invalid message received in Link Layer MODEM RELAY channel state"},
    {110, "Invalid message in CP Idle channel state"},
    {111, "Invalid message in CP DTMF channel state"},
    {113, "Invalid message in Modem Termination channel state"},
    {114, "Invalid message in Fax Termination channel state"},
    {116, "Insufficient bulk delay memory"},
    {117, "Invalid Tx NMU configuration"},
    {118, "Invalid Rx NMU configuration"},
    {119, "Invalid PLC configuration"},
    {192, "Functionality not supported at the moment"},
    {193, "Reconfiguration on the fly is not supported"},
    {194, "Configuration structure(s) missing on STATE transition"},
    {195, "Message rejected from current state."},
    {196, "Encapsulation type missing"},
    {197, "Invalid statistics request"},
    {201, "Invalid EC configuration"},
    {202, "Error when opening clear data channel"},
    {203, "Invalid network loopback configuration"},
    {204, "Invalid message configuration"},
    {205, "Invalid tone detection configuration"},
    {206, "Invalid digit actions upspeed message"},
    {207, "Encode config GMP invalid allocation"},
    {208, "External instance not found"},
    {209, "Invalid connection request"},
    {210, "Invalid TDM config"},
    {211, "Timeslot already allocated"},
    {212, "No free timeslot"},
    {213, "Invalid disable timeslot request"},
    {220, "Frame sync error"},
    {221, "Unmatched payload format"},
    {223, "Bad NEU configuration"},
    {230, "Invalid message in Audio channel state"},
};

// ---- the handlers that only trace ----
#define TRACE_ONLY(fn, text)                           \
  void fn(int tcid, const uint16_t*) { dsp_trace(1, text, tcid); }
// Here the text is passed as data behind "%s", so it needs no conversion. In TRACE_ONLY the text
// is itself the format and must hold exactly one %d, which takes the channel number.
#define TRACE_ALL(fn, text) \
  void fn(int, const uint16_t*) { dsp_trace(1, "%s", text); }

TRACE_ONLY(d2m_pcm_pkttrace, "DSPAPI:TCID(%d) Rx='pcm_pkttrace'")
TRACE_ALL(d2m_mem_read, "DSPAPI:TCID(*) Rx='memory_read'")
TRACE_ONLY(d2m_get_ecpath_coeff, "DSPAPI:TCID(%d) Rx='get_ecpath_coeff'")
TRACE_ALL(d2m_debug_trace, "DSPAPI:TCID(*) Rx='debug_trace'")
TRACE_ONLY(d2m_voice_notification, "DSPAPI: TCID(%d) Rx='voice_notification'")
TRACE_ONLY(d2m_get_bert_stats, "DSPAPI:TCID(%d) Rx='get_bert_stats'")
TRACE_ALL(d2m_status_response, "DSPAPI: TCID(*) Rx='status_response'")
TRACE_ONLY(d2m_receive_packet, "DSPAPI:TCID(%d) Rx='receive_packet'")
TRACE_ALL(d2m_digitsig_tone_generation_done, "DSPAPI:TCID(*) Rx='digitsig_tone_generation_done'")
TRACE_ONLY(d2m_sys_dbg_response, "DSPAPI:TCID(%d) Rx='sys_dbg_response'")
TRACE_ONLY(d2m_get_vqm_stats, "DSPAPI:TCID(%d) Rx='get_vqm_stats'")
TRACE_ONLY(d2m_net_packet_violation, "DSPAPI:TCID(%d) Rx='net_packet_violation'")
TRACE_ONLY(d2m_get_security_stat, "DSPAPI:TCID(%d) Rx='get_security_stat'")
TRACE_ONLY(d2m_get_aer_dbgstat, "DSPAPI:TCID(%d) Rx='get_aer_dbgsta'")
TRACE_ONLY(d2m_get_autio_stat, "DSPAPI:TCID(%d) Rx='get_autio_stat'")
TRACE_ONLY(d2m_req_mem_chksum, "DSPAPI:TCID(%d) Rx='req_mem_chksum'")
TRACE_ONLY(d2m_sys_chksum, "DSPAPI:TCID(%d) Rx='sys_chksum'")
TRACE_ONLY(d2m_compound_msg, "DSPAPI:TCID(%d) Rx='compound_msg'")

void d2m_analog_codec_register_rtn(int tcid, const uint16_t* p) {
  // The words are converted to signed 16 bits and widened to int before printing, so one with its
  // top bit set shows leading f digits: 0x8001 prints as 0xffff8001.
  dsp_trace(1, "DSP %01dch: Addr:0x%08x, Data:0x%08x, Mask:0x%08x", tcid, int16_t(p[1]), int16_t(p[2]),
            int16_t(p[3]));
}

// Unpacks text held as two characters per word, high byte first: 0x4142, 0x4300 gives "ABC".
void d2m_debug_info(int tcid, const uint16_t* p) {
  // Room for 64 words of two characters plus the terminating zero.
  char text[129];
  int n = 0;
  for (int i = 0; i < 64 && n < 128; ++i) {
    char a = char(p[i] >> 8), b = char(p[i]);
    // A zero in either half ends the text. The high byte is tested before the low one is stored,
    // so nothing after the terminator is copied.
    if (!a) break;
    text[n++] = a;
    if (!b) break;
    text[n++] = b;
  }
  text[n] = 0;
  dsp_trace(1, "DSPAPI:TCID(%d) Rx='debug_info' msg='%s'", tcid, text);
}

void d2m_dtmf_digit(int tcid, const uint16_t* p) {
  dsp_trace(1, "DSPAPI:TCID(%d) Rx='dtmf_digit digit=%d, on/off=%d, timestamp=%d", tcid, p[0], p[1], p[2]);
}

void d2m_general_ack(int tcid, const uint16_t* p) {
  dsp_trace(1, "DSPAPI:TCID(%d) Rx='general_ack' by=%d(%s)", tcid, p[1], p[2] == 1 ? "processing" : "action");
}

// Traces a selection of the counters. Those up to word 19 take two words each and go through w32;
// words 20 to 22 are single 16-bit counters, hence the shorter hex width.
void d2m_get_error_stat(int tcid, const uint16_t* p) {
  dsp_trace(1, "DSPAPI:TCID(%d) Rx='get_error_stat'", tcid);
  dsp_trace(1, "  invalid header drops     = 0x%08x", w32(p, 0));
  dsp_trace(1, "  voice buffer overflows   = 0x%08x", w32(p, 2));
  dsp_trace(1, "  lost on the network      = 0x%08x", w32(p, 8));
  dsp_trace(1, "  invalid MAC header       = 0x%08x", w32(p, 12));
  dsp_trace(1, "  invalid receive SSRC     = 0x%08x", w32(p, 14));
  dsp_trace(1, "  invalid payload type     = 0x%08x", w32(p, 16));
  dsp_trace(1, "  no destination or busy   = 0x%08x", w32(p, 18));
  dsp_trace(1, "  p2p size errors          = 0x%04x", p[20]);
  dsp_trace(1, "  sequence discontinuities = 0x%04x", p[21]);
  dsp_trace(1, "  AAL2 CRC-10 drops        = 0x%04x", p[22]);
}

// The power and DC values are signed and need the int16_t cast; without it -1 would print as
// 65535. The underrun count stays unsigned.
void d2m_get_levels(int tcid, const uint16_t* p) {
  dsp_trace(1, "DSPAPI:TCID(%d) Rx='get_levels' tx_power=%d, tx_dc=%d, rx_power=%d, rx_dc=%d, underruns=%d", tcid,
            int16_t(p[0]), int16_t(p[1]), int16_t(p[2]), int16_t(p[3]), p[5]);
}

// The detail line goes out at level 3, unlike the heading. Word 5 serves as a yes/no flag: any
// value but zero prints Y.
void d2m_get_ec_dbgstat(int tcid, const uint16_t* p) {
  dsp_trace(1, "DSPAPI:TCID(%d) Rx='get_ec_dbgstat'", tcid);
  dsp_trace(3, "AER:%s log2_attn=%d, G=%d, aer_nlp_clip=%d, aer_nlp_clt=%d", p[5] ? "Y" : "N", p[6], p[8], p[31],
            p[34]);
}

void d2m_get_gains(int tcid, const uint16_t* p) {
  // These strings are used directly as trace formats, so each must keep exactly one %d. Entry k
  // belongs to bit k of the bitmap and to word k + 1.
  static const char* const kNames[9] = {
      "TX_DIGITAL_GAIN     = %d", "RX_DIGITAL_GAIN     = %d", "TX_ANALOG_GAIN      = %d",
      "RX_ANALOG_GAIN      = %d", "TX_ANALOG_SEC_GAIN  = %d", "LCD_GAIN            = %d",
      "SIDE_TONE_GAIN      = %d", "AER_TX_DIGITAL_GAIN = %d", "AER_RX_DIGITAL_GAIN = %d"};
  dsp_trace(1, "DSPAPI:TCID(%d) Rx='get_gains' bitmap=0x%x", tcid, p[0]);
  // The gains sit at fixed positions and are not packed together: bitmap 0x5 prints words 1 and 3
  // and skips word 2, whose bit is clear.
  for (int k = 0; k < 9; ++k)
    if (p[0] & (1u << k)) dsp_trace(1, kNames[k], int16_t(p[k + 1]));
}

void d2m_get_agc_dbgstat(int tcid, const uint16_t* p) {
  dsp_trace(1, "DSPAPI:TCID(%d) Rx='get_agc_dbgstat'", tcid);
  dsp_trace(3, "%s adaptive=%d, sat_thresh=%d, sat_hangover=%d", p[0] ? "Y" : "N", p[1], p[2], p[3]);
}

void d2m_get_network_stat(int tcid, const uint16_t* p) {
  // Label k describes word k. The "reserved" entries hold the places of words 3 and 8 so that the
  // later labels stay in step.
  static const char* const kLabels[26] = {
      "rx dropped, channel CLOSED", "rx dropped, invalid length", "rx dropped, invalid channel", "reserved",
      "rx dropped, invalid FIFO in index", "rx dropped, invalid FIFO out index", "rx dropped, invalid DSP/core ID",
      "rx dropped, invalid checksum", "reserved", "tx dropped, invalid FIFO in index",
      "tx dropped, invalid FIFO out index", "tx dropped, no buffer space", "re-syncs by the host",
      "re-syncs by the DSP", "to host dropped, signalling", "to host dropped, control", "to host dropped, low priority",
      "from host dropped, signalling", "from host dropped, control", "from host dropped, low priority",
      "sent to host, signalling", "sent to host, control", "sent to host, low priority",
      "received from host, signalling", "received from host, control", "received from host, low priority"};
  dsp_trace(1, "DSPAPI:TCID(%d) Rx='get_network_stat'", tcid);
  for (int k = 0; k < 26; ++k) dsp_trace(1, "  %2d %-36s = %d", k + 1, kLabels[k], p[k]);
}

void d2m_receive_pkt_violation(int tcid, const uint16_t* p) {
  const char* reason;
  // Compares the whole word and not single bits, so a value combining two reasons, such as 3,
  // prints as "Not defined".
  switch (p[7]) {
    case 1: reason = "Profile Line Change"; break;
    case 2: reason = "VIF Size Change"; break;
    case 4: reason = "Not in Profile"; break;
    case 8: reason = "Routing requested by Host"; break;
    case 256: reason = "SSRC changed"; break;
    default: reason = "Not defined"; break;
  }
  dsp_trace(1, "DSPAPI:TCID(%d) Rx='receive_packet_violation'", tcid);
  // The cause comes from bit 0 of word 0 alone and is independent of the reason in word 7.
  dsp_trace(1, "                cause=%s", (p[0] & 1) ? "RX SSRC Violation" : "RX Payload Type Violation");
  dsp_trace(1, "                reason=%s", reason);
}

struct Handler { uint16_t id; void (*fn)(int, const uint16_t*); };
// Each id appears once, so the order of the rows does not matter; two ids may share a handler, as
// 123 and 124 do. A new message needs only a row here and a function with the same signature.
const Handler kHandlers[] = {
    {66, d2m_get_error_stat},        {67, d2m_get_rxtx_stat},
    {68, d2m_get_levels},            {71, d2m_pcm_pkttrace},
    {72, d2m_mem_read},              {74, d2m_get_ecpath_coeff},
    {75, d2m_get_ec_dbgstat},        {80, d2m_ready_indication},
    {81, d2m_debug_trace},           {85, d2m_analog_codec_register_rtn},
    {87, d2m_get_gains},             {89, d2m_voice_notification},
    {92, d2m_get_bert_stats},        {97, d2m_alarm_indication},
    {98, d2m_debug_info},            {99, d2m_dtmf_digit},
    {100, d2m_restart_indication},   {101, d2m_status_response},
    {105, d2m_error_indication},     {109, d2m_receive_packet},
    {112, d2m_receive_pkt_violation}, {117, d2m_general_ack},
    {118, d2m_digitsig_tone_generation_done}, {123, d2m_sys_dbg_response},
    {124, d2m_sys_dbg_response},     {129, d2m_get_vqm_stats},
    {130, d2m_net_packet_violation}, {135, d2m_get_security_stat},
    {136, d2m_get_aer_dbgstat},      {137, d2m_get_autio_stat},
    {1033, d2m_get_network_stat},    {1044, d2m_req_mem_chksum},
    {1052, d2m_get_agc_dbgstat},     {2082, d2m_sys_chksum},
    {0x6000, d2m_compound_msg},
};

}  // namespace

// ------------------------------------------------------------ dispatch

void proc_recv_msg(uint16_t id, int tcid, const uint16_t* payload) {
  // The handlers index the payload without a length check and rely on the caller's buffer being
  // long enough; the statistics handler reads up to word 49.
  for (const Handler& h : kHandlers) {
    if (h.id == id) {
      h.fn(tcid, payload);
      return;
    }
  }
  // Reached only when no row matched; the message is traced and otherwise dropped.
  dsp_trace(3, "DSPAPI:TCID(%d) Rx='unknown message - %d'", tcid, id);
}

// ------------------------------------------------------------ restart and ready

void d2m_restart_indication(int, const uint16_t* p) {
  // info() only appends, so the text must be emptied first, or a second restart would add its
  // report behind the old one.
  dsp_info_str[0] = 0;
  dsp_trace(1, "DSPAPI: TCID(*) Rx='restart_indication'");
  info("\nDSP Capabilities 1 =================================\n");
  // The bit numbers used in this report and those in the flag assignments further down refer to
  // the same words and must be changed together.
  bit_line(p[0], 2, "G.723.1A 6.3Kbps");
  bit_line(p[0], 3, "G.723.1A 5.3Kbps");
  bit_line(p[0], 4, "G.729AB 8Kbps");
  bit_line(p[0], 5, "G.729 8Kbps");
  bit_line(p[0], 11, "G.726 32Kbps");
  bit_line(p[0], 14, "G.711 64Kbps A-law");
  bit_line(p[0], 15, "G.711 64Kbps u-law");
  info("AER tail length                    = %d\n", p[1]);
  info("Release version of the DSP code    = %d\n", p[2]);
  info("Subrelease version of the DSP code = %d\n", p[3]);
  info("Build revision                     = %d\n", p[4]);
  info("Build subrevision                  = %d.%d.%d\n", p[5], p[6], p[7]);
  info("DSP Processor Type supported: ");
  // Several bits may be set, and each adds its name: 0x0005 prints C542 and C5420.
  for (int b = 0; b < 16; ++b)
    if (p[8] & (1u << b)) info("%s ", kProcessorTypes[b]);
  info("\n%s\n", p[9] == 0 ? "Two channels per 16-bit timeslot" : "Multi-channel timeslots");
  info("\nDSP Capabilities 2 =================================\n");
  bit_line(p[10], 3, "VQMON statistics");
  bit_line(p[10], 4, "ADPCM");
  bit_line(p[10], 7, "Conference");
  bit_line(p[10], 9, "Tone detection");
  bit_line(p[10], 10, "Digit relay");
  info("\nDSP Capabilities 3 =================================\n");
  bit_line(p[11], 0, "G.728 16Kbps");
  bit_line(p[11], 2, "16 kHz sampling");
  bit_line(p[11], 15, "iLBC");
  info("Maximum number of channels         = %d\n", p[12]);
  info("Line ECU tail duration (ms)        = %d\n", p[13]);
  info("Number of PCM-only channels        = %d\n", p[14]);
  info("\nDSP Capabilities 4 =================================\n");
  bit_line(p[15], 0, "G.722 64Kbps");
  info("\nDSP Capabilities 5 =================================\n0x%04x\n", p[16]);
  info("\nDSP Capabilities 6 =================================\n0x%04x\n", p[17]);
  info("\nDSP Capabilities A =================================\n0x%04x\n", p[19]);
  info("\nDSP Capabilities B =================================\n");
  // Only the low byte holds the jitter figure; bits 13 to 15 of the same word are the frame-size
  // flags printed next.
  info("Maximum voice jitter (segments)    = %d\n", p[20] & 0xFF);
  bit_line(p[20], 13, "10 ms frames");
  bit_line(p[20], 14, "5.5 ms frames");
  bit_line(p[20], 15, "5 ms frames");
  info("Caller ID maximum message fragment length (in bytes) = %d\n", p[25]);

  // Reduces each capability bit to 0 or 1 for the global codec flags. G723_1_v follows the 6.3
  // Kbps bit only; the 5.3 Kbps bit appears in the report but does not affect it.
  G723_1_v = (p[0] >> 2) & 1;
  G729AB_v = (p[0] >> 4) & 1;
  G711Alaw_v = (p[0] >> 14) & 1;
  G711Ulaw_v = (p[0] >> 15) & 1;
  G728_v = p[11] & 1;
  iLBC_v = (p[11] >> 15) & 1;
  G722_64_v = p[15] & 1;
  // The format has eight %s, one per codec, so a codec without its flag still passes a blank
  // string to keep the arguments matched.
  vx::printf("Usable Codec List: %s%s%s%s%s%s%s%s\n", G711Ulaw_v ? "G.711U" : " ", G711Alaw_v ? " ,G.711A, " : " ",
             G723_1_v ? " ,G.723 6.3K" : " ", G726_32K_v ? " ,G.726 32K" : " ", G729AB_v ? " ,G.729AB" : " ",
             G728_v ? " ,G.728" : " ", G722_64_v ? " ,G.722 64K" : " ", iLBC_v ? " ,ILBC" : " ");
  // Sent last, once the codec flags are up to date. The argument is the 16 kHz sampling bit, 1 if
  // the DSP reports it and 0 if not.
  dsp_hw_config((p[11] >> 2) & 1);
}

void d2m_ready_indication(int, const uint16_t*) {
  dsp_trace(1, "DSPAPI: TCID(*) Rx='ready_indication'");
  // The record may be null, in which case codec 3 and a ptime of 20 are used, so the channel can
  // be opened without a configuration.
  const gw_config_record* r = appConfig_get_config_record();
  int codec = r ? r->codec_type : 3;
  int ptime = r ? r->ptime : 20;
  // The channel is opened first, then its speaker path is set up, and IDLE is recorded as the last
  // step. All three calls use channel 0, whatever channel the message carried.
  app_open_channel(0, codec, ptime);
  app_speaker_reconfig(0);
  app_set_dsp_status(0, DSP_STATUS_IDLE);
}

// ------------------------------------------------------------ statistics

void dsp_register_rtcp_sender(void (*send)(int, const dsp_rtcp_figures&)) { g_rtcp_sender = send; }
// Returns a reference to the live figures, which the next statistics message overwrites; a caller
// that needs a stable set must copy it.
const dsp_rtcp_figures& dsp_last_rtcp_figures() { return g_figures; }

void d2m_get_rxtx_stat(int tcid, const uint16_t* p) {
  static const char* const kFields[] = {
      "rx voice packets to playout", "tx voice packets", "tx silence frames", "min interarrival", "max interarrival",
      "avg interarrival", "frames dropped for sync", "tx octets", "rx octets"};
  dsp_trace(0, "DSPAPI:TCID(%d) Rx='get_rxtx_stat'", tcid);
  // The first nine fields lie back to back from word 0, so field k starts at word 2k: the tx
  // octets, k = 7, are at word 14.
  for (int k = 0; k < 9; ++k) dsp_trace(0, "  %-28s = %u", kFields[k], w32(p, 2 * k));
  dsp_trace(0, "  %-28s = %u", "packets lost", w32(p, 40));
  dsp_trace(0, "  %-28s = %u", "network packets received", w32(p, 48));

  dsp_rtcp_figures& f = g_figures;
  // Read once and used for both the report time and dlsr, so the two refer to the same moment.
  uint32_t t = tickGet();
  int rate = sysClkRateGet();
  // A rate of zero or less would break the division, so the raw tick count is used instead. At a
  // rate of 500, tick 12345 gives 24 seconds.
  f.ntp_sec = rate > 0 ? t / uint32_t(rate) : t;
  // Takes a tick as 2 ms, which agrees with the seconds above at a clock rate of 500. The
  // milliseconds within the second are scaled by about 2^32 / 1000: tick 12345 is 24690 ms, so 690
  // * 4294967 = 2963527230, or 0.69 of a second. The product stays within 32 bits because the
  // remainder is below 1000.
  f.ntp_frac = uint32_t(((uint64_t(t) * 2) % 1000) * 4294967ull);
  f.rtp_timestamp = w32(p, 28);
  f.packet_count = w32(p, 2);
  f.octet_count = w32(p, 14);
  f.ssrc = w32(p, 36);
  uint32_t lost = w32(p, 40), recv = w32(p, 48);
  // The report field has 24 bits, so higher bits are cut off: 0x01000005 becomes 5. The interval
  // calculation below uses the uncut total.
  f.cumulative_lost = lost & 0xFFFFFF;
  // Unsigned subtraction carries the difference across a counter wrap: from 0xFFFFFFFE to 3 gives
  // 5. A negative result means the total went backwards; it is traced and counted as no loss.
  int32_t d_lost = int32_t(lost - before_n_pkts_lost);
  if (d_lost < 0) {
    vx::printf("XXXXXXXXXX diff_pkts_lost = %d XXXXXXXXXXXXX\n", d_lost);
    d_lost = 0;
  }
  uint32_t d_recv = recv - before_n_pkts_from_net;
  uint64_t sum = uint64_t(d_lost) + d_recv;
  // Loss in 1/256 of the packets expected in this interval: 5 lost and 95 received give 5 * 256 /
  // 100 = 12. If nothing was lost or nothing was received the result is 0. With at least one
  // packet received the quotient stays at 255 or less and fits the byte.
  f.fraction_lost = (d_lost && d_recv && sum) ? uint8_t((uint64_t(d_lost) * 256) / sum) : 0;
  // Saved only after both differences are taken. The raw total is kept even if it went backwards,
  // so the next interval counts from the new base.
  before_n_pkts_lost = lost;
  before_n_pkts_from_net = recv;
  f.ext_highest_seq = w32(p, 30);   // with its cycles, as RFC 3550 counts it
  f.jitter = w32(p, 10);
  // The middle 32 bits of the received NTP time, as RFC 3550 defines LSR: seconds 0x12345678 and
  // fraction 0x9ABC0000 give 0x56789ABC. Zero seconds stand for no sender report received yet.
  f.lsr = last_recv_sr_ntp_sec ? ((last_recv_sr_ntp_sec << 16) | (last_recv_sr_ntp_frac >> 16)) : 0;
  jitter_avr = f.jitter;
  // get_total_packet() therefore returns the extended highest sequence number, with the cycles in
  // its upper half, and not a count of packets.
  total_packet = f.ext_highest_seq;
  loss_packet = f.cumulative_lost;
  // Delay since the last sender report in units of 1/65536 second, again at 2 ms per tick: 250
  // ticks are 500 ms and give 32768. The 64-bit product avoids overflow, and the unsigned tick
  // difference survives a wrap of the counter. A stored tick of 0 means no report yet.
  f.dlsr = last_recv_sr_ticks ? uint32_t((uint64_t(t - last_recv_sr_ticks) * 2 * 65536) / 1000) : 0;
  // Called last, when all the figures are filled in; without a sender they simply remain in
  // g_figures.
  if (g_rtcp_sender) g_rtcp_sender(tcid, f);
}

// ------------------------------------------------------------ errors and alarms

const char* dsp_error_text(int errnum, char* buffer, int size) {
  // Writes into the caller's buffer and returns that same pointer, so the call can stand directly
  // in a trace argument. The size must be positive, as it is converted to size_t; longer text is
  // cut.
  for (const ErrorText& e : kErrors) {
    if (e.num == errnum) {
      std::snprintf(buffer, size_t(size), "DSPAPI: %s", e.text);
      return buffer;
    }
  }
  std::snprintf(buffer, size_t(size), "DSPAPI: unknown_error(%d)", errnum);
  return buffer;
}

void d2m_error_indication(int tcid, const uint16_t* p) {
  // The raw numbers go out at level 3 and the readable text at level 1, so which of the two
  // appears depends on the trace level.
  dsp_trace(3, "DSPAPI:TCID(%d) Rx='error_indication. cause=%d, errnum=%d'", tcid, p[0], p[1]);
  char text[128];
  dsp_trace(1, "%s", dsp_error_text(p[1], text, sizeof text));
}

void d2m_alarm_indication(int tcid, const uint16_t* p) {
  // Tested in order, so with several bits set the first match wins: 0x18 is reported as a fatal
  // error and its memory-error bit goes unnamed.
  const char* what = (p[0] & 0x08) ? "DSP fatal error"
                     : (p[0] & 0x10) ? "DSP memory error"
                     : (p[0] & 0x80) ? "Download Error"
                                     : "unknown error";
  // Word 1 packs three values: code in bits 0 to 8, type in bit 9, module in bits 10 to 15. For
  // example, 0x0E05 is code 5, type 1, module 3.
  dsp_trace(3, "DSPAPI:TCID(%d) Rx='alarm_indication' fatal=%s, code=%d(type=%d,module=%d)", tcid, what,
            p[1] & 0x1FF, (p[1] >> 9) & 1, p[1] >> 10);
}

// ------------------------------------------------------------ QoS store

void init_variables_for_qos_monitor() {
  // With the saved totals at zero, the next statistics message takes the DSP's full counts as its
  // interval, which is right when those counts also start from zero.
  before_n_pkts_lost = before_n_pkts_from_net = 0;
  // Zero seconds and ticks make lsr and dlsr report 0, the state before any sender report.
  last_recv_sr_ntp_sec = last_recv_sr_ntp_frac = last_recv_sr_ticks = 0;
  last_recv_lsr_time = last_recv_dlsr_time = last_recv_fraction = rtcp_count = 0;
}
// This getter and the two after it return what the last statistics message left; they do not ask
// the DSP for new values.
uint32_t get_qos_jitter() { return jitter_avr; }
uint32_t get_qos_loss() { return loss_packet; }
uint32_t get_total_packet() { return total_packet; }
// Must be a tickGet() value, since dlsr subtracts it from the current tick. It belongs with the
// NTP seconds and fraction of the same received report; mixing reports would make lsr and dlsr
// describe different ones.
void set_last_recv_sr_ticks(uint32_t v) { last_recv_sr_ticks = v; }
void set_last_recv_lsr_time(uint32_t v) { last_recv_lsr_time = v; }
void set_last_recv_dlsr_time(uint32_t v) { last_recv_dlsr_time = v; }
void set_last_recv_sr_ntp_sec(uint32_t v) { last_recv_sr_ntp_sec = v; }
void set_last_recv_sr_ntp_frac(uint32_t v) { last_recv_sr_ntp_frac = v; }
void set_last_recv_fraction(uint32_t v) { last_recv_fraction = v; }
void set_last_recv_jitter(uint32_t v) { last_recv_jitter = v; }
void set_rtcp_count(uint32_t v) { rtcp_count = v; }
uint32_t get_last_recv_sr_ticks() { return last_recv_sr_ticks; }
uint32_t get_last_recv_lsr_time() { return last_recv_lsr_time; }
uint32_t get_last_recv_dlsr_time() { return last_recv_dlsr_time; }
uint32_t get_last_recv_sr_ntp_sec() { return last_recv_sr_ntp_sec; }
uint32_t get_last_recv_sr_ntp_frac() { return last_recv_sr_ntp_frac; }
uint32_t get_last_recv_fraction() { return last_recv_fraction; }
uint32_t get_last_recv_jitter() { return last_recv_jitter; }
uint32_t get_rtcp_count() { return rtcp_count; }
