#pragma once

#include "platform/engine.h"

namespace nk {

// A level banner that shows only on the first starts of its class in a run: later
// banners of the class remove themselves. The count lives for the whole run.
template <class Self, int Allowed>
class Banner : public Behaviour {
public:
    static constexpr int kAllowed = Allowed;

    void start() override;
    static void describe(Describer<Self>&) {}
};

class Scenenews;
class Scenenews2;
class Scenenews3;
class Scenenews4;
class Scenenews5;
class Scenenews6;
class Scenenews7;
class Scenenews8;

extern template class Banner<Scenenews, 1>;
extern template class Banner<Scenenews2, 2>;
extern template class Banner<Scenenews3, 2>;
extern template class Banner<Scenenews4, 2>;
extern template class Banner<Scenenews5, 2>;
extern template class Banner<Scenenews6, 2>;
extern template class Banner<Scenenews7, 2>;
extern template class Banner<Scenenews8, 2>;

class Scenenews final : public Banner<Scenenews, 1> {};
class Scenenews2 final : public Banner<Scenenews2, 2> {};
class Scenenews3 final : public Banner<Scenenews3, 2> {};
class Scenenews4 final : public Banner<Scenenews4, 2> {};
class Scenenews5 final : public Banner<Scenenews5, 2> {};
class Scenenews6 final : public Banner<Scenenews6, 2> {};
class Scenenews7 final : public Banner<Scenenews7, 2> {};
class Scenenews8 final : public Banner<Scenenews8, 2> {};

}  // namespace nk
