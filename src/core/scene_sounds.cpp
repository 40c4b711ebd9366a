/*
 * Finds the object's sound source anew for each request and stays silent if the object is being
 * destroyed or has none; play_clip sets the source's clip, play_one_shot only passes one along.
 */
#include "core/scene_calls.h"

#include "platform/audio/audio.h"
#include "platform/object.h"

namespace nk {

namespace {
SoundSource* source_of(Object& object) {
    if (object.pending_destroy()) return nullptr;
    return object.get<SoundSource>();
}
}  // namespace

void play_sound(Object& object) {
    if (SoundSource* s = source_of(object)) s->play();
}

void play_clip(Object& object, const Sound& clip) {
    if (SoundSource* s = source_of(object)) {
        s->set_clip(clip);
        s->play();
    }
}

void play_one_shot(Object& object, const Sound& clip) {
    if (SoundSource* s = source_of(object)) s->play_one_shot(clip);
}

}  // namespace nk
