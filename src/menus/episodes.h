#pragma once

#include "platform/engine.h"

namespace nk {

class GOD;

// The episode screen: tiles on a page strip that two arrows turn between its pages.

// An episode tile. The first episode resumes play at the saved block; the second only
// answers with its animation and sound.
class Episodes : public Behaviour {
public:
    Ref<Object> blackin;
    Ref<Object> completed;  // badge shown once the last level has been won; may be empty
    int episode = 0;

    void start() override;
    void on_tap() override;  // a tap on the tile's own tap area
    void ButtonActive();
    static void describe(Describer<Episodes>& d);

private:
    Sequence Episodess();
    Sequence Active();

    bool once = true;
};

// Leads from other scenes to the episode screen.
class Episodebtn : public Behaviour {
public:
    Ref<Object> blackin;
    Ref<Object> go;
    Ref<GOD> god;

    void ButtonActive();
    void on_disable() override;
    static void describe(Describer<Episodebtn>& d);

private:
    Sequence Armoryy();

    bool leaving = false;  // the curtain is falling for the episode screen
};

// The two page arrows. Only the arrow that leads to the other page has a tap area; a turn
// hands it to the opposite arrow once the strip has moved.
class PageArrow : public Behaviour {
public:
    Ref<Object> Episodes;  // the page strip
    Ref<Object> Manimator;  // put back into "Default" when the turn is done
    Ref<Object> Oanimator;  // plays the opposite arrow's state when the turn is done
    Ref<Object> Oneffective;  // sent to the back when the turn is done
    Ref<Object> Ineffective;  // brought to the front when the turn is done

    static constexpr double kTurnSeconds = 0.43;
    static constexpr float kTapRadius = 2.0f;

    void ButtonActive();
    void on_tap() override;

protected:
    struct Turn {
        const char* own_state;  // played on the pressed arrow
        const char* strip_state;  // played on the page strip
        const char* opposite_state;  // played on Oanimator when the turn is done
    };
    virtual Turn turn() const = 0;
    virtual Object* opposite() const = 0;

private:
    Sequence Active();

    bool once = true;
};

class Nextmini : public PageArrow {
public:
    Ref<Object> Prev;  // the previous-page arrow

    static void describe(Describer<Nextmini>& d);

protected:
    Turn turn() const override { return {"Next I", "Go", "Prev"}; }
    Object* opposite() const override { return Prev.get(); }
};

class Prevmini : public PageArrow {
public:
    Ref<Object> Next;  // the next-page arrow

    static void describe(Describer<Prevmini>& d);

protected:
    Turn turn() const override { return {"Prev I", "Back", "Next"}; }
    Object* opposite() const override { return Next.get(); }
};

// Markers the episode screen's objects carry; nothing calls or reads them.
class Next : public Behaviour {
public:
    static void describe(Describer<Next>&) {}
};

class Prev : public Behaviour {
public:
    static void describe(Describer<Prev>&) {}
};

class Levels : public Behaviour {
public:
    static void describe(Describer<Levels>&) {}
};

}  // namespace nk
