#include "main_window/pair_window_link.h"

namespace vtr {

PairWindowLink &pairWindowLink()
{
    static PairWindowLink link;
    return link;
}

} // namespace vtr
