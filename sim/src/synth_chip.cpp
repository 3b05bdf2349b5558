// The synthesizer chip as a register model behind its two bus words: the
// register selection, direct write packets, register read requests with their
// valid-data bits, the sequencer that ends each pass with an interrupt on
// line 3, the soft reset, a log of every bus access, and faults on demand.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "board_impl.h"
#include "sim/sim.h"
#include "sim/synth.h"
#include "synth_impl.h"
#include "target/boot.h"
#include "target/synth_chip.h"

namespace sim {
namespace synth {
namespace {

constexpr size_t kRegisters = 0x200;
constexpr size_t kBusLogMax = 1u << 20;

struct Chip {
  std::mutex mx;
  uint8_t sel = SYNTH_SEL_NONE;
  uint8_t regs[kRegisters] = {};
  uint8_t flags = 0;       // pending interrupt sources
  uint8_t valid = 0;       // valid-data bits 4..7
  uint8_t port_data[4] = {};
  std::vector<uint8_t> packet;
  std::vector<BusAccess> log;
  Fault fault = Fault::None;
  bool running = false;
  uint64_t gen = 0;        // a pass whose generation is stale does not end
  timer_id pass_timer = 0;
  std::function<void()> reset_listener;
};

Chip& C();

// Splits a packet into its address (7-bit groups, least significant first,
// the last with bit 7 set) and what follows; false while incomplete.
bool packet_address(const std::vector<uint8_t>& p, uint32_t* addr, size_t* used) {
  uint32_t a = 0;
  for (size_t i = 0; i < p.size() && i < 3; ++i) {
    a |= (uint32_t)(p[i] & 0x7F) << (7 * i);
    if (p[i] & 0x80) {
      *addr = a;
      *used = i + 1;
      return true;
    }
  }
  return false;
}

uint32_t pass_ms_locked(Chip& c) {
  uint32_t ms = 0;
  for (int i = 0; i < 4; ++i) ms |= (uint32_t)(c.regs[SYNTH_REG_SEQ_LENGTH + i] & 0x7F) << (7 * i);
  return std::max<uint32_t>(ms, 1);  // a pass of nothing still takes a moment
}

void pass_end(uint64_t gen) {
  Chip& c = C();
  HwIntHandler h = nullptr;
  intptr_t arg = 0;
  {
    std::lock_guard<std::mutex> lk(c.mx);
    if (gen != c.gen || !c.running) return;
    c.running = false;
    c.pass_timer = 0;
    c.flags |= 1u << SYNTH_INT_SEQ_END;
  }
  {
    board::State& s = board::S();
    std::lock_guard<std::mutex> lk(s.mx);
    board::IntLine& l = s.ints[INT_LINE_MIDI];
    if (l.enabled && l.handler) { h = l.handler; arg = l.arg; }
  }
  if (h) h(arg);
}

// What a register write does beyond storing the value. Returns the timer to
// cancel and whether a pass is to be started (done outside the lock).
struct After { timer_id cancel = 0; bool start = false; uint32_t ms = 0; uint64_t gen = 0; bool reset = false; };

void stop_locked(Chip& c, After& a) {
  a.cancel = c.pass_timer;
  c.pass_timer = 0;
  c.running = false;
  ++c.gen;
}

void reg_write_locked(Chip& c, uint32_t addr, uint8_t v, After& a) {
  if (addr >= kRegisters) return;
  c.regs[addr] = v;
  if (addr == SYNTH_REG_SEQ_CONTROL) {
    stop_locked(c, a);
    if (v & 1) {
      c.running = true;
      a.start = true;
      a.ms = pass_ms_locked(c);
      a.gen = c.gen;
    }
  }
}

void finish(Chip& c, const After& a) {
  if (a.cancel) timer_cancel(a.cancel);
  if (a.start) {
    timer_id t = timer_start((ns_t)a.ms * kMs, 0, [g = a.gen] { pass_end(g); });
    std::lock_guard<std::mutex> lk(c.mx);
    if (c.gen == a.gen && c.running) c.pass_timer = t;
  }
  if (a.reset) {
    std::function<void()> l;
    {
      std::lock_guard<std::mutex> lk(c.mx);
      l = c.reset_listener;
    }
    if (l) l();
  }
}

void log_locked(Chip& c, bool write, bool data, uint8_t v) {
  if (c.log.size() < kBusLogMax) c.log.push_back({write, data, v});
}

uint8_t status_locked(Chip& c) {
  uint8_t s = c.valid;
  if (c.fault != Fault::ImmediateNeverEmpty) s |= SYNTH_ST_IMMEDIATE_EMPTY;
  if (c.fault != Fault::DelayedNeverEmpty) s |= SYNTH_ST_DELAYED_EMPTY;
  return s;
}

int answer_port(uint8_t sel) {
  for (int p = 0; p < 4; ++p)
    if (sel == (uint8_t)((1u << (p + 4)) | (uint32_t)(p + 1))) return p;
  return -1;
}

void data_write_locked(Chip& c, uint8_t v, After& a) {
  switch (c.sel) {
    case SYNTH_SEL_INT_FLAGS: c.flags &= (uint8_t)~v; return;
    case SYNTH_SEL_DIRECT_WRITE:
    case SYNTH_SEL_READ_REQUEST: {
      c.packet.push_back(v);
      uint32_t addr = 0;
      size_t used = 0;
      if (!packet_address(c.packet, &addr, &used)) {
        if (c.packet.size() >= 3) c.packet.clear();  // no address end in three groups: dropped
        return;
      }
      if (c.packet.size() <= used) return;
      uint8_t last = c.packet[used];
      c.packet.clear();
      if (!(last & 0x80)) return;  // a packet ends with bit 7 set
      if (c.sel == SYNTH_SEL_DIRECT_WRITE) {
        reg_write_locked(c, addr, last & 0x7F, a);
      } else {
        int p = last & 3;
        c.port_data[p] = addr < kRegisters ? c.regs[addr] : 0;
        if (c.fault != Fault::NoValidData) c.valid |= (uint8_t)(SYNTH_ST_VALID_PORT0 << p);
      }
      return;
    }
    case SYNTH_SEL_CONTROL:
      if (v & 0x80) {
        stop_locked(c, a);
        c.flags = 0;
        a.reset = true;
      }
      return;
    default: return;
  }
}

void bus_write(uint32_t addr, uint32_t value) {
  Chip& c = C();
  After a;
  {
    std::lock_guard<std::mutex> lk(c.mx);
    uint8_t v = (uint8_t)value;
    bool data = addr == SYNTH_DATA_REG;
    log_locked(c, true, data, v);
    if (!data) {
      c.sel = v;
      if (v == SYNTH_SEL_DIRECT_WRITE || v == SYNTH_SEL_READ_REQUEST) c.packet.clear();
    } else {
      data_write_locked(c, v, a);
    }
  }
  finish(c, a);
}

uint32_t bus_read(uint32_t addr) {
  Chip& c = C();
  std::lock_guard<std::mutex> lk(c.mx);
  bool data = addr == SYNTH_DATA_REG;
  uint8_t v = 0;
  if (!data) {
    v = status_locked(c);
  } else if (c.sel == SYNTH_SEL_INT_FLAGS) {
    v = c.flags;
  } else {
    int p = answer_port(c.sel);
    if (p >= 0) {
      v = c.port_data[p];
      c.valid &= (uint8_t)~(SYNTH_ST_VALID_PORT0 << p);
    }
  }
  log_locked(c, false, data, v);
  return v;  // the chip drives the low byte only
}

void power_on_locked(Chip& c) {
  c.sel = SYNTH_SEL_NONE;
  std::fill(std::begin(c.regs), std::end(c.regs), 0);
  c.flags = c.valid = 0;
  c.packet.clear();
  c.log.clear();
  c.fault = Fault::None;
  c.running = false;
  c.pass_timer = 0;
  ++c.gen;
}

Chip& C() {
  static Chip* c = [] {
    auto* cc = new Chip;
    add_reset_hook([cc] {
      std::lock_guard<std::mutex> lk(cc->mx);
      power_on_locked(*cc);
    });
    mmio_map(SYNTH_STATUS_REG, 4, bus_read, bus_write);
    mmio_map(SYNTH_DATA_REG, 4, bus_read, bus_write);
    return cc;
  }();
  return *c;
}

// The chip exists from the start of the program, so that the first bus
// access of the firmware finds it.
const bool g_created = (C(), true);

}  // namespace

void set_chip_reset_listener(std::function<void()> fn) {
  std::lock_guard<std::mutex> lk(C().mx);
  C().reset_listener = std::move(fn);
}

std::vector<BusAccess> bus_log() {
  std::lock_guard<std::mutex> lk(C().mx);
  return C().log;
}

void clear_bus_log() {
  std::lock_guard<std::mutex> lk(C().mx);
  C().log.clear();
}

std::string bus_text(bool with_reads) {
  std::string out;
  for (const BusAccess& a : bus_log()) {
    if (!a.write && !with_reads) continue;
    char w[8];
    std::snprintf(w, sizeof w, a.write ? "%c=%02X" : "%c:%02x",
                  a.write ? (a.data ? 'D' : 'S') : (a.data ? 'd' : 's'), a.value);
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

int chip_register(uint32_t address) {
  if (address >= kRegisters) return -1;
  std::lock_guard<std::mutex> lk(C().mx);
  return C().regs[address];
}

void set_chip_register(uint32_t address, uint8_t value) {
  if (address >= kRegisters) return;
  std::lock_guard<std::mutex> lk(C().mx);
  C().regs[address] = value & 0x7F;
}

bool sequencer_running() {
  std::lock_guard<std::mutex> lk(C().mx);
  return C().running;
}

void set_fault(Fault fault) {
  std::lock_guard<std::mutex> lk(C().mx);
  C().fault = fault;
}

}  // namespace synth
}  // namespace sim
