/* An outside encryption library that lacks most of its entries: binding it
 * by ordinal fails. Built apart from the kit's libraries so that only the
 * test that loads it on purpose ever sees it. */
#include <stdint.h>

typedef struct {
  uint32_t ordinal;
  const char *name;
  const void *address;
} FakeOrdinalEntry;

static int32_t FakeRandomBytes(void) { return 0; }

__attribute__((visibility("default"))) const FakeOrdinalEntry qxencrypt70_ordinal_table[] = {
    {1u, "ProviderRandomBytes", (const void *)&FakeRandomBytes},
    {0u, 0, 0},
};
