// The phonebook's stores on the /configs volume of the flash: one entry edit
// (the entry store and the short-key index saved by the store-file scheme)
// against writing the same bytes with bare file writes on the same volume;
// and over 250 entries a listing by name and a number search against a
// plain reference search over a vector of texts, all in one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app_lib/xol-app-pbook/q_app_clog_ind.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/ffs/ffs.h"
#include "pform/application/ffs/ffs_volume.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "vx_fs.h"

namespace {

// A fresh flash whose /configs the firmware has mounted.
struct Volume {
  std::string dir, path;
  Volume() {
    char tmpl[] = "/tmp/bench-pbook-XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    path = dir + "/flash.bin";
    sim::kernel_reset();
    sim::flash_set_busy_polls(1, 1);
    sim::flash_open(path);
    sys_initenv();
    ffs_init();
    flash_lock_create();
    init_ffs0();
  }
  ~Volume() {
    q_app_pbook_db_power_on_reset();
    sim::kernel_reset();
    sim::flash_close();
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
  }
};

struct Person {
  std::string name, num[5];
};

// 250 entries in the entry file, loaded by the stores' start-up, and the
// same in a vector.
std::vector<Person> fill() {
  std::mt19937 rng(250);
  std::vector<Person> people;
  std::string file = std::string("PBv\1", 4) + std::string(4, '\0');
  for (int i = 0; i < Q_PBOOK_ENTRY_MAX; ++i) {
    Person p;
    for (int c = 0; c < 8; ++c) p.name += char('A' + rng() % 26);
    for (auto& n : p.num) n = std::to_string(10000000 + rng() % 90000000);
    tagQPbookDbBase e;
    std::memset(&e, 0, sizeof e);
    std::strcpy(e.name, p.name.c_str());
    for (int k = 0; k < 5; ++k) std::strcpy(e.num[k], p.num[k].c_str());
    for (auto& k : e.short_key) k = Q_PBOOK_NO_KEY;
    e.addr_id = (uint16_t)i;
    e.state = Q_PBOOK_STATE_ADDED;
    uint8_t rec[Q_PBOOK_BASE_SIZE];
    q_app_pbook_base_encode(&e, rec);
    file.append(reinterpret_cast<char*>(rec), sizeof rec);
    people.push_back(p);
  }
  int fd = vx::open(Q_PBOOK_BASE_FILE, vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0600);
  vx::write(fd, file.data(), file.size());
  vx::fs_close(fd);
  q_app_pbook_stores_init();
  return people;
}

void BM_EntryEdit(benchmark::State& state) {
  Volume v;
  sim::ConsoleCapture quiet;
  q_app_pbook_stores_init();
  tagQPbookDbBase e;
  std::memset(&e, 0, sizeof e);
  std::strcpy(e.name, "KIM");
  std::strcpy(e.num[0], "100");
  e.short_key[0] = 1;
  e.short_key[1] = e.short_key[2] = e.short_key[3] = Q_PBOOK_NO_KEY;
  e.state = 0xFFFF;
  int id = _q_app_pbook_base_write(&e);
  int key = 1;
  for (auto _ : state) {
    // the registration window's save: the entry, then its new short key
    tagQPbookDbBase u = *static_cast<tagQPbookDbBase*>(gList_pbook_address->data);
    key = key % 999 + 1;
    u.short_key[0] = (uint16_t)key;
    benchmark::DoNotOptimize(q_app_pbook_doc_write(0, &u));
    tagQPbookDbInd x{0, (uint16_t)key, (uint16_t)id};
    benchmark::DoNotOptimize(q_app_pbook_doc_write(1, &x));
  }
  state.SetBytesProcessed(state.iterations() * (86008 + 8008));
}
BENCHMARK(BM_EntryEdit)->Unit(benchmark::kMillisecond);

// The same bytes written once by bare file writes, over existing files (the
// store writes them twice, through the backup).
void BM_EntryEdit_Baseline(benchmark::State& state) {
  Volume v;
  std::vector<char> entries(86008, 'e'), index(8008, 'i');
  int key = 1;
  for (auto _ : state) {
    // the bytes change as the edit's do: the short key of the entry
    key = key % 999 + 1;
    entries[8 + 108] = char(key);
    index[8 + key * 8] = char(key);
    for (auto* f : {&entries, &index}) {
      const char* name = f == &entries ? "/configs/bare-dat.dat" : "/configs/bare-ind.dat";
      int fd = vx::open(name, vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_SYNC, 0600);
      vx::write(fd, f->data(), f->size());
      vx::fs_close(fd);
    }
  }
  state.SetBytesProcessed(state.iterations() * (86008 + 8008));
}
BENCHMARK(BM_EntryEdit_Baseline)->Unit(benchmark::kMillisecond);

void BM_NameListAndNumberSearch(benchmark::State& state) {
  Volume v;
  sim::ConsoleCapture quiet;
  fill();
  for (auto _ : state) {
    int n = 0;
    tagQDlist* byname = q_app_pbook_doc_read(Q_APP_PB_FIND_ALL_NAME, 0, nullptr, &n);
    tagQDlist* found = q_app_pbook_doc_read(Q_APP_PB_FIND_NUMBER, 0, "4567", &n);
    benchmark::DoNotOptimize(byname);
    benchmark::DoNotOptimize(found);
    q_app_pbook_doc_free_data(byname);
    q_app_pbook_doc_free_data(found);
  }
}
BENCHMARK(BM_NameListAndNumberSearch)->Unit(benchmark::kMicrosecond);

// The reference: copies of the texts sorted by name, and a plain search of
// the numbers.
void BM_NameListAndNumberSearch_Baseline(benchmark::State& state) {
  Volume v;
  sim::ConsoleCapture quiet;
  std::vector<Person> people = fill();
  for (auto _ : state) {
    std::vector<Person> byname = people;
    std::stable_sort(byname.begin(), byname.end(), [](const Person& a, const Person& b) { return a.name < b.name; });
    std::vector<Person> found;
    for (const Person& p : people) {
      for (const std::string& n : p.num) {
        if (n.find("4567") != std::string::npos) {
          found.push_back(p);
          break;
        }
      }
    }
    benchmark::DoNotOptimize(byname.data());
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_NameListAndNumberSearch_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
