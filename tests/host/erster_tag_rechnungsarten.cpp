#include "erster_tag.h"

namespace erster_tag {

void schritt4Rechnungsarten(Reise& r) {
    (void)r;
    QSKIP("noch nicht gebaut");
}

}  // namespace erster_tag
