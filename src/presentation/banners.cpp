/*
 * Keeps a per-class count of banner starts in the run state and destroys objects beyond the
 * allowance.
 */
#include "presentation/banners.h"

#include "core/run_state.h"

namespace nk {

template <class Self, int Allowed>
void Banner<Self, Allowed>::start() {
    int& started = run_state(engine()).banners_started[typeid(Self)];
    // With kAllowed 2, counts 0 and 1 pass; the third start destroys its object.
    if (started >= kAllowed) engine().destroy(&object());
    ++started;
}

template class Banner<Scenenews, 1>;
template class Banner<Scenenews2, 2>;
template class Banner<Scenenews3, 2>;
template class Banner<Scenenews4, 2>;
template class Banner<Scenenews5, 2>;
template class Banner<Scenenews6, 2>;
template class Banner<Scenenews7, 2>;
template class Banner<Scenenews8, 2>;

}  // namespace nk
