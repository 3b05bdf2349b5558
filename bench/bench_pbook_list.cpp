// The phonebook's entry list on a full phonebook (250 entries with five
// numbers each): opening the number list (1,250 rows: the query, the row
// texts and icons, the window built, shown and drawn) and one page step of
// it, each against the toolkit's paged list of as many plain rows in the same
// run.
#include <benchmark/benchmark.h>

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/datatypes/q_list.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui_bench_display.h"

namespace {

constexpr int kRows = Q_PBOOK_ENTRY_MAX * Q_PBOOK_NUMS;

// 250 entries with five numbers each in the entry list of the store.
bool filled() {
  static bool ok = [] {
    for (int i = 0; i < Q_PBOOK_ENTRY_MAX; ++i) {
      auto* e = static_cast<tagQPbookDbBase*>(q_malloc(sizeof(tagQPbookDbBase)));
      if (!e) return false;
      std::memset(e, 0, sizeof *e);
      std::snprintf(e->name, sizeof e->name, "PERSON %03d", i);
      for (int k = 0; k < Q_PBOOK_NUMS; ++k) std::snprintf(e->num[k], sizeof e->num[k], "0%d%07d", k + 2, i);
      for (auto& key : e->short_key) key = Q_PBOOK_NO_KEY;
      e->addr_id = (uint16_t)i;
      e->state = Q_PBOOK_STATE_ADDED;
      gList_pbook_address = q_dlist_append(gList_pbook_address, e);
    }
    return true;
  }();
  return ok;
}

QAppPbShowArg g_arg{Q_APP_PB_FIND_NUMBER, "", "Numbers"};
char g_labels[kRows][16];

// The toolkit's paged list of as many plain rows, as the entry list lays them out.
std::unique_ptr<Zn_App_Window> plain_list() {
  Fl_Group::current(nullptr);
  auto w = std::make_unique<Zn_App_Window>(const_cast<char*>("Numbers"), nullptr, 1);
  const int top = w->scroll()->y();
  for (int i = 0; i < kRows; ++i) {
    std::snprintf(g_labels[i], sizeof g_labels[i], "PERSON %03d", i / Q_PBOOK_NUMS);
    auto* b = new Zn_Button(4, top + 10 + 39 * i, 312, 27, g_labels[i]);
    b->box(FL_FLAT_BOX);
  }
  w->scroll()->end();
  w->end();
  return w;
}

bool ready(benchmark::State& state) {
  if (!gui_bench_display_started()) {
    state.SkipWithError("display");
    return false;
  }
  if (!filled()) {
    state.SkipWithError("entries");
    return false;
  }
  return true;
}

// Shows, draws and copies the window for the LCD.
void show_and_draw(Fl_Window* w) {
  w->show();
  Fl::check();
  Fl::flush();
  LcdFbLock lock;
  dispdrv_databuf_flush();
}

}  // namespace

static void BM_PbookListOpen(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    Fl_Window* w = q_app_pbook_show(&g_arg);
    show_and_draw(w);
    state.PauseTiming();
    if (q_app_pbook_show_rows() != kRows) state.SkipWithError("rows");
    delete w;
    q_app_pbook_show_free(nullptr);
    Fl::check();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PbookListOpen)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_PbookListOpen_Baseline(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto w = plain_list();
    show_and_draw(w.get());
    state.PauseTiming();
    w.reset();
    Fl::check();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PbookListOpen_Baseline)->UseRealTime()->Unit(benchmark::kMillisecond);

// One page on (and round to the first after the last), drawn and copied.
static void page_steps(benchmark::State& state, Zn_App_Window* w) {
  show_and_draw(w);
  Zn_Scroll* s = w->scroll();
  const int pages = s->total_page() > 0 ? s->total_page() : 1;
  int page = 0;
  for (auto _ : state) {
    page = (page + 1) % pages;
    s->scroll_to_page(page);
    Fl::flush();
    LcdFbLock lock;
    dispdrv_databuf_flush();
  }
}

static void BM_PbookListPageStep(benchmark::State& state) {
  if (!ready(state)) return;
  Fl_Window* w = q_app_pbook_show(&g_arg);
  page_steps(state, static_cast<Zn_App_Window*>(w));
  delete w;
  q_app_pbook_show_free(nullptr);
  Fl::check();
}
BENCHMARK(BM_PbookListPageStep)->UseRealTime()->Unit(benchmark::kMicrosecond);

static void BM_PbookListPageStep_Baseline(benchmark::State& state) {
  if (!ready(state)) return;
  auto w = plain_list();
  page_steps(state, w.get());
  w.reset();
  Fl::check();
}
BENCHMARK(BM_PbookListPageStep_Baseline)->UseRealTime()->Unit(benchmark::kMicrosecond);
