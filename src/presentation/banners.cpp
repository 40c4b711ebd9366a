#include "presentation/banners.h"

namespace nk {

template <class Self, int Allowed>
void Banner<Self, Allowed>::start() {
    if (count >= kAllowed) engine().destroy(&object());
    ++count;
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
