// Heap allocation through the allocator table, its failure reports, and the
// partitions and named records built on it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_mem.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"

namespace {

// A replacement table that passes through to the host heap, records the
// sizes asked for and can be made to fail. It has no calloc of its own, so
// the default one stays in force for zero-filled blocks.
std::atomic<bool> g_fail{false};
std::atomic<size_t> g_last_size{0};
// The size is stored before the failure switch is looked at, so a refused request leaves its trace
// too. A test that sets g_last_size to 0 beforehand can therefore tell a request the heap refused
// from one that did not get this far.
void* t_malloc(size_t n) {
  g_last_size = n;
  return g_fail ? nullptr : std::malloc(n);
}
void* t_realloc(void* p, size_t n) {
  g_last_size = n;
  return g_fail ? nullptr : std::realloc(p, n);
}
void t_free(void* p) { std::free(p); }
const QMemVtbl kTable = {t_malloc, t_realloc, nullptr, t_free};

// The table is accepted once per process while SetUp runs before each test, so the static flag
// lets the first test install it and makes the later calls do nothing. The flag is set before the
// assertion, so a failed installation is not tried again.
void install_table_once() {
  static bool done = false;
  if (!done) {
    done = true;
    ASSERT_EQ(q_mem_vtbl_set(&kTable), 0);
  }
}

// Looks for the fixed head of an assertion report and leaves out the file name that follows, so
// moving the reporting code does not break the tests.
bool banner(const std::string& t) { return t.find("q_assert_failed(), FILE =") != std::string::npos; }

class Mem : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    install_table_once();
    // Cleared before q_mesgs_init, so that nothing it may allocate meets a failure left over from
    // another test.
    g_fail = false;
    ASSERT_EQ(q_mesgs_init(), 0);  // the reports are traced
    q_mesgs_set_msg_class(0);
    settle();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test body early, possibly with g_fail still true. Clearing it here
    // keeps the base class teardown from running on a heap that refuses everything.
    g_fail = false;
    ManualClockTest::TearDown();
  }
};

// The two zero cases of q_calloc differ: a zero count returns null silently, while a zero size
// with a count of 4 returns null and is reported as a failed allocation of 0 bytes.
TEST_F(Mem, ZeroSizesGiveNullAndReportOnlyWhenCounted) {
  struct Case { const char* what; void* (*call)(); const char* report; };
  static const Case kCases[] = {
      {"malloc 0", [] { return q_malloc(0); }, nullptr},
      {"bzero 0", [] { return q_malloc_bzero(0); }, nullptr},
      {"calloc 0 x 8", [] { return q_calloc(0, 8); }, nullptr},
      {"calloc 4 x 0", [] { return q_calloc(4, 0); }, "[0]bytes memory c-allocation error\n"},
  };
  for (const auto& c : kCases) {
    sim::ConsoleCapture cap;
    EXPECT_EQ(c.call(), nullptr) << c.what;
    // The report text comes through the message trace set up in SetUp, so the tasks must settle
    // before the captured text is read.
    settle();
    if (c.report) {
      EXPECT_NE(cap.text().find(c.report), std::string::npos) << c.what;
      EXPECT_TRUE(banner(cap.text())) << c.what;
    } else {
      EXPECT_EQ(cap.text(), "") << c.what;
    }
  }
}

// With a 64-bit size_t each product wraps to something small: (2^63 + 1) * 2 gives 2, SIZE_MAX *
// SIZE_MAX gives 1 and 2^33 * 2^31 gives 0. A plain multiplication would ask for that little and
// hand back a block far shorter than the caller believes.
TEST_F(Mem, CallocRefusesACountTimesSizeThatOverflows) {
  struct Case { size_t count; size_t size; };
  static const Case kCases[] = {
      {SIZE_MAX / 2 + 2, 2}, {SIZE_MAX, SIZE_MAX}, {((size_t)1 << 33), ((size_t)1 << 31)}};
  for (const auto& c : kCases) {
    sim::ConsoleCapture cap;
    g_last_size = 0;
    EXPECT_EQ(q_calloc(c.count, c.size), nullptr);
    EXPECT_EQ(g_last_size.load(), 0u);  // nothing was asked of the heap
    settle();
    EXPECT_NE(cap.text().find("bytes memory c-allocation error\n"), std::string::npos);
  }
  unsigned char* p = static_cast<unsigned char*>(q_calloc(3, 5));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(g_last_size.load(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(p[i], 0);
  q_free(p);
}

TEST_F(Mem, FailedAllocationsAreReportedWithTheirSize) {
  struct Case { const char* what; void* (*call)(); const char* report; };
  static const Case kCases[] = {
      {"malloc", [] { return q_malloc(100); }, "[100]bytes memory allocation error\n"},
      {"realloc", [] { return q_realloc(nullptr, 33); }, "[33]bytes memory re-allocation error\n"},
  };
  g_fail = true;
  // A realloc of null acts as a fresh allocation but keeps its own wording, so the report tells
  // which entry point was called.
  for (const auto& c : kCases) {
    sim::ConsoleCapture cap;
    EXPECT_EQ(c.call(), nullptr) << c.what;
    settle();
    EXPECT_NE(cap.text().find(c.report), std::string::npos) << c.what << cap.text();
    EXPECT_TRUE(banner(cap.text()));
  }
  // q_calloc reports q_malloc's line and then its own
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_calloc(2, 8), nullptr);
  settle();
  std::string t = cap.text();
  // The 16 is the product 2 * 8, as q_malloc sees the multiplied size. Comparing the two positions
  // in the text proves the order of the lines, not just their presence.
  size_t a = t.find("[16]bytes memory allocation error\n");
  size_t b = t.find("[16]bytes memory c-allocation error\n");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
}

// A null result has two meanings here. After a failed resize the old block still belongs to the
// caller and must be freed later; after a size of 0 the block is gone and must not be touched
// again.
TEST_F(Mem, ReallocKeepsTheOldBlockOnFailureAndFreesOnZero) {
  char* p = static_cast<char*>(q_realloc(nullptr, 16));
  ASSERT_NE(p, nullptr);
  // The 16 bytes are 15 characters and the terminator, which the string comparisons below depend
  // on.
  std::memcpy(p, "0123456789abcde", 16);
  g_fail = true;
  EXPECT_EQ(q_realloc(p, 4096), nullptr);
  g_fail = false;
  EXPECT_STREQ(p, "0123456789abcde");  // still ours
  char* q = static_cast<char*>(q_realloc(p, 32));
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q, "0123456789abcde");
  EXPECT_EQ(q_realloc(q, 0), nullptr);  // freed: the leak checker would see it otherwise
  EXPECT_EQ(q_realloc(nullptr, 0), nullptr);
}

// Unlike the C library's free, which accepts null silently, q_free treats it as a caller's
// mistake.
TEST_F(Mem, FreeOfNullIsReported) {
  sim::ConsoleCapture cap;
  q_free(nullptr);
  EXPECT_TRUE(banner(cap.text()));
}

TEST_F(Mem, TableIsSetOnlyOnce) {
  struct Case { QMemVtbl table; };
  // Each row lacks one of malloc, realloc and free, and each is refused. The calloc slot is null
  // in all of them and in kTable, which was accepted, so that slot alone is optional.
  const Case kBad[] = {{{nullptr, t_realloc, nullptr, t_free}},
                       {{t_malloc, nullptr, nullptr, t_free}},
                       {{t_malloc, t_realloc, nullptr, nullptr}}};
  for (const auto& c : kBad) {
    sim::ConsoleCapture cap;
    EXPECT_EQ(q_mem_vtbl_set(&c.table), -1);
    EXPECT_TRUE(banner(cap.text()));
  }
  EXPECT_EQ(q_mem_vtbl_set(nullptr), -1);
  sim::ConsoleCapture cap;
  // Even the very table already in force is refused a second time.
  EXPECT_EQ(q_mem_vtbl_set(&kTable), -1);
  settle();
  EXPECT_NE(cap.text().find("memory virtualization table can only be set once at startup code\n"),
            std::string::npos);
  // the first table stays in force
  void* p = q_malloc(77);
  EXPECT_EQ(g_last_size.load(), 77u);
  q_free(p);
}

// Count and flags vary down to 0 and -5 without effect: what reaches the heap is the block size
// alone, 12 or 40 bytes.
TEST_F(Mem, PartitionBlocksHaveTheBlockSize) {
  struct Case { int block; int count; int flags; };
  static const Case kCases[] = {{12, 1024, 2}, {12, 1024, 1}, {12, 0, 0}, {12, -5, 9}, {40, 1, 0}};
  for (const auto& c : kCases) {
    QMemPart part = q_mempart_create("pointer array", c.block, c.count, c.flags);
    ASSERT_NE(part, nullptr);
    void* b = q_mempart_alloc(part);
    // Checked before the next allocation, which would overwrite the recorded size.
    EXPECT_EQ(g_last_size.load(), (size_t)c.block);
    unsigned char* z = static_cast<unsigned char*>(q_mempart_alloc_bzero(part));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < c.block; ++i) EXPECT_EQ(z[i], 0);
    EXPECT_EQ(q_mempart_free(part, b), 0);
    EXPECT_EQ(q_mempart_destroy(part), 0);
    q_free(z);  // blocks outlive their partition
  }
}

TEST_F(Mem, PartitionMisuseIsReported) {
  // Pointer results are folded to 1 or 0 so that they share a column with the int results; an
  // expected 0 stands for null.
  struct Case { const char* what; int (*call)(); int expect; };
  static const Case kCases[] = {
      {"create 0", [] { return q_mempart_create("x", 0, 1, 0) ? 1 : 0; }, 0},
      {"create -3", [] { return q_mempart_create("x", -3, 1, 0) ? 1 : 0; }, 0},
      {"alloc null", [] { return q_mempart_alloc(nullptr) ? 1 : 0; }, 0},
      {"bzero null", [] { return q_mempart_alloc_bzero(nullptr) ? 1 : 0; }, 0},
      {"destroy null", [] { return q_mempart_destroy(nullptr); }, -1},
  };
  for (const auto& c : kCases) {
    sim::ConsoleCapture cap;
    EXPECT_EQ(c.call(), c.expect) << c.what;
    EXPECT_TRUE(banner(cap.text())) << c.what;
  }
  void* block = q_malloc(8);
  EXPECT_EQ(q_mempart_free(nullptr, block), -1);  // not freed by the call
  q_free(block);
  EXPECT_EQ(q_mempart_clean(nullptr), 0);
  EXPECT_EQ(q_mempart_clean_all(), 0);
  EXPECT_EQ(q_mempart_reset(nullptr), 0);
}

TEST_F(Mem, AllocaRecordsCountNameAndLiveBit) {
  struct Case { uint32_t count; uint16_t expect; };
  // Counts are clamped to 1..65535 rather than cut to 16 bits, which would turn 65536 into 0 and
  // 70000 into 4464.
  static const Case kCases[] = {{0, 1}, {1, 1}, {65535, 65535}, {65536, 65535}, {70000, 65535}};
  for (const auto& c : kCases) {
    QAlloca* r = q_alloca_create("rec", c.count);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, c.expect) << c.count;
    EXPECT_STREQ(r->name, "rec");
    EXPECT_EQ(r->flags, Q_ALLOCA_LIVE);
    EXPECT_EQ(r->partition, nullptr);
    EXPECT_EQ(q_alloca_destroy(r), 0);
  }
  std::string longname(1500, 'n');
  QAlloca* r = q_alloca_create(longname.c_str(), 3);
  ASSERT_NE(r, nullptr);
  // The name is cut at 1024 characters and still terminated, or strlen would run on.
  EXPECT_EQ(std::strlen(r->name), 1024u);
  r->partition = q_mempart_create("p", 4, 1, 0);  // destroyed with the record
  EXPECT_EQ(q_alloca_destroy(r), 0);

  sim::ConsoleCapture cap;
  EXPECT_EQ(q_alloca_create(nullptr, 1), nullptr);
  EXPECT_EQ(q_alloca_destroy(nullptr), -1);
  // The zeroed record lives on the stack, so the missing live bit is what keeps the destroy call
  // from releasing memory that did not come from the heap.
  QAlloca fake{};
  EXPECT_EQ(q_alloca_destroy(&fake), -1);  // no live bit: nothing freed
  EXPECT_TRUE(banner(cap.text()));
}

}  // namespace
