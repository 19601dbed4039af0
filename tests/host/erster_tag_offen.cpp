#include "erster_tag.h"

namespace erster_tag {

void schritt5Offen(Reise& r) {
    (void)r;
    QSKIP("noch nicht gebaut");
}

}  // namespace erster_tag
