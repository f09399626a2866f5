/*
 * Hands out the one AppState, built on its first call.
 */
#include "shared/app_state.h"

namespace vtr {

AppState &appState()
{
    static AppState state;
    return state;
}

} // namespace vtr
