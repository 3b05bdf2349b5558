// The HPI FIFOs and the framing of control messages: writes that reach or
// pass the end of a FIFO, reads across its end, the busy rule, the splitting
// of what the DSP sends, the checks of the DSP's descriptor, and what the
// DSP's messages make the host print, error texts by number.
#include <gtest/gtest.h>

#include "dsp_world.h"
#include "pform/application/dsp/dsp_d2m.h"

namespace {

// Exercises the host's FIFO and message code against the simulated DSP's memory. FIFO tests poke
// the in and out indexes to place the ring where they want it, call the host function inside run
// and then peek at the result. Whoever would empty the ring meanwhile has to be halted first: the
// model with dsp_set_stop_consuming for host-to-DSP, the DSPR task with dspr_stop for the other
// direction. Message tests go through after instead, which needs that task running, and judge by
// the console text. The descriptor tests at the end rewrite the DSP's descriptor and run the
// host's initialisation again.
class DspFifo : public BootedDsp {
 protected:
  const hpi_fifo_entry& h2d() { return hpi_desc.fifo[host2dsp_fifo_normal]; }
  const hpi_fifo_entry& d2h() { return hpi_desc.fifo[dsp2host_fifo_normal]; }
  // The descriptor holds byte addresses while the model is addressed in 16-bit words, hence the
  // halving. The indexes stored at in_addr and out_addr count words and are used as they are.
  static uint16_t peek_byte_addr(uint32_t a) { return sim::dsp_peek(a / 2); }
  static void poke_byte_addr(uint32_t a, uint16_t v) { sim::dsp_poke(a / 2, v); }
  // The text the DSPR task printed after the DSP sent a message.
  std::string after(std::function<void()> dsp_sends) {
    // The capture must exist before the DSP sends, and the 40 ms give the DSPR task time to print
    // before the text is taken.
    sim::ConsoleCapture con;
    dsp_sends();
    advance_ms(40);
    return con.text();
  }
};

// Each write starts with equal indexes, an empty FIFO, as a busy one would not be written. The
// block is 6 words: from size - 6 it ends exactly at size, which must be stored as 0; from size -
// 2 it puts two words at the end and leaves the in index at 4.
TEST_F(DspFifo, AFrameReachingTheEndSetsInToZeroAndOnePassingItIsSplit) {
  sim::dsp_set_stop_consuming(true);
  const uint16_t size = h2d().size;
  alignas(4) uint8_t block[12];
  for (int i = 0; i < 12; ++i) block[i] = uint8_t(0x10 + i);
  // exactly to the end
  poke_byte_addr(h2d().in_addr, uint16_t(size - 6));
  poke_byte_addr(h2d().out_addr, uint16_t(size - 6));
  int rc = 0;
  run([&] { rc = dsp_write_fifo(host2dsp_fifo_normal, block, 12); });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(peek_byte_addr(h2d().in_addr), 0);
  // past the end: two words at the end, four at the start
  poke_byte_addr(h2d().in_addr, uint16_t(size - 2));
  poke_byte_addr(h2d().out_addr, uint16_t(size - 2));
  run([&] { rc = dsp_write_fifo(host2dsp_fifo_normal, block, 12); });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(peek_byte_addr(h2d().in_addr), 4);
  // The first byte of each pair is the high half of a DSP word, so bytes 0x10 and 0x11 are read
  // back as 0x1011.
  EXPECT_EQ(sim::dsp_peek(h2d().buffer / 2 + size - 2), 0x1011);
  EXPECT_EQ(sim::dsp_peek(h2d().buffer / 2 + size - 1), 0x1213);
  EXPECT_EQ(sim::dsp_peek(h2d().buffer / 2 + 0), 0x1415);
  EXPECT_EQ(sim::dsp_peek(h2d().buffer / 2 + 3), 0x1A1B);
}

TEST_F(DspFifo, ABusyFifoIsOnlyLookedAt) {
  sim::dsp_set_stop_consuming(true);
  alignas(4) uint8_t block[8] = {};
  int first = 0, second = 0;
  uint64_t before = 0, after_two = 0;
  run([&] {
    // With the model not consuming, this block stays in the FIFO and makes the next write find it
    // busy.
    first = dsp_write_sig_to_fifo(block, 8);
    before = sim::dsp_hpi_accesses();
    second = dsp_write_sig_to_fifo(block, 8);
    after_two = sim::dsp_hpi_accesses();
  });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  // A write of data would need further accesses, so a count of two shows that the second call gave
  // up after reading the indexes.
  EXPECT_EQ(after_two - before, 2u);   // the out index, then the in index
}

TEST_F(DspFifo, ABlockLongerThanTheFifoIsRefused) {
  // As long as the whole FIFO, 520 words. Equal indexes mean empty, so a completely full ring
  // could not be told from an empty one.
  alignas(4) static uint8_t big[2 * 520];
  sim::ConsoleCapture con;
  int rc = 0;
  run([&] { rc = dsp_write_fifo(host2dsp_fifo_normal, big, sizeof big); });
  EXPECT_EQ(rc, -1);
  EXPECT_NE(con.text().find("DSP: a 1040-byte block does not fit host-to-DSP FIFO 2 (1040 bytes); refused"),
            std::string::npos)
      << con.text();
  // The indexes are still equal: the refusal put nothing into the FIFO.
  EXPECT_EQ(peek_byte_addr(h2d().in_addr), peek_byte_addr(h2d().out_addr));
  // the copies are in word mode: a block at an odd address is refused too
  run([&] { rc = dsp_write_fifo(host2dsp_fifo_normal, big + 1, 8); });
  EXPECT_EQ(rc, -1);
  EXPECT_NE(con.text().find("DSP: a block for host-to-DSP FIFO 2 at an odd address; refused"), std::string::npos);
}

TEST_F(DspFifo, AReadAcrossTheEndReturnsTailThenHead) {
  dspr_stop = 1;
  const uint16_t size = d2h().size;
  uint32_t buf = d2h().buffer / 2;
  sim::dsp_poke(buf + size - 2, 0xAAAA);
  sim::dsp_poke(buf + size - 1, 0xBBBB);
  sim::dsp_poke(buf + 0, 0xCCCC);
  poke_byte_addr(d2h().out_addr, uint16_t(size - 2));
  // From size - 2 to the end are two words, and one more lies before index 1: three words, so the
  // read returns 6 bytes.
  poke_byte_addr(d2h().in_addr, 1);
  alignas(4) uint8_t got[DSP_SIG_BUFFER] = {};
  int n = 0;
  run([&] { n = dsp_read_sig_from_fifo(got); });
  ASSERT_EQ(n, 6);
  EXPECT_EQ(got[0], 0xAA);
  EXPECT_EQ(got[2], 0xBB);
  EXPECT_EQ(got[4], 0xCC);
  // The reader has moved the out index up to the in index, which marks the FIFO as empty again.
  EXPECT_EQ(peek_byte_addr(d2h().out_addr), 1);
}

TEST_F(DspFifo, MoreThanTheReadBufferIsDroppedWithALine) {
  dspr_stop = 1;
  // The steps that follow only move the indexes about; what the read sees is the last pair, out 1
  // and in 0. In this ring of 516 words that is 515 words or 1,030 bytes, the most it can hold.
  poke_byte_addr(d2h().out_addr, 0);
  poke_byte_addr(d2h().in_addr, 515);   // 1,030 bytes fit; make it 1,030 + 2 with a wrap
  poke_byte_addr(d2h().out_addr, 515);
  poke_byte_addr(d2h().in_addr, 0);
  poke_byte_addr(d2h().out_addr, 1);
  poke_byte_addr(d2h().in_addr, 0);     // 515 words pending: fits
  alignas(4) uint8_t got[DSP_SIG_BUFFER];
  int n = 0;
  run([&] { n = dsp_read_sig_from_fifo(got); });
  EXPECT_EQ(n, 1030);
  sim::ConsoleCapture con;
  alignas(4) uint8_t small[64];
  poke_byte_addr(d2h().out_addr, 0);
  poke_byte_addr(d2h().in_addr, 40);    // 80 bytes into a 64-byte buffer
  run([&] { n = dsp_read_fifo(dsp2host_fifo_normal, small, sizeof small); });
  EXPECT_EQ(n, 0);
  EXPECT_NE(con.text().find("DSP: 80 bytes waiting in DSP-to-host FIFO 0 exceed the 64-byte buffer; dropped"),
            std::string::npos);
  // Dropping moves the out index past the waiting words, so the same oversized block is not met
  // again at the next read.
  EXPECT_EQ(peek_byte_addr(d2h().out_addr), 40);
}

TEST_F(DspFifo, ASendWithTwoPayloadBytesTransfersTwelve) {
  sim::dsp_set_stop_consuming(true);
  uint16_t in0 = 0;
  run([&] {
    // Taken just before the send to find where the frame starts. The peeks below do not wrap, so
    // this index must lie at least six words before the FIFO's end.
    in0 = peek_byte_addr(h2d().in_addr);
    uint16_t v = 7;
    dsp_send_msg(2, 0, 7, &v, "pcm_loopback_mode", 1);
  });
  // Four header words and one payload word make 10 bytes, padded to the next multiple of four. The
  // cast keeps the difference in 16 bits, as the indexes are.
  EXPECT_EQ(uint16_t(peek_byte_addr(h2d().in_addr) - in0), 6);   // 12 bytes
  uint32_t at = h2d().buffer / 2 + in0;
  EXPECT_EQ(sim::dsp_peek(at), 10);                     // word 0: the unpadded length
  EXPECT_EQ(sim::dsp_peek(at + 1), (1 << 11) | 1);      // class 1, TCID 0
  EXPECT_EQ(sim::dsp_peek(at + 2), 7);
  EXPECT_EQ(sim::dsp_peek(at + 4), 7);
  EXPECT_EQ(sim::dsp_peek(at + 5), 0);                  // the padding
}

TEST_F(DspFifo, TwoFramesInOneBlockTheSecondOnAnEvenWord) {
  // dtmf_digit (payload 3 words: 7 words in all), then general_ack on channel field 0
  const uint8_t block[] = {0, 14, 0x08, 0x02, 0, 99, 0, 0, 0, 5, 0, 1, 0, 9,   // TCID 1
                           0, 0,                                               // to the even word
                           0, 14, 0x08, 0x00, 0, 117, 0, 0, 0, 0, 0, 42, 0, 1, 0, 0};
  // The first frame is 14 bytes long, so the second starts at offset 16, after the two padding
  // bytes. Channel field 2 is traced as TCID 1, and the payload words 5, 1 and 9 become digit,
  // on/off and timestamp.
  std::string out = after([&] { run([&] { dsp_recv_msg(block, sizeof block); }); });
  EXPECT_NE(out.find("DSPAPI:TCID(1) Rx='dtmf_digit digit=5, on/off=1, timestamp=9"), std::string::npos) << out;
  EXPECT_NE(out.find("DSPAPI:TCID(0) Rx='general_ack' by=42(processing)"), std::string::npos) << out;
}

TEST_F(DspFifo, ChannelFieldsZeroAndOneBothReachTcidZero) {
  const uint8_t a[] = {0, 8, 0x08, 0x00, 0, 109, 0, 0};
  const uint8_t b[] = {0, 8, 0x08, 0x01, 0, 109, 0, 0};
  std::string out = after([&] {
    run([&] {
      dsp_recv_msg(a, sizeof a);
      dsp_recv_msg(b, sizeof b);
    });
  });
  size_t first = out.find("DSPAPI:TCID(0) Rx='receive_packet'");
  ASSERT_NE(first, std::string::npos);
  // Searching from one past the first match makes sure that a single line cannot satisfy both
  // checks.
  EXPECT_NE(out.find("DSPAPI:TCID(0) Rx='receive_packet'", first + 1), std::string::npos);
}

TEST_F(DspFifo, MalformedAndOversizedMessagesFromTheDspAreDropped) {
  std::string out = after([&] {
    // The length counts bytes and includes the 8-byte header, so 4 cannot be right. The next one
    // claims 200 bytes where only six words, 12 bytes, were sent. The pauses let the host take
    // each block by itself.
    sim::dsp_inject_raw({4, 0x0801, 99, 0});                 // a length below the header
    advance_ms(20);
    sim::dsp_inject_raw({200, 0x0801, 99, 0, 1, 2});         // runs past its block
    advance_ms(20);
    // Shows that the two bad blocks did not stop the reader or put it out of step.
    sim::dsp_send_message(0, 99, {3, 1, 77});                // and a sound one after them
  });
  EXPECT_NE(out.find("DSPAPI: a message of length 4 from the DSP is malformed"), std::string::npos) << out;
  EXPECT_NE(out.find("DSPAPI: message 99 from the DSP (200 bytes) runs past its block; dropped"), std::string::npos);
  EXPECT_NE(out.find("Rx='dtmf_digit digit=3, on/off=1, timestamp=77"), std::string::npos);
}

TEST_F(DspFifo, AnUnknownIdIsTraced) {
  std::string out = after([] { sim::dsp_send_message(1, 4321, {}); });
  EXPECT_NE(out.find("DSPAPI:TCID(1) Rx='unknown message - 4321'"), std::string::npos) << out;
}

TEST_F(DspFifo, ErrorIndicationsPrintTheirText) {
  struct { uint16_t num; const char* text; } t[] = {
      {0, "DSPAPI: Invalid Hardware configuration"},
      {2, "DSPAPI: Invalid message received in CLOSED channel state . message ignored."},
      {33, "DSPAPI: unknown_error(33)"},
      {44, "DSPAPI: Invalid message in BERT channel state"},
      {115, "DSPAPI: Invalid message in BERT channel state"},
      {112, "DSPAPI: Invalid message in Clear Data channel state"},
      {230, "DSPAPI: Invalid message in Audio channel state"},
      {999, "DSPAPI: unknown_error(999)"},
  };
  for (auto& c : t) {
    std::string out = after([&] { sim::dsp_send_error_indication(0, 7, c.num); });
    char head[96];
    std::snprintf(head, sizeof head, "DSPAPI:TCID(0) Rx='error_indication. cause=7, errnum=%d'", c.num);
    EXPECT_NE(out.find(head), std::string::npos) << c.num;
    // The line feed ties the match to the end of the line, so a longer text that merely begins the
    // same way does not pass.
    EXPECT_NE(out.find(std::string(c.text) + "\n"), std::string::npos) << c.num << ": " << out;
  }
}

TEST_F(DspFifo, AnIllegalTransitionInTheDspComesBackAsAnError) {
  // channel 1 is closed in the DSP: its voice mode is refused there
  std::string out = after([this] { run([] { dsp_voice_mode(1); }); });
  EXPECT_NE(out.find("DSPAPI: Invalid message received in CLOSED channel state . message ignored."),
            std::string::npos)
      << out;
}

TEST_F(DspFifo, AlarmsAndStatisticsAnswers) {
  // The second word packs three fields: module 3 from bit 10 up, type 1 in bit 9 and code 17
  // below, and the trace must take them apart again.
  std::string out = after([] { sim::dsp_send_alarm_indication(0, 0x10, (3 << 10) | (1 << 9) | 17); });
  EXPECT_NE(out.find("DSPAPI:TCID(0) Rx='alarm_indication' fatal=DSP memory error, code=17(type=1,module=3)"),
            std::string::npos)
      << out;
  out = after([this] { run([] { dsp_stats_req(0, 2 | 8, 4, 0); }); });
  EXPECT_NE(out.find("DSPAPI:TCID(0) Rx='get_rxtx_stat'"), std::string::npos);
  EXPECT_NE(out.find("Rx='get_levels'"), std::string::npos);
  EXPECT_NE(out.find("Rx='get_network_stat'"), std::string::npos);
}

TEST_F(DspFifo, StatisticsGiveTheFractionLostSinceTheLastAnswer) {
  // Builds a statistics payload with the running totals of lost and received packets. Each is 32
  // bits wide over two words, the high one first.
  auto stats = [](uint32_t lost, uint32_t received) {
    std::vector<uint16_t> p(52, 0);
    p[40] = uint16_t(lost >> 16);
    p[41] = uint16_t(lost);
    p[48] = uint16_t(received >> 16);
    p[49] = uint16_t(received);
    p[10] = 0;
    p[11] = 33;   // jitter
    p[31] = 500;  // last sequence number
    return p;
  };
  // Clears the figures of earlier answers, as each fraction is worked out from the change since
  // the last one.
  init_variables_for_qos_monitor();
  after([&] { sim::dsp_send_message(0, 67, stats(0, 100)); });
  EXPECT_EQ(dsp_last_rtcp_figures().fraction_lost, 0);
  // Ten more lost and 90 more received make 100 expected, and 10 * 256 / 100 is 25 after rounding
  // down.
  after([&] { sim::dsp_send_message(0, 67, stats(10, 190)); });
  EXPECT_EQ(dsp_last_rtcp_figures().fraction_lost, 25);
  EXPECT_EQ(get_qos_loss(), 10u);
  EXPECT_EQ(get_qos_jitter(), 33u);
  EXPECT_EQ(get_total_packet(), 500u);
  EXPECT_EQ(dsp_last_rtcp_figures().lsr, 0u);
  EXPECT_EQ(dsp_last_rtcp_figures().dlsr, 0u);
  // The lost total falls from 10 to 5, so the difference is -5; the host prints it and reports a
  // fraction of 0.
  std::string out = after([&] { sim::dsp_send_message(0, 67, stats(5, 200)); });
  EXPECT_NE(out.find("XXXXXXXXXX diff_pkts_lost = -5 XXXXXXXXXXXXX"), std::string::npos);
  EXPECT_EQ(dsp_last_rtcp_figures().fraction_lost, 0);
}

TEST_F(DspFifo, CopiesThroughTheWindow) {
  // byte mode: an odd start, an odd length, across a 32-bit word and into the high window
  alignas(4) const uint8_t bytes[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
  run([&] { dimhw_copy_mic2dsp(0x1F001, bytes, 5, DIMHW_BYTE_MODE); });
  // Byte address 0x1F001 is the low half of word 0xF800, so the first byte lands there alone and
  // the other four fill the next two words.
  EXPECT_EQ(sim::dsp_peek(0xF800), 0x0011);
  EXPECT_EQ(sim::dsp_peek(0xF801), 0x2233);
  EXPECT_EQ(sim::dsp_peek(0xF802), 0x4455);
  alignas(4) uint8_t back[5] = {};
  run([&] { dimhw_copy_dsp2mic(back, 0x1F001, 5, DIMHW_BYTE_MODE); });
  EXPECT_EQ(std::vector<uint8_t>(back, back + 5), std::vector<uint8_t>(bytes, bytes + 5));
  run([&] { dimhw_copy_mic2dsp(0x20002, bytes, 4, DIMHW_WORD_MODE); });
  EXPECT_EQ(sim::dsp_peek(0x10001), 0x1122);
  EXPECT_EQ(sim::dsp_peek(0x10002), 0x3344);
  // the word at a host address, and at offset 3 across two window words
  EXPECT_EQ(read_dsp_mem(0xA401F002), 0x2233);
  // Takes the low byte of word 0xF801 and the high byte of 0xF802, 0x33 and 0x44.
  EXPECT_EQ(read_dsp_mem(0xA401F003), 0x3344);
  // word mode refuses what is not even, and a bad mode, copying nothing
  sim::ConsoleCapture con;
  int a = 0, b = 0, c = 0;
  run([&] {
    // The three calls fail for different reasons: an odd DSP address, an odd length and a mode
    // that does not exist.
    a = dimhw_copy_mic2dsp(0x1F001, bytes, 2, DIMHW_WORD_MODE);
    b = dimhw_copy_dsp2mic(back, 0x1F000, 3, DIMHW_WORD_MODE);
    c = dimhw_copy_mic2dsp(0x1F000, bytes, 2, 7);
  });
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, -1);
  // Had the last call copied anything, this word would now hold 0x1122.
  EXPECT_EQ(sim::dsp_peek(0xF800), 0x0011);
  std::string out = con.text();
  EXPECT_NE(out.find("DIMHW: copy M2D, ERROR: Misalignment in WORD_MODE!\n"), std::string::npos);
  EXPECT_NE(out.find("DIMHW: copy D2M, ERROR: Misalignment in WORD_MODE!\n"), std::string::npos);
  EXPECT_NE(out.find("DIMHW: copy M2D, ERROR: Invalid mode!\n"), std::string::npos);
}

// ---- the DSP's descriptor ----

class DspDescriptor : public DspFifo {
 protected:
  // Overwrites five words of the descriptor head in the DSP's memory; words 4 and 5 keep what the
  // boot left there. The change takes effect when init reads the descriptor again.
  void head(uint16_t size, uint16_t version, uint16_t d2m, uint16_t m2d, uint16_t alignment) {
    uint32_t sa = hpi_sa_word;
    sim::dsp_poke(sa + 0, size);
    sim::dsp_poke(sa + 1, version);
    sim::dsp_poke(sa + 2, d2m);
    sim::dsp_poke(sa + 3, m2d);
    sim::dsp_poke(sa + 6, alignment);
  }
  int init() {
    // Starts at -1, which is neither accepted (1) nor refused (0), so a call that did not run
    // would show.
    int ok = -1;
    run([&] { ok = dsp_hpi_mgr_init(); });
    return ok;
  }
};

TEST_F(DspDescriptor, HeadChecks) {
  // Each refused row differs in a single field from an accepted one, so that field is the cause.
  // Alignment 4, for example, passes with version 0x100 but not with version 0.
  struct { uint16_t size, version, d2m, m2d, alignment; int accepted; } t[] = {
      {31, 0x100, 2, 2, 0x0002, 1}, {31, 0, 2, 2, 0x0002, 1},     {31, 0, 2, 2, 0x0004, 0},
      {31, 0x100, 2, 2, 0x0004, 1}, {31, 0x100, 2, 2, 0x0104, 1}, {31, 0x100, 2, 2, 0x0204, 0},
      {31, 2, 2, 2, 0x0002, 0},     {65, 0x100, 2, 2, 0x0002, 0}, {31, 0x100, 7, 2, 0x0002, 0},
      {31, 0x100, 2, 2, 0x0003, 0},
  };
  for (auto& c : t) {
    head(c.size, c.version, c.d2m, c.m2d, c.alignment);
    EXPECT_EQ(init(), c.accepted) << c.size << " " << c.version << " " << c.d2m << " " << c.alignment;
  }
}

TEST_F(DspDescriptor, MoreThanSixteenFifosAreRefusedWithALine) {
  // The sum, 6 + 11 = 17, is what must be refused; 7 in the first count would already fail by
  // itself, as the table above shows.
  head(31, 0x100, 6, 11, 0x0002);
  sim::ConsoleCapture con;
  EXPECT_EQ(init(), 0);
  EXPECT_NE(con.text().find("DSP: HPI descriptor with 17 FIFOs refused (at most 16)"), std::string::npos);
}

TEST_F(DspDescriptor, AFifoOutsideTheDspsMemoryIsRefused) {
  // The FIFO entries follow the seven words of the head. The head stays as it was, so the refusal
  // comes from the entry.
  sim::dsp_poke(hpi_sa_word + 7 + 2, 0x7FFF);   // FIFO 0's buffer far beyond the memory
  sim::ConsoleCapture con;
  EXPECT_EQ(init(), 0);
  EXPECT_NE(con.text().find("lies outside the DSP's memory; refused"), std::string::npos);
}

}  // namespace
