#include "PlainUser.h"

#include <linux/capability.h>
#include <sys/prctl.h>

namespace PlainUser {

void dropFileOverrides()
{
    // The bounding set, not just the current one: exec gives root every
    // capability of the bounding set back.
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

} // namespace PlainUser
