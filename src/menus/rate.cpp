#include "menus/rate.h"

#include "core/god.h"
#include "core/overlay.h"
#include "core/progress_rules.h"
#include "core/scene_calls.h"
#include "platform/content.h"
#include "platform/input/button.h"
#include "platform/settings.h"

namespace nk {

bool is_store_link(const std::string& link) {
    static constexpr std::string_view kScheme = "https://";
    if (link.size() <= kScheme.size() || link.compare(0, kScheme.size(), kScheme) != 0) return false;
    // Nothing that a shell or a URL handler could read as a second argument or a new line.
    for (unsigned char c : link)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '`')
            return false;
    const char host = link[kScheme.size()];
    return host != '/' && host != '?' && host != '#';
}

void RateScreen::describe(Describer<RateScreen>& d) {
    d.field("god", &RateScreen::god)
        .field("rate1", &RateScreen::rate1)
        .field("nothx", &RateScreen::nothx)
        .field("rplay", &RateScreen::rplay)
        .field("mnu", &RateScreen::mnu)
        .field("thanks", &RateScreen::thanks)
        .method("Rateus", &RateScreen::Rateus)
        .method("Maybelater", &RateScreen::Maybelater);
}

void RateScreen::start() {
    if (Object* o = rplay.live())
        if (Button* b = o->get<Button>()) b->interactable = false;
    if (Menu* m = mnu.get()) m->shut_for_rating();
    set_active(nothx, true);
    set_active(rate1, true);
}

void RateScreen::Rateus() {
    const std::string& link = engine().content().project().store_link;
    engine().settings().set(keys::kRated, 1);  // saved with the next save of the store
    if (is_store_link(link)) {
        engine().open_url(link);
        resume_win(true);
        return;
    }
    // No store page to open: thank the player, and leave the thanks up until the level closes.
    set_active(rate1, false);
    set_active(nothx, false);
    set_active(thanks, true);
    resume_win(false);
}

void RateScreen::Maybelater() { resume_win(true); }

void RateScreen::resume_win(bool close) {
    if (GOD* g = god.live()) {
        g->rating_answered();
    }
    if (close) object().set_active(false);
}

}  // namespace nk
