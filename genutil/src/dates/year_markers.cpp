// The texts that mark a year before year 1, in the order the date reader
// looks for them; the first is also the marker that dates display.
#include "dates/dates_internal.h"

namespace qxcmn {
namespace dates {

void YearMarkers(CGNString (&out)[6]) {
  static const char *const kEnglish[6] = {"B.C.", "BC", "B.C", "BCE", "B.C.E.", "b.c."};
  for (int i = 0; i < 6; ++i) out[i] = kEnglish[i];
}

}  // namespace dates
}  // namespace qxcmn
