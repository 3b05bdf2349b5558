// The registered call-manager queue of the platform, or counted drops.
#include "pform/application/main/cm_queue.h"

#include <atomic>

namespace {
std::atomic<cm_queue_post_fn> g_post{nullptr};
std::atomic<uint32_t> g_dropped{0};
}  // namespace

void platform_register_cm_queue(cm_queue_post_fn post) { g_post.store(post); }

int platform_post_to_cm(const uint8_t* msg, int length) {
  cm_queue_post_fn post = g_post.load();
  if (!post) {
    g_dropped.fetch_add(1);
    return -1;
  }
  return post(msg, length);
}

uint32_t platform_cm_queue_dropped() { return g_dropped.load(); }
