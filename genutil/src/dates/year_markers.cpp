// The texts that mark a year before year 1 (resource texts 25048 to 25053 of
// the user's language), in the order the date reader looks for them; the
// first is also the marker that dates display.
#include "dates/dates_internal.h"
#include "qx/cmn/osresource.h"

namespace qxcmn {
namespace dates {

void YearMarkers(CGNString (&out)[6]) {
  for (int i = 0; i < 6; ++i) {
    out[i].Empty();
    OSLoadString(out[i], 25048L + i);
  }
}

}  // namespace dates
}  // namespace qxcmn
